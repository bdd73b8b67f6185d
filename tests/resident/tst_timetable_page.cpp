/*
 * Drives the timetable page widget end to end against a temporary workspace, a settable clock, a
 * recording prompter and a recording shell. Each test builds an Env, writes schedule and timetable
 * workbooks, starts a page (or the resident window that holds one), and then inspects the grid,
 * combo box, buttons and note label, found by object name. Workbook reads reach the page
 * asynchronously through the workbook queue. Tests therefore wait for the queue to go idle, spin
 * the event loop, or wait on the page's loaded and refreshed signals before checking cells. Ticks
 * are called by hand, except in the resident window test, where the window's own timer drives
 * them.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "TimetableEnv.h"
#include "TimetableFixtures.h"
#include "base/ProfileFile.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "resident/ResidentWindow.h"
#include "resident/TimetablePage.h"
#include "support/HeldOpen.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/FileLock.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

using namespace timetable;

namespace {

// 2024-03-15 is a Friday: today's column is 6.
constexpr int kFriday = 6;
// Every test time falls on the same Friday, so only the clock time varies. Seconds default to
// zero; friday(23, 59, 59) is one second before the weekday changes.
QDateTime friday(int h, int m, int s = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(h, m, s));
}

// Test environment whose clock starts at 9:00 on that Friday. Its wrappers turn the fixture
// helpers' boolean results into test failures. QVERIFY returns from the function it is in, which
// is why these wrappers return nothing.
struct Env : fixtures::TimetableEnv {
    Env() : TimetableEnv(friday(9, 0)) {}
    void setSetting(const QString& key, const QString& value) {
        QVERIFY(TimetableEnv::setSetting(key, value));
    }
    // A filled schedule and the timetables 一班 (lessons tagged 甲) and 二班 (乙).
    void fill() {
        QVERIFY(writeScheduleAndFirstClass());
        QVERIFY(fixtures::writeWorkbook(timetable(QStringLiteral("二班")),
                                        fixtures::timetableCells(QStringLiteral("乙"))));
    }
    // Builds and starts a page the way most tests need it. A 10 ms unlock poll with 20 grace tests
    // means a file opened in the shell and never locked ends its wait after the 21st test, about
    // 210 ms, so QTRY checks on list refreshes finish quickly. Both the idle wait and the event
    // pass are needed: the first finishes the read, the second delivers its result to the page.
    std::unique_ptr<TimetablePage> startPage() {
        auto page = std::make_unique<TimetablePage>(ctx);
        UnlockWait::Options fast;
        fast.intervalMs = 10;
        fast.graceTests = 20;
        page->setUnlockWaitOptions(fast);
        page->startUp();
        // The startup timetable comes through the workbook queue.
        queue.waitForIdle();
        QCoreApplication::processEvents();
        return page;
    }
};

// Looks a control up by object name. qFatal ends the whole run, so a later dereference never meets
// a null pointer.
template <typename T>
T* child(QWidget* page, const char* name) {
    T* w = page->findChild<T*>(QString::fromUtf8(name));
    if (!w) qFatal("no control %s", name);
    return w;
}
QTableWidget* grid(QWidget* p) {
    return child<QTableWidget>(p, "常驻窗口_课表_高级表格");
}
QComboBox* names(QWidget* p) {
    return child<QComboBox>(p, "常驻窗口_课表_组合框_课表名");
}
QPushButton* button(QWidget* p, const char* purpose) {
    return child<QPushButton>(p, (QByteArray("常驻窗口_课表_超级按钮_") + purpose).constData());
}
// Expects an item at that cell. Row 0 holds the headers, column 0 the period names and column 1
// the times.
QString text(QWidget* p, int row, int column) {
    return grid(p)->item(row, column)->text();
}
// Reads lessons period by period, each row across the weekday columns from column 2, so Monday is
// column 2 and Friday column 6.
QStringList lessonsShown(QWidget* p) {
    QStringList out;
    for (int k = 1; k <= kPeriods; ++k)
        for (int d = 0; d < kWeekdays; ++d) out << text(p, k, 2 + d);
    return out;
}
// Builds the expected lessons in the same order as lessonsShown. An empty tag yields an empty
// string for every cell, the grid of no loaded timetable.
QStringList lessonsOf(const QString& tag) {
    QStringList out;
    for (int k = 1; k <= kPeriods; ++k)
        for (int d = 0; d < kWeekdays; ++d)
            out << (tag.isEmpty() ? QString() : fixtures::lesson(tag, k, d));
    return out;
}
}  // namespace

// The grid's font heights are line heights, as on Windows (within a pixel of rounding).
static bool hasFontHeight(const QTableWidgetItem* item, int height) {
    // Compares the font's line height, allowing one pixel either way. A mismatch logs both values,
    // so a failing QVERIFY shows them.
    const int line = QFontMetrics(item->font()).height();
    if (qAbs(line - height) <= 1) return true;
    qWarning("font line height %d, expected %d", line, height);
    return false;
}

namespace {
// Hidden files are included, so lock files left beside a workbook also show up in before-and-after
// comparisons. Sorting by name makes two listings comparable with QCOMPARE.
QStringList fileNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class TimetablePageTest : public QObject {
    Q_OBJECT

private slots:
    void startUpShowsTheStartupTimetableAndSeason();
    void crossingCellInBothStates_data();
    void crossingCellInBothStates();
    void highlightMovesWithoutStaleCellsAndIdleTicksTouchNothing();
    void seasonPersistsThroughDestructionAndCreation_data();
    void seasonPersistsThroughDestructionAndCreation();
    void startupTimetableThatNoLongerExists();
    void loadButtonReadsTheSelectedTimetable();
    void unreadableWorkbooksGiveOneMessageAndEmptyCells();
    void missingScheduleComesBackAsTheEmptyTemplate();
    void newTimetableRefusals_data();
    void newTimetableRefusals();
    void newTimetableKeepsTheUntrimmedName();
    void editWaitsForTheLockFileThenReloads();
    void firstTimetableIsOfferedWhenThereIsNone();
    void timetableWithARowInsertedLoadsNothing();
    void scheduleArrivesThroughTheQueueWithinItsShape();
    void editScheduleMovesTimesAndHighlightAtOnce();
    void weekdayFollowsTheDate();
    void withoutWorkFolderNothingIsReadOrWritten();
    void residentWindowRunsThePage();
    void screenshot();
};

void TimetablePageTest::startUpShowsTheStartupTimetableAndSeason() {
    Env env;
    env.fill();
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("二班"));
    auto page = env.startPage();
    QTableWidget* g = grid(page.get());

    // 18 rows are the header plus one row per period. 9 columns are name, time and seven weekdays,
    // the last headed 星期日.
    QCOMPARE(g->rowCount(), 18);
    QCOMPARE(g->columnCount(), 9);
    QCOMPARE(text(page.get(), 0, 1), QStringLiteral("时间/星期"));
    QCOMPARE(text(page.get(), 0, 8), QStringLiteral("星期日"));
    QCOMPARE(text(page.get(), 17, 0), QStringLiteral("晚四"));
    QCOMPARE(g->rowHeight(5), 24);
    QCOMPARE(g->columnWidth(1), 100);
    QCOMPARE(g->columnWidth(4), 60);
    // The grid is shown disabled, so its cells cannot be edited.
    QVERIFY(!g->isEnabled());

    QCOMPARE(text(page.get(), 1, 1), QStringLiteral("7:00-7:40"));
    QCOMPARE(text(page.get(), 17, 1), QStringLiteral("21:40-22:20"));
    // No season was stored, so summer is applied. Its button is disabled, and the setting is
    // written back as 夏季 during start-up.
    QVERIFY(!button(page.get(), "夏季")->isEnabled());
    QVERIFY(button(page.get(), "冬季")->isEnabled());
    QCOMPARE(env.setting(QStringLiteral("作息季节")), QStringLiteral("夏季"));

    QCOMPARE(names(page.get())->count(), 2);
    QCOMPARE(names(page.get())->currentText(), QStringLiteral("二班"));
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QStringLiteral("乙")));
    // todayColumn follows the clock's date: Friday is column 6.
    QCOMPARE(page->todayColumn(), kFriday);
    QVERIFY(env.prompter.messages.isEmpty());
}

void TimetablePageTest::crossingCellInBothStates_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("foreground");

    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255), black(0, 0, 0);
    // Before the first period, in a break, or after the last, the coming (or last) period waits
    // and its crossing cell is red with black text. Inside a period it runs and is blue with
    // white. 9:45 lies after row 3 ends and before row 4 starts, so row 4 waits.
    QTest::newRow("before 早读: waiting") << friday(6, 30) << 1 << red << black;
    QTest::newRow("during 第一节: running") << friday(8, 10) << 2 << blue << white;
    QTest::newRow("break before 第三节: waiting") << friday(9, 45) << 4 << red << black;
    QTest::newRow("after 晚四: waiting") << friday(23, 0) << 17 << red << black;
}

void TimetablePageTest::crossingCellInBothStates() {
    QFETCH(QDateTime, now);
    QFETCH(int, row);
    QFETCH(QColor, background);
    QFETCH(QColor, foreground);
    Env env;
    env.fill();
    env.clock.set(now);
    auto page = env.startPage();
    // The highlight is checked only after a tick has applied the clock.
    page->tick();
    QTableWidgetItem* crossing = grid(page.get())->item(row, kFriday);
    QCOMPARE(crossing->background().color(), background);
    QCOMPARE(crossing->foreground().color(), foreground);
    QVERIFY(hasFontHeight(crossing, 22));
    // The period's name and time cells are marked blue with white text in both states.
    for (int c : {0, 1}) {
        QCOMPARE(grid(page.get())->item(row, c)->background().color(), QColor(0, 0, 255));
        QCOMPARE(grid(page.get())->item(row, c)->foreground().color(), QColor(255, 255, 255));
        QVERIFY(hasFontHeight(grid(page.get())->item(row, c), 22));
    }
    // The other days of the marked row are green at the normal height 18, while today's header
    // cell is blue at 22.
    QCOMPARE(grid(page.get())->item(row, 2)->background().color(), QColor(128, 224, 0));
    QVERIFY(hasFontHeight(grid(page.get())->item(row, 2), 18));
    QCOMPARE(grid(page.get())->item(0, kFriday)->background().color(), QColor(0, 0, 255));
    QVERIFY(hasFontHeight(grid(page.get())->item(0, kFriday), 22));
}

void TimetablePageTest::highlightMovesWithoutStaleCellsAndIdleTicksTouchNothing() {
    Env env;
    env.fill();
    env.clock.set(friday(7, 20));
    auto page = env.startPage();
    QTableWidget* g = grid(page.get());
    // 7:20 lies inside 早读 (7:00-7:40), so row 1 runs.
    page->tick();
    QCOMPARE(page->periodState(), (PeriodState{1, false}));

    // Idle ticks within the same period change no cell at all.
    QSignalSpy changed(g->model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 5; ++i) {
        env.clock.advance(1);
        page->tick();
    }
    QCOMPARE(changed.count(), 0);

    // 7:40 ends 早读: 第一节 is waiting, and 早读's row looks like any other row again.
    env.clock.set(friday(7, 40));
    page->tick();
    QVERIFY(changed.count() > 0);
    QCOMPARE(page->periodState(), (PeriodState{2, true}));
    QCOMPARE(g->item(2, kFriday)->background().color(), QColor(255, 0, 0));
    // Row 1's Friday cell falls back to today's green at height 18. Its name cell and another
    // day's cell go back to plain white with black text.
    QCOMPARE(g->item(1, kFriday)->background().color(), QColor(128, 224, 0));
    QVERIFY(hasFontHeight(g->item(1, kFriday), 18));
    QCOMPARE(g->item(1, 0)->background().color(), QColor(255, 255, 255));
    QCOMPARE(g->item(1, 0)->foreground().color(), QColor(0, 0, 0));
    QCOMPARE(g->item(1, 3)->background().color(), QColor(255, 255, 255));
}

void TimetablePageTest::seasonPersistsThroughDestructionAndCreation_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("firstTime");
    // Pressing winter, or summer, after the 夏季 click covers both a change of season and a return
    // to the same one.
    QTest::newRow("winter") << "冬季"
                            << "冬季"
                            << "7:30-8:10";
    QTest::newRow("summer again") << "夏季"
                                  << "夏季"
                                  << "7:00-7:40";
}

void TimetablePageTest::seasonPersistsThroughDestructionAndCreation() {
    QFETCH(QString, press);
    QFETCH(QString, stored);
    QFETCH(QString, firstTime);
    Env env;
    env.fill();
    // Starting in winter makes the first click (夏季) an actual change.
    env.setSetting(QStringLiteral("作息季节"), QStringLiteral("冬季"));
    {
        auto page = env.startPage();
        QVERIFY(!button(page.get(), "冬季")->isEnabled());
        button(page.get(), "夏季")->click();
        button(page.get(), press.toUtf8().constData())->click();
        // A click stores the season at once, before any saveSettings.
        QCOMPARE(env.setting(QStringLiteral("作息季节")), stored);
        // Whatever the file says meanwhile, destruction writes the applied season.
        env.setSetting(QStringLiteral("作息季节"), QStringLiteral("乱码"));
        // saveSettings writes the season the page has applied, not what the file held.
        page->saveSettings();
    }
    QCOMPARE(env.setting(QStringLiteral("作息季节")), stored);

    // A second page reads the stored season. Its button is disabled, and both the time text and
    // the period bounds come from that season's columns; winter's first period starts at 7:30.
    auto again = env.startPage();
    QVERIFY(!button(again.get(), stored.toUtf8().constData())->isEnabled());
    QCOMPARE(text(again.get(), 1, 1), firstTime);
    const Season season = seasonFromSetting(stored);
    QCOMPARE(again->periodBounds()[0].start,
             computeBounds(fixtures::scheduleTexts(), season)[0].start);
}

void TimetablePageTest::startupTimetableThatNoLongerExists() {
    Env env;
    env.fill();
    // No workbook exists for 三班.
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("三班"));
    {
        auto page = env.startPage();
        QCOMPARE(names(page.get())->count(), 2);
        // When the stored name is absent, nothing is selected and the grid stays empty, with no
        // message.
        QCOMPARE(names(page.get())->currentIndex(), -1);
        QCOMPARE(lessonsShown(page.get()), lessonsOf(QString()));
        QVERIFY(env.prompter.messages.isEmpty());
        // "加载" and "修改" do nothing without a selection.
        button(page.get(), "加载")->click();
        button(page.get(), "修改课表")->click();
        env.queue.waitForIdle();
        QCoreApplication::processEvents();
        QVERIFY(env.shell.opened.isEmpty());
        QCOMPARE(lessonsShown(page.get()), lessonsOf(QString()));
        page->saveSettings();
    }
    // Nothing selected is remembered as nothing, and next time the first timetable is taken.
    QCOMPARE(env.setting(QStringLiteral("启动课表")), QString());
    auto again = env.startPage();
    QCOMPARE(names(again.get())->currentIndex(), 0);
    const QString first = names(again.get())->currentText();
    // The first entry depends on the list's order, so the expected tag follows whichever name is
    // shown.
    QCOMPARE(
        lessonsShown(again.get()),
        lessonsOf(first == QStringLiteral("一班") ? QStringLiteral("甲") : QStringLiteral("乙")));
}

void TimetablePageTest::loadButtonReadsTheSelectedTimetable() {
    Env env;
    env.fill();
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("一班"));
    auto page = env.startPage();
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QStringLiteral("甲")));
    // Loading is asynchronous; only after this signal are the new lessons certain to be in the
    // grid.
    QSignalSpy loaded(page.get(), &TimetablePage::timetableLoaded);
    // Selecting a name alone loads nothing; only the button does.
    names(page.get())->setCurrentIndex(names(page.get())->findText(QStringLiteral("二班")));
    button(page.get(), "加载")->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QStringLiteral("乙")));
    // The time and name columns are not touched by a load.
    QCOMPARE(text(page.get(), 1, 1), QStringLiteral("7:00-7:40"));
    QCOMPARE(text(page.get(), 1, 0), QStringLiteral("早读"));
}

void TimetablePageTest::unreadableWorkbooksGiveOneMessageAndEmptyCells() {
    Env env;
    // A damaged schedule workbook; the startup timetable is not a workbook at all.
    for (const QString& path : {env.schedule(), env.timetable(QStringLiteral("坏表"))}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("PK\x03\x04 this is not a workbook");
    }
    auto page = env.startPage();
    // There is one message per unreadable workbook, schedule first, each naming its file.
    QCOMPARE(env.prompter.messages.size(), 2);
    QVERIFY2(env.prompter.messages[0].text.contains(QStringLiteral("作息时间.xlsx")),
             qPrintable(env.prompter.messages[0].text));
    QVERIFY2(env.prompter.messages[1].text.contains(QStringLiteral("坏表.xlsx")),
             qPrintable(env.prompter.messages[1].text));
    for (const auto& m : env.prompter.messages) QCOMPARE(m.title, QStringLiteral("信息："));
    // A schedule that could not be read leaves every time cell empty.
    QCOMPARE(text(page.get(), 1, 1), QString());
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QString()));
    // With no time at all no period is marked.
    page->tick();
    QCOMPARE(page->periodState(), (PeriodState{}));
    // Row 17's Friday cell keeps today's green and its name cell stays white: no row is
    // highlighted.
    QCOMPARE(grid(page.get())->item(17, kFriday)->background().color(), QColor(128, 224, 0));
    QCOMPARE(grid(page.get())->item(17, 0)->background().color(), QColor(255, 255, 255));
}

void TimetablePageTest::missingScheduleComesBackAsTheEmptyTemplate() {
    Env env;
    // A fresh environment has no schedule workbook.
    QVERIFY(!QFileInfo::exists(env.schedule()));
    auto page = env.startPage();
    QVERIFY(env.prompter.messages.isEmpty());
    // The page writes the template schedule in its place without a message. The template carries
    // period names but no times.
    QVERIFY(QFileInfo(env.schedule()).isFile());
    QCOMPARE(text(page.get(), 1, 0), QStringLiteral("早读"));
    for (int k = 1; k <= kPeriods; ++k) QCOMPARE(text(page.get(), k, 1), QString());
}

void TimetablePageTest::newTimetableRefusals_data() {
    QTest::addColumn<QVariant>("typed");  // a QString, or nothing for Cancel
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("addedSinceStart");  // a workbook put in the folder after start-up
    QTest::newRow("cancelled") << QVariant() << QString() << QString();
    // Input made only of blanks is refused like Cancel, with no message.
    QTest::newRow("only blanks") << QVariant(QStringLiteral("   ")) << QString() << QString();
    QTest::newRow("existing name")
        << QVariant(QStringLiteral("一班")) << "已经存在此课表！" << QString();
    // 三班 is written only after the page has listed the folder, so the refusal must come from
    // checking the file itself, not the list.
    QTest::newRow("existing file not yet listed")
        << QVariant(QStringLiteral("三班")) << "已经存在此课表！" << QStringLiteral("三班");
    // Names holding path separators, .., or forbidden characters are refused before any path is
    // built from them.
    QTest::newRow("separator") << QVariant(QStringLiteral("../一班")) << "无效的名称！"
                               << QString();
    QTest::newRow("backslash") << QVariant(QStringLiteral("a\\b")) << "无效的名称！" << QString();
    QTest::newRow("parent folder") << QVariant(QStringLiteral("..")) << "无效的名称！" << QString();
    QTest::newRow("forbidden character")
        << QVariant(QStringLiteral("一班:二班")) << "无效的名称！" << QString();
}

void TimetablePageTest::newTimetableRefusals() {
    QFETCH(QVariant, typed);
    QFETCH(QString, message);
    QFETCH(QString, addedSinceStart);
    Env env;
    env.fill();
    auto page = env.startPage();
    // The bytes of the late file are kept, so the test can show the refusal did not overwrite it.
    QByteArray addedBytes;
    if (!addedSinceStart.isEmpty()) {
        const QString added = env.timetable(addedSinceStart);
        QVERIFY(fixtures::writeWorkbook(added, fixtures::timetableCells(QStringLiteral("丁"))));
        QFile f(added);
        QVERIFY(f.open(QIODevice::ReadOnly));
        addedBytes = f.readAll();
    }
    const QStringList before = fileNames(env.timetableFolder());
    const QStringList parent =
        fileNames(env.workspace.settingsArea() + QStringLiteral("/课表设置"));
    // An invalid QVariant queues std::nullopt, the Cancel answer in the data table.
    env.prompter.inputs.enqueue(typed.isValid() ? std::optional<QString>(typed.toString())
                                                : std::nullopt);
    button(page.get(), "新增课表")->click();
    // Exactly one input prompt, titled 新增课表, is shown whatever the outcome.
    QCOMPARE(env.prompter.inputTitles, QStringList{QStringLiteral("新增课表")});
    if (message.isEmpty()) {
        QVERIFY(env.prompter.messages.isEmpty());
    } else {
        QCOMPARE(env.prompter.messages.size(), 1);
        QCOMPARE(env.prompter.lastText(), message);
        QCOMPARE(env.prompter.lastTitle(), QStringLiteral("信息："));
    }
    // No refusal leaves a file in the timetable folder or its parent, and none opens anything in
    // the shell.
    QCOMPARE(fileNames(env.timetableFolder()), before);
    QCOMPARE(fileNames(env.workspace.settingsArea() + QStringLiteral("/课表设置")), parent);
    QVERIFY(env.shell.opened.isEmpty());
    if (!addedSinceStart.isEmpty()) {
        QFile f(env.timetable(addedSinceStart));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), addedBytes);
    }
}

void TimetablePageTest::newTimetableKeepsTheUntrimmedName() {
    Env env;
    env.fill();
    // The new timetable is copied from the embedded default, written here into the program folder.
    QVERIFY(workbook::writeEmbedded(
        workbook::Embedded::DefaultTimetable,
        env.workspace.program(QStringLiteral("系统设置/课表/默认课表.xlsx"))));
    auto page = env.startPage();
    names(page.get())->setCurrentIndex(names(page.get())->findText(QStringLiteral("一班")));
    // The leading blank makes this name differ from 一班, and names keep their blanks, so this
    // creates a new timetable rather than a duplicate.
    env.prompter.inputs.enqueue(QStringLiteral(" 一班"));
    button(page.get(), "新增课表")->click();
    const QString created = env.timetable(QStringLiteral(" 一班"));
    QVERIFY(QFileInfo(created).isFile());
    // The created workbook is opened in the shell for editing.
    QCOMPARE(env.shell.opened, QStringList{created});
    QVERIFY(env.prompter.messages.isEmpty());
    // Nobody locks it here, so the list is refreshed once the grace for the editor runs out.
    QTRY_COMPARE(names(page.get())->count(), 3);
    // The listed name keeps its leading blank, and after the refresh no entry is selected.
    QVERIFY(names(page.get())->findText(QStringLiteral(" 一班")) >= 0);
    QCOMPARE(names(page.get())->currentIndex(), -1);
    // The new timetable is the template: period names in A, lessons empty.
    const workbook::ReadResult read = workbook::readFirstSheet(created);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.grid.cell(QStringLiteral("A2")), QStringLiteral("早读"));
    QCOMPARE(read.grid.cell(QStringLiteral("B2")), QString());
}

void TimetablePageTest::editWaitsForTheLockFileThenReloads() {
    Env env;
    env.fill();
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("一班"));
    env.clock.set(friday(7, 20));
    auto page = env.startPage();
    // 10000 grace tests at 10 ms last about 100 seconds, far longer than the test. The wait can
    // therefore end only by seeing a lock and then its release.
    UnlockWait::Options slowToStart;
    slowToStart.intervalMs = 10;
    slowToStart.graceTests = 10000;
    // This replaces the fast options set by startPage and has to happen before the edit button is
    // clicked.
    page->setUnlockWaitOptions(slowToStart);
    QSignalSpy loaded(page.get(), &TimetablePage::timetableLoaded);

    const QString path = env.timetable(QStringLiteral("一班"));
    auto* note = child<QLabel>(page.get(), "常驻窗口_课表_标签_提示");
    QCOMPARE(note->text(), QString());
    button(page.get(), "修改课表")->click();
    QCOMPARE(env.shell.opened, QStringList{path});
    // The page says why the timetable does not change yet.
    QCOMPARE(note->text(), QStringLiteral("正在等待关闭《一班.xlsx》"));

    // The spreadsheet program starts, locks the file, and the user saves new lessons.
    QTest::qWait(50);
    HeldOpen editor(path);
    QVERIFY(editor.held());
    // These lessons are saved while the file is locked, so the page must not pick them up until
    // the lock goes.
    QVERIFY(fixtures::writeWorkbook(path, fixtures::timetableCells(QStringLiteral("丙"))));
    QTest::qWait(100);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QStringLiteral("甲")));

    // The window keeps working meanwhile: the highlight follows the clock.
    env.clock.set(friday(7, 45));
    page->tick();
    // 7:45 is after 早读 ended at 7:40 and before 第一节 starts, so row 2 waits.
    QCOMPARE(page->periodState(), (PeriodState{2, true}));

    // The program closes the workbook: the page reloads it.
    QCOMPARE(note->text(), QStringLiteral("正在等待关闭《一班.xlsx》"));
    QVERIFY(editor.release());
    QVERIFY(loaded.wait(5000));
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QStringLiteral("丙")));
    QCOMPARE(note->text(), QString());
}

void TimetablePageTest::firstTimetableIsOfferedWhenThereIsNone() {
    Env env;
    auto page = env.startPage();
    auto* note = child<QLabel>(page.get(), "常驻窗口_课表_标签_提示");
    // With no timetable workbook the list is empty, and the note label is shown with the hint for
    // creating one.
    QCOMPARE(names(page.get())->count(), 0);
    QCOMPARE(note->text(), QStringLiteral("点击 新增 建立课表"));
    QVERIFY(!note->isHidden());
    // An environment variable can ask for a picture of this state; the checks do not depend on it.
    const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (!shots.isEmpty()) {
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(page->grab().save(shots + QStringLiteral("/timetable-none.png")));
    }

    env.prompter.inputs.enqueue(QStringLiteral("一班"));
    button(page.get(), "新增课表")->click();
    // The note switches to the waiting text as soon as the new workbook is opened. With
    // startPage's short grace the wait ends while unlocked, and the list is refreshed.
    QCOMPARE(note->text(), QStringLiteral("正在等待关闭《一班.xlsx》"));
    QTRY_COMPARE(names(page.get())->count(), 1);
    QCOMPARE(note->text(), QString());
    // Once the wait ends, the note is cleared and hidden.
    QVERIFY(note->isHidden());
}

void TimetablePageTest::timetableWithARowInsertedLoadsNothing() {
    Env env;
    env.fill();
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("一班"));
    // 二班 got an empty row after 第三节 (row 5): every later period moved down a row.
    QList<fixtures::Cell> cells = fixtures::timetableCells(QStringLiteral("乙"));
    // Spreadsheet rows start at 1 with the header in row 1, so 早读 is row 2 and 第四节 row 6. Shifting
    // every cell from row 6 down leaves row 6 empty.
    for (fixtures::Cell& cell : cells)
        if (cell.row >= 6) ++cell.row;
    QVERIFY(fixtures::writeWorkbook(env.timetable(QStringLiteral("二班")), cells));
    auto page = env.startPage();
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QStringLiteral("甲")));

    QSignalSpy loaded(page.get(), &TimetablePage::timetableLoaded);
    names(page.get())->setCurrentIndex(names(page.get())->findText(QStringLiteral("二班")));
    button(page.get(), "加载")->click();
    QVERIFY(loaded.wait(5000));
    // The mismatch gives exactly one message, naming the file, the row and the expected name.
    QCOMPARE(env.prompter.messages.size(), 1);
    QVERIFY2(env.prompter.lastText().startsWith(
                 QStringLiteral("《二班.xlsx》第6行的A列是“（空）”，应是“第四节”")),
             qPrintable(env.prompter.lastText()));
    // Nothing of the shifted timetable is shown: the grid keeps what it had.
    QCOMPARE(lessonsShown(page.get()), lessonsOf(QStringLiteral("甲")));
}

void TimetablePageTest::scheduleArrivesThroughTheQueueWithinItsShape() {
    Env env;
    // A value far to the right on each of 600 rows: read whole, the sheet would need ten million
    // cell slots and be refused. The schedule's own columns end at J.
    QList<fixtures::Cell> cells = fixtures::scheduleCells();
    for (int row = 1; row <= 600; ++row) cells << fixtures::Cell{row, workbook::kMaxColumns, 1};
    QVERIFY(fixtures::writeWorkbook(env.schedule(), cells));
    // The page is built directly rather than through startPage, so the grid can be checked before
    // the queue delivers the schedule. Default unlock options apply.
    TimetablePage page(env.ctx);
    page.startUp();
    // The page is made without waiting for the workbook; its times follow.
    QCOMPARE(text(&page, 1, 1), QString());
    env.queue.waitForIdle();
    // QTRY is needed because the result still passes through the event loop after the queue goes
    // idle.
    QTRY_COMPARE(text(&page, 1, 1), QStringLiteral("7:00-7:40"));
    QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.lastText()));
    env.clock.set(friday(7, 20));
    page.tick();
    // The times read from the wide sheet drive the highlight: 7:20 lies in 早读.
    QCOMPARE(page.periodState(), (PeriodState{1, false}));
}

void TimetablePageTest::editScheduleMovesTimesAndHighlightAtOnce() {
    Env env;
    env.fill();
    env.clock.set(friday(7, 20));
    auto page = env.startPage();
    page->tick();
    QCOMPARE(page->periodState(), (PeriodState{1, false}));
    QSignalSpy refreshed(page.get(), &TimetablePage::scheduleTimesRefreshed);

    // The user moves 早读 to 7:30-8:00 and the spreadsheet program never shows a lock.
    QList<fixtures::Cell> cells = fixtures::scheduleCells();
    // These cells give schedule row 3, 早读, a summer start of 7:30 and end of 8:00.
    cells << fixtures::Cell{3, 2, 7} << fixtures::Cell{3, 3, 30} << fixtures::Cell{3, 4, 8}
          << fixtures::Cell{3, 5, 0};
    QVERIFY(fixtures::writeWorkbook(env.schedule(), cells));
    // The file is written before the click. When the unlock wait ends after its grace, the page
    // rereads the schedule and emits scheduleTimesRefreshed.
    button(page.get(), "修改时间")->click();
    QCOMPARE(env.shell.opened, QStringList{env.schedule()});
    QVERIFY(refreshed.wait(5000));
    QCOMPARE(text(page.get(), 1, 1), QStringLiteral("7:30-8:00"));
    // 7:20 is now before 早读: marked as waiting without another tick or a season button.
    QCOMPARE(page->periodState(), (PeriodState{1, true}));
    QCOMPARE(grid(page.get())->item(1, kFriday)->background().color(), QColor(255, 0, 0));
}

void TimetablePageTest::weekdayFollowsTheDate() {
    Env env;
    env.fill();
    env.clock.set(friday(23, 59, 59));
    auto page = env.startPage();
    page->tick();
    QCOMPARE(page->todayColumn(), kFriday);
    // One second past 23:59:59 crosses midnight, and the next tick moves today's column from 6 to
    // 7.
    env.clock.advance(1);  // Saturday, the program still running
    page->tick();
    QCOMPARE(page->todayColumn(), kFriday + 1);
    QTableWidget* g = grid(page.get());
    // The highlight moves with it. Saturday's header turns blue and its cells green, while
    // Friday's cells go back to plain white and its header loses the blue.
    QCOMPARE(g->item(0, kFriday + 1)->background().color(), QColor(0, 0, 255));
    QCOMPARE(g->item(5, kFriday + 1)->background().color(), QColor(128, 224, 0));
    QVERIFY(g->item(0, kFriday)->background().color() != QColor(0, 0, 255));
    QCOMPARE(g->item(5, kFriday)->background().color(), QColor(255, 255, 255));
}

void TimetablePageTest::withoutWorkFolderNothingIsReadOrWritten() {
    Env env;
    // Only the program folder is known, so there is no work folder and no settings area under it.
    env.workspace = Workspace(env.tmp.programDir());  // the work-folder window was never saved
    auto page = env.startPage();
    QVERIFY(env.prompter.messages.isEmpty());
    QCOMPARE(names(page.get())->count(), 0);
    env.prompter.inputs.enqueue(QStringLiteral("一班"));
    button(page.get(), "新增课表")->click();
    button(page.get(), "修改时间")->click();
    // Without a work folder the create and schedule buttons do nothing: no prompt is shown and
    // nothing is opened.
    QVERIFY(env.prompter.inputTitles.isEmpty());
    QVERIFY(env.shell.opened.isEmpty());
    // An empty settings area must not lead the page to build paths at the filesystem root.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/课表设置")));
    // Saving settings without a work folder must still return normally.
    page->saveSettings();
}

// The page inside the real window: it fits the window's fixed size, the window's timer drives the
// highlight, and the window's destruction stores what the page shows.
void TimetablePageTest::residentWindowRunsThePage() {
    Env env;
    // First-run set-up creates the folders the window needs before the timetables are written.
    QVERIFY(setup::firstRunSetUp(env.workspace, env.tmp.workDir()).ok);
    env.fill();
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("二班"));
    env.clock.set(friday(8, 10));
    MainState state;
    {
        ResidentWindow window(env.ctx, state);
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(600, 513));
        auto* page = qobject_cast<TimetablePage*>(window.page(ResidentWindow::Timetable));
        QVERIFY(page);
        QVERIFY(page->isVisible());
        // QTRY is needed because the startup timetable still arrives through the queue.
        QTRY_COMPARE(lessonsShown(page), lessonsOf(QStringLiteral("乙")));
        // 8:10 lies in 第一节, row 2. By 8:50 that period has ended, so row 3 waits.
        QCOMPARE(page->periodState(), (PeriodState{2, false}));
        // The timer is found by object name under the window and must already be running after
        // start-up.
        auto* timer = window.findChild<QTimer*>(QStringLiteral("常驻窗口_课表_时钟"));
        QVERIFY(timer && timer->isActive());
        env.clock.set(friday(8, 50));
        QTRY_COMPARE(page->periodState(), (PeriodState{3, true}));
        // Neither change is saved explicitly; the window's destruction at the end of the block
        // must store both.
        button(page, "冬季")->click();
        names(page)->setCurrentIndex(names(page)->findText(QStringLiteral("一班")));
    }
    // The season came from the button, and the startup timetable from the combo box selection
    // alone, without a load.
    QCOMPARE(env.setting(QStringLiteral("作息季节")), QStringLiteral("冬季"));
    QCOMPARE(env.setting(QStringLiteral("启动课表")), QStringLiteral("一班"));
}

// Not a check: with ZEVRIN_SCREENSHOT=<file.png> it saves a picture of the resident window with a
// filled timetable for the docs.
void TimetablePageTest::screenshot() {
    const QString target = qEnvironmentVariable("ZEVRIN_SCREENSHOT");
    // The test is skipped unless the environment variable names a target file.
    if (target.isEmpty()) QSKIP("set ZEVRIN_SCREENSHOT to a .png path to take a picture");
    Env env;
    QVERIFY(setup::firstRunSetUp(env.workspace, env.tmp.workDir()).ok);
    env.fill();
    // A third timetable with a full school week gives the picture realistic content.
    QVERIFY(fixtures::writeWorkbook(env.timetable(QStringLiteral("高一(3)班")),
                                    fixtures::schoolWeekCells()));
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("高一(3)班"));
    env.clock.set(friday(14, 20));
    MainState state;
    ResidentWindow window(env.ctx, state);
    window.startUp();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits until the startup timetable has reached the page before grabbing the window.
    env.queue.waitForIdle();
    QCoreApplication::processEvents();
    QVERIFY(window.grab().save(target));
}

QTEST_MAIN(TimetablePageTest)
#include "tst_timetable_page.moc"
