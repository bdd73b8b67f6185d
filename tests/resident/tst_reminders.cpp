#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <memory>

#include "TimetableEnv.h"
#include "TimetableFixtures.h"
#include "base/ProfileFile.h"
#include "frame/AppContext.h"
#include "resident/PeriodReminders.h"
#include "resident/ReminderDialog.h"
#include "resident/ReminderWindow.h"
#include "resident/TimetablePage.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

using namespace reminder;

namespace {

// 2024-03-15 is a Friday. The fixture timetable 一班 (tag 甲) has 语文 in 第一节 (8:00), 第五节
// (14:10 in summer) and 晚一 (19:10) on Fridays: "甲语文2", "甲语文8", "甲语文14".
QDateTime friday(int h, int m, int s = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(h, m, s));
}

struct Env : fixtures::TimetableEnv {
    Env() : TimetableEnv(friday(7, 0)) {
        if (!writeScheduleAndFirstClass() ||
            !setSetting(QStringLiteral("启动课表"), QStringLiteral("一班")))
            qFatal("fixture workbooks not written");
    }
    void remindOf(const QString& subjects, bool lessonEnd = false) {
        Settings s;
        s.enabled = true;
        s.leadMinutes = 5;
        s.subjects = parseSubjects(subjects);
        s.evening = false;
        s.lessonEnd = lessonEnd;
        s.sound = false;
        QVERIFY(save(workspace.configFile(), s));
    }
    std::unique_ptr<TimetablePage> startPage() {
        auto page = std::make_unique<TimetablePage>(ctx);
        page->startUp();
        queue.waitForIdle();
        QCoreApplication::processEvents();
        return page;
    }
};

// Ticks the page once at `t`.
void tickAt(Env& env, TimetablePage& page, const QDateTime& t) {
    env.clock.set(t);
    page.tick();
}

QStringList texts(QWidget* w, const char* name) {
    QStringList out;
    for (QLabel* label : w->findChildren<QLabel*>(QString::fromUtf8(name))) out << label->text();
    return out;
}

ReminderDialog* openDialog(TimetablePage& page) {
    auto* button = page.findChild<QToolButton*>(QStringLiteral("常驻窗口_课表_按钮_提醒"));
    if (!button) return nullptr;
    button->click();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<ReminderDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

}  // namespace

class RemindersTest : public QObject {
    Q_OBJECT
private slots:
    void pageRemindsAndTheWindowClosesAfterAMinute();
    void aSeasonSwitchMovesTheReminder();
    void dialogStoresTheSettings();
    void dialogKeepsNothingWhenCancelled();
    void aSettingsFileThatCannotBeWrittenIsSaid();
    void pictures();
};

void RemindersTest::pageRemindsAndTheWindowClosesAfterAMinute() {
    Env env;
    env.remindOf(QStringLiteral("语文"), true);
    auto page = env.startPage();
    PeriodReminders* reminders = page->reminders();
    QVERIFY(reminders->settings().enabled);

    tickAt(env, *page, friday(7, 54, 59));
    QVERIFY(!reminders->window());
    tickAt(env, *page, friday(7, 55));
    QPointer<ReminderWindow> window = reminders->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(texts(window, "上课提醒_标签_课程"), QStringList{"第一节 甲语文2"});
    QCOMPARE(texts(window, "上课提醒_标签_时间"), QStringList{"还有 5 分钟上课"});
    QVERIFY(texts(window, "上课提醒_标签_教室").isEmpty());  // the cell names no room

    // Over full-screen programs, and the slide show keeps the keyboard.
    const Qt::WindowFlags flags = window->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // In the bottom-right corner of the screen, wholly on it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    QVERIFY(frame.right() > area.right() - 40 && frame.bottom() > area.bottom() - 40);

    // A minute after it appeared, the window is gone.
    tickAt(env, *page, friday(7, 55, 59));
    QVERIFY(window->isVisible());
    tickAt(env, *page, friday(7, 56, 0));
    QTRY_VERIFY(!window);
    QVERIFY(!reminders->window());

    // Once: the same minute again brings nothing.
    tickAt(env, *page, friday(7, 55));
    QVERIFY(!reminders->window());

    // The end of the lesson, closed by its button before the minute is out.
    tickAt(env, *page, friday(8, 45));
    window = reminders->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(texts(window, "上课提醒_标签_时间"), QStringList{"已下课"});
    child<QToolButton>(window, "上课提醒_按钮_关闭")->click();
    QTRY_VERIFY(!window);

    // The computer slept from 14:00 to 14:07:30: 第五节 (14:10) is still ahead, so its reminder
    // comes late, and the minutes left follow the clock.
    tickAt(env, *page, friday(14, 0));
    tickAt(env, *page, friday(14, 7, 30));
    window = reminders->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(texts(window, "上课提醒_标签_时间"), QStringList{"还有 3 分钟上课"});
    tickAt(env, *page, friday(14, 8, 29));
    QCOMPARE(texts(window, "上课提醒_标签_时间"), QStringList{"还有 2 分钟上课"});
    tickAt(env, *page, friday(14, 8, 30));
    QTRY_VERIFY(!window);

    // Asleep from 19:00 to 19:11: 晚一 (19:10) began, nothing pops up late.
    tickAt(env, *page, friday(19, 0));
    tickAt(env, *page, friday(19, 11));
    QVERIFY(!reminders->window());
}

