// The real message boxes, offscreen: the answer Enter gives is the safe one where a warning asks.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "platform/QtPrompter.h"

class PrompterTest : public QObject {
    Q_OBJECT

private slots:
    void enterGivesTheSafeAnswerToAWarning_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expected");
        using B = Prompter::Buttons;
        using I = Prompter::Icon;
        using A = Prompter::Answer;
        QTest::newRow("delete, yes/no/cancel")
            << int(B::YesNoCancel) << int(I::Warning) << int(A::No);
        QTest::newRow("delete for good, yes/no") << int(B::YesNo) << int(I::Warning) << int(A::No);
        QTest::newRow("warning, ok/cancel")
            << int(B::OkCancel) << int(I::Warning) << int(A::Cancel);
        QTest::newRow("replace?, yes/no") << int(B::YesNo) << int(I::Question) << int(A::Yes);
        QTest::newRow("plain message") << int(B::Ok) << int(I::Warning) << int(A::Ok);
    }
    void enterGivesTheSafeAnswerToAWarning() {
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, expected);
        QtPrompter prompter;
        QString texts;
        QTimer::singleShot(0, this, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) texts += b->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const Prompter::Answer answer = static_cast<Prompter&>(prompter).message(
            QStringLiteral("确定要删除？"), Prompter::kDefaultTitle, Prompter::Buttons(buttons),
            Prompter::Icon(icon));
        QCOMPARE(int(answer), expected);
        QVERIFY(!texts.contains(QLatin1String("Yes")) && !texts.contains(QLatin1String("Cancel")));
    }
};

QTEST_MAIN(PrompterTest)
#include "tst_prompter.moc"
