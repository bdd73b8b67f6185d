// The real message boxes, offscreen: the answer Enter gives is the safe one where a warning or a
// caller's safe answer asks for it, and the one Prompter::defaultAnswer (what the test Prompter
// records) names.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "platform/QtPrompter.h"

// Each row opens a real QtPrompter box and presses Return in it. The answer must equal the row's
// expected one and also what Prompter::defaultAnswer computes from the same buttons, icon and safe
// answer, so the shown box and the recorded default cannot drift apart. Rows with safe set to -1
// go through message(), where the icon decides; the others go through ask(), where the named safe
// answer decides.
class PrompterTest : public QObject {
    Q_OBJECT

private slots:
    void enterGivesTheSafeAnswerToAWarning_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("safe");  // ask() with this safe answer; -1: message()
        QTest::addColumn<int>("expected");
        using B = Prompter::Buttons;
        using I = Prompter::Icon;
        using A = Prompter::Answer;
        // With a warning icon Enter gives the refusing answer: No where the buttons have one,
        // otherwise Cancel.
        QTest::newRow("delete, yes/no/cancel")
            << int(B::YesNoCancel) << int(I::Warning) << -1 << int(A::No);
        QTest::newRow("delete for good, yes/no")
            << int(B::YesNo) << int(I::Warning) << -1 << int(A::No);
        QTest::newRow("warning, ok/cancel")
            << int(B::OkCancel) << int(I::Warning) << -1 << int(A::Cancel);
        // A question with no safe answer named keeps Yes as its default.
        QTest::newRow("question, yes/no") << int(B::YesNo) << int(I::Question) << -1 << int(A::Yes);
        QTest::newRow("plain message") << int(B::Ok) << int(I::Warning) << -1 << int(A::Ok);
        QTest::newRow("ask, safe 否")
            << int(B::YesNo) << int(I::Question) << int(A::No) << int(A::No);
        QTest::newRow("ask, safe 取消")
            << int(B::OkCancel) << int(I::Question) << int(A::Cancel) << int(A::Cancel);
        QTest::newRow("ask, safe 取消 of three")
            << int(B::YesNoCancel) << int(I::Question) << int(A::Cancel) << int(A::Cancel);
    }
    void enterGivesTheSafeAnswerToAWarning() {
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, safe);
        QFETCH(int, expected);
        QtPrompter prompter;
        QString texts;
        // The zero-delay timer fires only once the box's own event loop is running, so the active
        // modal widget is the box. It records the button labels and then presses Return.
        QTimer::singleShot(0, this, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) texts += b->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        Prompter& p = prompter;
        const QString text = QStringLiteral("确定要删除？");
        const Prompter::Answer answer =
            safe < 0 ? p.message(text, Prompter::kDefaultTitle, Prompter::Buttons(buttons),
                                 Prompter::Icon(icon))
                     : p.ask(text, Prompter::kDefaultTitle, Prompter::Buttons(buttons),
                             Prompter::Answer(safe));
        QCOMPARE(int(answer), expected);
        // message() rows pass no safe answer, so defaultAnswer must reach the same result from the
        // buttons and icon alone.
        const auto named = safe < 0 ? std::nullopt : std::optional(Prompter::Answer(safe));
        QCOMPARE(
            int(Prompter::defaultAnswer(Prompter::Buttons(buttons), Prompter::Icon(icon), named)),
            expected);
        // The button labels must contain neither the English Yes nor the English Cancel text.
        QVERIFY(!texts.contains(QLatin1String("Yes")) && !texts.contains(QLatin1String("Cancel")));
    }
};

QTEST_MAIN(PrompterTest)
#include "tst_prompter.moc"