void RemindersTest::aSeasonSwitchMovesTheReminder() {
    Env env;
    env.remindOf(QStringLiteral("语文"));
    auto page = env.startPage();
    tickAt(env, *page, friday(7, 30));
    // Winter times: 第一节 starts 8:30, its reminder moves to 8:25.
    child<QPushButton>(page.get(), "常驻窗口_课表_超级按钮_冬季")->click();
    for (QDateTime t = friday(7, 30, 1); t <= friday(8, 24, 59); t = t.addSecs(1)) {
        tickAt(env, *page, t);
        QVERIFY2(!page->reminders()->window(), qPrintable(t.toString()));
    }
    tickAt(env, *page, friday(8, 25));
    QVERIFY(page->reminders()->window());
    QCOMPARE(texts(page->reminders()->window(), "上课提醒_标签_时间"),
             QStringList{"还有 5 分钟上课"});
}

void RemindersTest::dialogStoresTheSettings() {
    Env env;
    env.clock.set(friday(7, 0));
    auto page = env.startPage();
    QVERIFY(!page->reminders()->settings().enabled);
    ReminderDialog* dialog = openDialog(*page);
    QVERIFY(dialog);
    auto* today = child<QTextBrowser>(dialog, "提醒_文本框_今日提醒");
    QCOMPARE(today->toPlainText(), QStringLiteral("提醒已关闭。"));
    QVERIFY(!child<QWidget>(dialog, "提醒_分组框_设置")->isEnabled());

    child<QCheckBox>(dialog, "提醒_复选框_开启")->setChecked(true);
    child<QSpinBox>(dialog, "提醒_数值框_提前分钟")->setValue(10);
    child<QLineEdit>(dialog, "提醒_编辑框_任教科目")->setText(QStringLiteral("语文，化学"));
    child<QCheckBox>(dialog, "提醒_复选框_晚自习")->setChecked(false);
    child<QCheckBox>(dialog, "提醒_复选框_下课")->setChecked(true);
    child<QCheckBox>(dialog, "提醒_复选框_提示音")->setChecked(false);
    // Today's reminders as the settings stand, in the order of their times.
    const QString list = today->toPlainText();
    QVERIFY2(list.startsWith(
                 QStringLiteral("7:50  第一节 甲语文2（上课前）\n8:45  第一节 甲语文2（下课）")),
             qPrintable(list));
    QVERIFY2(list.contains(QStringLiteral("晚一 甲语文14（上课前）")), qPrintable(list));

    child<QPushButton>(dialog, "提醒_按钮_确定")->click();
    QTRY_VERIFY(!dialog->isVisible());
    Settings stored = load(env.workspace.configFile());
    QCOMPARE(stored, page->reminders()->settings());
    QVERIFY(stored.enabled);
    QCOMPARE(stored.leadMinutes, 10);
    QCOMPARE(stored.subjects, (QStringList{"语文", "化学"}));
    QVERIFY(!stored.evening && stored.lessonEnd && !stored.sound);
    QCOMPARE(profile::read(env.workspace.configFile(), kSection, kSubjectsKey),
             QStringLiteral("语文、化学"));
    auto* button = child<QToolButton>(page.get(), "常驻窗口_课表_按钮_提醒");
    QVERIFY(
        button->toolTip().startsWith(QStringLiteral("上课提醒：已开启，提前 10 分钟，语文、化学")));

    // In use from the next tick on.
    tickAt(env, *page, friday(7, 50));
    QVERIFY(page->reminders()->window());
}

void RemindersTest::dialogKeepsNothingWhenCancelled() {
    Env env;
    env.remindOf(QStringLiteral("数学"));
    const Settings before = load(env.workspace.configFile());
    auto page = env.startPage();
    ReminderDialog* dialog = openDialog(*page);
    QVERIFY(dialog);
    QCOMPARE(child<QLineEdit>(dialog, "提醒_编辑框_任教科目")->text(), QStringLiteral("数学"));
    child<QLineEdit>(dialog, "提醒_编辑框_任教科目")->setText(QStringLiteral("体育"));
    // A subject today's timetable does not have says so at once.
    QCOMPARE(child<QTextBrowser>(dialog, "提醒_文本框_今日提醒")->toPlainText(),
             QStringLiteral("今天没有含“体育”的课。"));
    // "试一试" pops a reminder up without storing anything.
    child<QPushButton>(dialog, "提醒_按钮_试一试")->click();
    QVERIFY(page->reminders()->window() && page->reminders()->window()->isVisible());
    child<QPushButton>(dialog, "提醒_按钮_取消")->click();
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(load(env.workspace.configFile()), before);
    QCOMPARE(page->reminders()->settings(), before);
}

void RemindersTest::aSettingsFileThatCannotBeWrittenIsSaid() {
    Env env;
    auto page = env.startPage();
    // The configuration file's place is taken by a folder: no write can succeed.
    QVERIFY(QFile::remove(env.workspace.configFile()) ||
            !QFile::exists(env.workspace.configFile()));
    QVERIFY(QDir().mkpath(env.workspace.configFile()));
    Settings s;
    s.enabled = true;
    s.subjects = {QStringLiteral("语文")};
    QVERIFY(!page->reminders()->setSettings(s));
    QCOMPARE(env.prompter.messages.size(), 1);
    QVERIFY2(env.prompter.lastText().startsWith(QStringLiteral("无法保存提醒设置到")),
             qPrintable(env.prompter.lastText()));
    // Kept for this run all the same: the reminder still comes.
    QVERIFY(page->reminders()->settings().enabled);
    tickAt(env, *page, friday(7, 55));
    QVERIFY(page->reminders()->window());
}

// Not a check: with ZEVRIN_SCREENSHOTS=<folder> it saves the reminder window and the "提醒"
// dialog as reminder-window.png and reminder-dialog.png for the docs.
void RemindersTest::pictures() {
    const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (shots.isEmpty()) QSKIP("set ZEVRIN_SCREENSHOTS to a folder to take a picture");
    Env env;
    // A teacher of 语文 whose 第一节 is in room 302.
    QList<fixtures::Cell> cells = fixtures::timetableCells(QStringLiteral("甲"));
    for (fixtures::Cell& c : cells)
        if (c.row == 3 && c.column == 6) c.value = QStringLiteral("语文\n302教室");
    QVERIFY(fixtures::writeWorkbook(
        env.workspace.settingsArea() + QStringLiteral("/课表设置/课表/一班.xlsx"), cells));
    env.remindOf(QStringLiteral("语文"), true);
    auto page = env.startPage();
    tickAt(env, *page, friday(7, 55));
    ReminderWindow* window = page->reminders()->window();
    QVERIFY(window);
    tickAt(env, *page, friday(7, 55, 30));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->grab().save(shots + QStringLiteral("/reminder-window.png")));

    env.clock.set(friday(9, 30));
    ReminderDialog* dialog = openDialog(*page);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->grab().save(shots + QStringLiteral("/reminder-dialog.png")));
}

QTEST_MAIN(RemindersTest)
#include "tst_reminders.moc"
