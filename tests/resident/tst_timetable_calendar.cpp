// The timetable page with the school calendar: season by date and by hand across midnight, the week
// of a rotating timetable (a two-week workbook saved by LibreOffice Calc), swaps and holidays
// entered in their windows and shown marked on their dates, the timetable workbook never written.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "TimetableEnv.h"
#include "TimetableFixtures.h"
#include "base/ProfileFile.h"
#include "calendar/SchoolCalendar.h"
#include "calendar/WeekSheets.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "resident/CalendarDialogs.h"
#include "resident/ResidentWindow.h"
#include "resident/TimetablePage.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

using namespace timetable;

namespace {

// 2024-03-15 is a Friday (column 6), in the second week of a rotation that starts on 2024-03-04.
constexpr int kFriday = 6;
// The fixture starts the test clock at 9:00 on this Friday.
const QDate kFridayDate(2024, 3, 15);

// TimetableEnv with the clock set to the fixed Friday; the constructor writes the schedule and the
// 一班 workbook, then makes 一班 the timetable loaded at start.
struct Env : fixtures::TimetableEnv {
    Env() : TimetableEnv(QDateTime(kFridayDate, QTime(9, 0))) { fill(); }
    // Turns a failed settings write into a recorded test failure. Being inside a helper, QVERIFY
    // returns only from the helper.
    void setSetting(const QString& key, const QString& value) {
        QVERIFY(TimetableEnv::setSetting(key, value));
    }
    // The schedule and 一班, the timetable the page starts with.
    void fill() {
        QVERIFY(writeScheduleAndFirstClass());
        setSetting(QStringLiteral("启动课表"), QStringLiteral("一班"));
    }
    // Reads the stored season rule, changes only byDate and writes it back, so the stored season
    // ranges keep their values.
    void dateRule(bool on) {
        calendar::SeasonRule rule = calendar::readSeasonRule(workspace.configFile());
        rule.byDate = on;
        QVERIFY(calendar::writeSeasonRule(workspace.configFile(), rule));
    }
    // Constructs and starts a page, then waits for the workbook queue to drain and processes
    // events, so loaded results are applied before any check. The unique_ptr lets a test reset it
    // to simulate a restart.
    std::unique_ptr<TimetablePage> startPage() {
        auto page = std::make_unique<TimetablePage>(ctx);
        page->startUp();
        queue.waitForIdle();
        QCoreApplication::processEvents();
        return page;
    }
    void at(const QDate& d, const QTime& t) { clock.set(QDateTime(d, t)); }
};

// Grid layout used by the checks: column 1 holds period times, columns 2 to 6 are Monday to Friday
// and the next two are Saturday and Sunday; row 1 is the first row under the header and row 2 is
// 第一节.
QTableWidget* grid(QWidget* p) {
    return p->findChild<QTableWidget*>(QStringLiteral("常驻窗口_课表_高级表格"));
}
QString text(QWidget* p, int row, int column) {
    return grid(p)->item(row, column)->text();
}
QColor background(QWidget* p, int row, int column) {
    return grid(p)->item(row, column)->background().color();
}
QPushButton* button(QWidget* p, const char* purpose) {
    return p->findChild<QPushButton*>(
        QString::fromUtf8(QByteArray("常驻窗口_课表_超级按钮_") + purpose));
}
QColor rgb(const Rgb& c) {
    return QColor(c.r, c.g, c.b);
}
// SHA-256 of the file's bytes, or an empty array if it cannot be opened; comparing digests shows
// the workbook was never rewritten.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The dialog a 日程 menu entry opens, found among the top-level widgets.
template <typename D>
D* openFromMenu(TimetablePage* page, const char* entry) {
    // Triggers the named menu action and returns the first visible top-level widget of type D.
    // This works only if the action shows its dialog without blocking until it closes. qFatal
    // aborts the whole run, so the final return is never reached.
    QAction* action = page->calendarMenu()->findChild<QAction*>(
        QString::fromUtf8(QByteArray("常驻窗口_课表_菜单项_") + entry));
    if (!action) qFatal("no menu entry %s", entry);
    action->trigger();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
    qFatal("no dialog for %s", entry);
    return nullptr;
}

// Finds a named control, aborting with its name when it is missing, so a renamed control gives a
// clear failure instead of a null dereference.
template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// Item texts of the named list widget in display order.
QStringList listed(QWidget* dialog, const char* list) {
    QStringList out;
    auto* l = child<QListWidget>(dialog, list);
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

}  // namespace

class TimetableCalendarTest : public QObject {
    Q_OBJECT

private slots:
    void seasonFollowsTheDateAcrossMidnight();
    void seasonByHandHoldsToTheNextBoundary();
    void withoutTheDateRuleTheButtonsWorkAsBefore();
    void twoWeekWorkbookFromCalcFollowsTheRotation();
    void oneSheetWorkbookRunsEveryWeek();
    void swapsShowMarkedOnTheirDateAndNeverTouchTheWorkbook();
    void deletingAsksWithNoAsTheSafeAnswer();
    void holidayHighlightsNothing();
    void settingsDialogStoresTheRuleAndRotation();
    void newTimetableOfTwoWeeks();
    void cornerBesideTheTabsKeepsTheWindowSize();
    void screenshots();
};

// By the default range, 9-30 is summer and 10-1 is winter. The stored winter is rewritten to
// summer at start, and the disabled button always marks the current season. Summer's first period
// starts at 7:00 and winter's at 7:30.
void TimetableCalendarTest::seasonFollowsTheDateAcrossMidnight() {
    Env env;
    env.dateRule(true);
    env.setSetting(QStringLiteral("作息季节"), QStringLiteral("冬季"));
    env.at(QDate(2024, 9, 30), QTime(23, 59, 59));
    auto page = env.startPage();
    // At start: the date's season, written as today's.
    QCOMPARE(env.setting(QStringLiteral("作息季节")), QStringLiteral("夏季"));
    QVERIFY(!button(page.get(), "夏季")->isEnabled());
    QCOMPARE(page->seasonLine(), QStringLiteral("夏季作息（按日期）"));
    QCOMPARE(page->periodBounds()[0].start, 7 * 3600);
    // The test clock drives no timers, so tick() is called by hand after crossing midnight.
    env.clock.advance(1);  // 10月1日, the program still running
    page->tick();
    QCOMPARE(env.setting(QStringLiteral("作息季节")), QStringLiteral("冬季"));
    QVERIFY(!button(page.get(), "冬季")->isEnabled());
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息（按日期）"));
    QCOMPARE(page->periodBounds()[0].start, 7 * 3600 + 30 * 60);
    QCOMPARE(text(page.get(), 1, 1), QStringLiteral("7:30-8:10"));
    // And back at the start of the range, 5月1日.
    env.at(QDate(2025, 4, 30), QTime(23, 59, 59));
    page->tick();
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息（按日期）"));
    env.clock.advance(1);
    page->tick();
    QCOMPARE(page->seasonLine(), QStringLiteral("夏季作息（按日期）"));
    QCOMPARE(env.setting(QStringLiteral("作息季节")), QStringLiteral("夏季"));
}

// Choosing by hand against the date's season holds only until the next season boundary. That date
// is stored as 手动作息至, here 2024-10-01 after choosing winter on 9-15.
void TimetableCalendarTest::seasonByHandHoldsToTheNextBoundary() {
    Env env;
    env.dateRule(true);
    env.at(QDate(2024, 9, 15), QTime(9, 0));
    auto page = env.startPage();
    button(page.get(), "冬季")->click();
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息（手动，至10月1日）"));
    QCOMPARE(page->periodBounds()[0].start, 7 * 3600 + 30 * 60);
    QCOMPARE(env.setting(QStringLiteral("手动作息至")), QStringLiteral("2024-10-01"));
    // The choice survives a restart and every midnight up to the boundary.
    page.reset();
    env.at(QDate(2024, 9, 30), QTime(23, 59, 59));
    page = env.startPage();
    // The hold is reloaded from settings at 9-30 23:59:59 after the restart.
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息（手动，至10月1日）"));
    QCOMPARE(env.setting(QStringLiteral("作息季节")), QStringLiteral("冬季"));
    env.clock.advance(1);
    page->tick();
    // At the boundary the date's season equals the held one, so the line drops the manual mark.
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息（按日期）"));
    // Choosing summer in winter holds until the summer starts; choosing the date's own season
    // ends a choice by hand.
    button(page.get(), "夏季")->click();
    QCOMPARE(page->seasonLine(), QStringLiteral("夏季作息（手动，至5月1日）"));
    button(page.get(), "冬季")->click();
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息（按日期）"));
    QVERIFY(env.setting(QStringLiteral("手动作息至")).isEmpty());
}

// Without the date rule, only the stored season and the buttons count: a July date leaves winter
// in place, a hand choice lasts past midnight, and neither the date-rule nor the hold setting is
// ever written.
void TimetableCalendarTest::withoutTheDateRuleTheButtonsWorkAsBefore() {
    Env env;
    env.setSetting(QStringLiteral("作息季节"), QStringLiteral("冬季"));
    env.at(QDate(2024, 7, 1), QTime(9, 0));  // summer by any range, but nobody asked for that
    auto page = env.startPage();
    QVERIFY(!button(page.get(), "冬季")->isEnabled());
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息"));
    button(page.get(), "夏季")->click();
    env.clock.advance(24 * 3600);
    page->tick();
    QVERIFY(!button(page.get(), "夏季")->isEnabled());
    QVERIFY(env.setting(QStringLiteral("按日期切换作息")).isEmpty());
    QVERIFY(env.setting(QStringLiteral("手动作息至")).isEmpty());
}

// Rotation of 2 weeks from Monday 2024-03-04. Friday 3-15 is 11 days later: 11 / 7 = 1, so week 2.
// Monday 3-18 is 14 days later: 14 / 7 = 2, and 2 mod 2 = 0, so week 1 again.
void TimetableCalendarTest::twoWeekWorkbookFromCalcFollowsTheRotation() {
    Env env;
    QVERIFY(QFile::copy(QStringLiteral(CALENDAR_DATA_DIR "/lo-timetable-two-weeks.xlsx"),
                        env.timetable(QStringLiteral("两周"))));
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("两周"));
    QVERIFY(calendar::writeRotation(env.workspace.configFile(), {2, QDate(2024, 3, 4)}));
    auto page = env.startPage();
    // An empty prompter shows the two-sheet workbook loaded without any reported problem.
    QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.lastText()));
    QCOMPARE(page->weekLine(), QStringLiteral("第2周（共2周）"));
    // A merged range shows its text in every column it covers.
    QCOMPARE(text(page.get(), 1, 2), QStringLiteral("语文早读"));  // merged over Monday..Friday
    QCOMPARE(text(page.get(), 1, 6), QStringLiteral("语文早读"));
    QCOMPARE(text(page.get(), 2, 3), QStringLiteral("物理"));  // a double lesson on Tuesday
    QCOMPARE(text(page.get(), 3, 3), QStringLiteral("物理"));
    QCOMPARE(text(page.get(), 5, 4), QStringLiteral("2周三5"));
    // lessons[16] is the 17th lesson of today, Friday, taken from the week-2 sheet.
    QCOMPARE(page->today().lessons[16], QStringLiteral("2周五17"));
    // Next Monday is week 1 again.
    env.at(QDate(2024, 3, 18), QTime(0, 0));
    page->tick();
    QCOMPARE(page->weekLine(), QStringLiteral("第1周（共2周）"));
    QCOMPARE(text(page.get(), 1, 2), QStringLiteral("英语早读"));
    QCOMPARE(text(page.get(), 2, 3), QStringLiteral("数学"));
    QCOMPARE(text(page.get(), 5, 4), QStringLiteral("1周三5"));

    // The sheets and their names as Calc saved them.
    const workbook::SheetsResult sheets =
        workbook::readSheets(env.timetable(QStringLiteral("两周")), timetableLimits());
    QVERIFY(sheets.ok());
    QCOMPARE(sheets.names, (QStringList{QStringLiteral("第1周"), QStringLiteral("第2周")}));
}

// With a 2-week rotation but a single-sheet workbook, the week line still says week 2, yet every
// cell comes from that single sheet and no warning is shown.
void TimetableCalendarTest::oneSheetWorkbookRunsEveryWeek() {
    Env env;
    QVERIFY(calendar::writeRotation(env.workspace.configFile(), {2, QDate(2024, 3, 4)}));
    auto page = env.startPage();
    QCOMPARE(page->weekLine(), QStringLiteral("第2周（共2周）"));
    for (int k = 1; k <= kPeriods; ++k)
        for (int d = 0; d < kWeekdays; ++d)
            QCOMPARE(text(page.get(), k, 2 + d), fixtures::lesson(QStringLiteral("甲"), k, d));
    QVERIFY(env.prompter.messages.isEmpty());
}

void TimetableCalendarTest::swapsShowMarkedOnTheirDateAndNeverTouchTheWorkbook() {
    Env env;
    const QString workbookPath = env.timetable(QStringLiteral("一班"));
    const QByteArray before = digest(workbookPath);
    // At 8:10, row 2 (第一节) is the running period.
    env.at(kFridayDate, QTime(8, 10));  // 第一节 running
    auto page = env.startPage();
    auto* dialog = openFromMenu<SwapListDialog>(page.get(), "调课");

    // Friday: 第一节 replaced by 班会; 第三节 and 第四节 exchanged.
    auto* kind = child<QComboBox>(dialog, "调课_组合框_类型");
    // Kind indices as borne out by the entries: 2 replaces a period's content, 1 exchanges two
    // periods, 0 runs another weekday's lessons and 3 marks a holiday. Period combo index n maps
    // to grid row n + 1.
    kind->setCurrentIndex(2);
    // No date is set for the first two entries, so they go on the dialog's starting date, the
    // Friday.
    child<QComboBox>(dialog, "调课_组合框_节次一")->setCurrentIndex(1);
    child<QLineEdit>(dialog, "调课_编辑框_内容")->setText(QStringLiteral("班会"));
    child<QPushButton>(dialog, "调课_按钮_添加")->click();
    kind->setCurrentIndex(1);
    child<QComboBox>(dialog, "调课_组合框_节次一")->setCurrentIndex(3);
    child<QComboBox>(dialog, "调课_组合框_节次二")->setCurrentIndex(4);
    child<QPushButton>(dialog, "调课_按钮_添加")->click();
    // Sunday runs Friday's lessons (调休), entered before the Saturday entry: the list sorts.
    child<QDateEdit>(dialog, "调课_日期框_日期")->setDate(kFridayDate.addDays(2));
    kind->setCurrentIndex(0);
    // Weekday combo index 4 is Friday, counting Monday as 0.
    child<QComboBox>(dialog, "调课_组合框_星期")->setCurrentIndex(4);
    child<QPushButton>(dialog, "调课_按钮_添加")->click();
    child<QDateEdit>(dialog, "调课_日期框_日期")->setDate(kFridayDate.addDays(1));
    kind->setCurrentIndex(3);
    child<QLineEdit>(dialog, "调课_编辑框_内容")->setText(QStringLiteral("运动会"));
    child<QPushButton>(dialog, "调课_按钮_添加")->click();
    QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.lastText()));
    // Adding swaps leaves the timetable workbook byte for byte unchanged.
    QCOMPARE(digest(workbookPath), before);
    // The entries sort by date: the two Friday entries, then Saturday 3-16 at index 2, then Sunday
    // at index 3, although Sunday was entered first.
    const QStringList entries = listed(dialog, "调课_列表框");
    QCOMPARE(entries.size(), 4);
    QVERIFY(
        entries[0].startsWith(QStringLiteral("2024年3月15日（星期五） 替换：第一节改为“班会”")));
    QVERIFY(entries[2].contains(QStringLiteral("3月16日")));
    QVERIFY(entries[3].contains(QStringLiteral("调休：按星期五上课")));

    const QString lesson1 = fixtures::lesson(QStringLiteral("甲"), 2, 4);  // 第一节, Friday
    // The replaced cell shows the new content, and its tooltip keeps the workbook's lesson.
    QCOMPARE(text(page.get(), 2, kFriday), QStringLiteral("班会"));
    QVERIFY(grid(page.get())->item(2, kFriday)->toolTip().contains(lesson1));
    QCOMPARE(text(page.get(), 4, kFriday), fixtures::lesson(QStringLiteral("甲"), 5, 4));
    QCOMPARE(text(page.get(), 5, kFriday), fixtures::lesson(QStringLiteral("甲"), 4, 4));
    // The running period's crossing cell keeps its colour; the other swapped cells are marked.
    QCOMPARE(page->periodState(), (PeriodState{2, false}));
    QCOMPARE(background(page.get(), 2, kFriday), QColor(0, 0, 255));
    QCOMPARE(background(page.get(), 4, kFriday), rgb(calendar::kSwappedBackground));
    QCOMPARE(background(page.get(), 4, kFriday - 1), QColor(255, 255, 255));
    // Saturday is a holiday of its own; Sunday runs Friday's lessons, all marked.
    QCOMPARE(text(page.get(), 1, kFriday + 1), QStringLiteral("运动会"));
    // Sunday takes Friday's lessons from the workbook, so it shows the original lesson1 and not
    // 班会, which applies only to the Friday date.
    QCOMPARE(text(page.get(), 2, kFriday + 2), lesson1);
    QCOMPARE(background(page.get(), 2, kFriday + 2), rgb(calendar::kSwappedBackground));
    // Thursday is untouched.
    QCOMPARE(text(page.get(), 2, kFriday - 1), fixtures::lesson(QStringLiteral("甲"), 2, 3));
    QVERIFY(grid(page.get())->item(2, kFriday - 1)->toolTip().isEmpty());
    dialog->close();

    // The day after: Friday's entries are off the list; Sunday still runs Friday's lessons.
    env.at(kFridayDate.addDays(1), QTime(0, 0, 1));
    page->tick();
    QVERIFY(page->today().holiday == QStringLiteral("运动会"));
    QCOMPARE(page->todayColumn(), -1);
    dialog = openFromMenu<SwapListDialog>(page.get(), "调课");
    QCOMPARE(listed(dialog, "调课_列表框").size(), 2);
    dialog->close();
    // On Monday 3-18 the grid shows the new week's dates, so no cell carries a swap tooltip.
    env.at(kFridayDate.addDays(3), QTime(9, 0));  // Monday: a new week, nothing swapped
    page->tick();
    for (int k = 1; k <= kPeriods; ++k)
        for (int c = 2; c < kGridColumns; ++c)
            QVERIFY(grid(page.get())->item(k, c)->toolTip().isEmpty());
    QCOMPARE(digest(workbookPath), before);
}

void TimetableCalendarTest::deletingAsksWithNoAsTheSafeAnswer() {
    Env env;
    const QString workbookPath = env.timetable(QStringLiteral("一班"));
    const QByteArray before = digest(workbookPath);
    // The swap is stored before the page starts, so the page shows it from its first load.
    QVERIFY(calendar::addSwap(
        env.workspace.swapTable(),
        {0, kFridayDate, calendar::SwapKind::ReplaceLesson, 0, 3, 0, QStringLiteral("考试")}));
    auto page = env.startPage();
    QCOMPARE(text(page.get(), 3, kFriday), QStringLiteral("考试"));
    auto* dialog = openFromMenu<SwapListDialog>(page.get(), "调课");
    auto* list = child<QListWidget>(dialog, "调课_列表框");
    list->setCurrentRow(0);
    // The queued No declines the first deletion. The prompt's default answer must be No, and the
    // entry stays in the list.
    env.prompter.answers.enqueue(Prompter::Answer::No);
    child<QPushButton>(dialog, "调课_按钮_删除")->click();
    QCOMPARE(env.prompter.messages.last().defaultAnswer,
             std::optional<Prompter::Answer>(Prompter::Answer::No));
    QCOMPARE(list->count(), 1);
    list->setCurrentRow(0);
    env.prompter.answers.enqueue(Prompter::Answer::Yes);
    child<QPushButton>(dialog, "调课_按钮_删除")->click();
    QCOMPARE(list->count(), 0);
    // Once the entry is deleted with Yes, the cell shows the workbook's lesson again, and the
    // workbook bytes are unchanged.
    QCOMPARE(text(page.get(), 3, kFriday), fixtures::lesson(QStringLiteral("甲"), 3, 4));
    QCOMPARE(digest(workbookPath), before);
    dialog->close();
}

void TimetableCalendarTest::holidayHighlightsNothing() {
    Env env;
    env.at(kFridayDate, QTime(8, 10));
    auto page = env.startPage();
    QCOMPARE(page->periodState(), (PeriodState{2, false}));
    auto* dialog = openFromMenu<HolidayListDialog>(page.get(), "节假日");
    // The holiday covers Thursday and Friday.
    child<QDateEdit>(dialog, "节假日_日期框_开始")->setDate(kFridayDate.addDays(-1));
    child<QDateEdit>(dialog, "节假日_日期框_结束")->setDate(kFridayDate);
    child<QLineEdit>(dialog, "节假日_编辑框_名称")->setText(QStringLiteral("春假"));
    child<QPushButton>(dialog, "节假日_按钮_添加")->click();
    // An end before the start is refused, and nothing is stored.
    child<QDateEdit>(dialog, "节假日_日期框_开始")->setDate(kFridayDate.addDays(5));
    child<QDateEdit>(dialog, "节假日_日期框_结束")->setDate(kFridayDate.addDays(4));
    child<QPushButton>(dialog, "节假日_按钮_添加")->click();
    QCOMPARE(env.prompter.lastText(), QStringLiteral("结束日期不能早于开始日期。"));
    QCOMPARE(listed(dialog, "节假日_列表框").size(), 1);
    dialog->close();

    // On a holiday there is no today column and no running period (row 0). Row 1 of each covered
    // day shows the holiday name and the other rows are empty.
    QCOMPARE(page->todayColumn(), -1);
    QCOMPARE(page->periodState().row, 0);
    QCOMPARE(text(page.get(), 1, kFriday), QStringLiteral("春假"));
    QCOMPARE(text(page.get(), 2, kFriday), QString());
    QCOMPARE(text(page.get(), 1, kFriday - 1), QStringLiteral("春假"));
    // No cell may carry either of the two highlight colours used for today and the running period.
    for (int k = 0; k < kGridRows; ++k)
        for (int c = 0; c < kGridColumns; ++c) {
            QVERIFY(background(page.get(), k, c) != QColor(0, 0, 255));
            QVERIFY(background(page.get(), k, c) != QColor(128, 224, 0));
        }
    QVERIFY(!page->schoolCalendar().isSchoolDay(kFridayDate));
    // Monday after: lessons and the highlight are back.
    env.at(kFridayDate.addDays(3), QTime(8, 10));
    page->tick();
    QCOMPARE(page->todayColumn(), 2);
    QCOMPARE(page->periodState(), (PeriodState{2, false}));
}

void TimetableCalendarTest::settingsDialogStoresTheRuleAndRotation() {
    Env env;
    env.at(QDate(2024, 9, 20), QTime(9, 0));
    auto page = env.startPage();
    auto* dialog = openFromMenu<ScheduleSettingsDialog>(page.get(), "作息设置");
    QVERIFY(!child<QCheckBox>(dialog, "作息设置_复选框_按日期切换")->isChecked());
    child<QCheckBox>(dialog, "作息设置_复选框_按日期切换")->setChecked(true);
    // Only the month and day of the date edit are stored, so 2000-09-15 is saved as 9-15.
    child<QDateEdit>(dialog, "作息设置_日期框_夏季结束")->setDate(QDate(2000, 9, 15));
    child<QSpinBox>(dialog, "作息设置_数值框_轮换周数")->setValue(2);
    child<QDateEdit>(dialog, "作息设置_日期框_第1周开始")->setDate(QDate(2024, 9, 2));
    // The label previews the result before OK: 9-20 is after the new summer end of 9-15, so it is
    // winter. It is 18 days after 9-2: 18 / 7 = 2, and 2 mod 2 = 0, so week 1.
    QCOMPARE(child<QLabel>(dialog, "作息设置_标签_本周")->text(),
             QStringLiteral("今天：冬季作息（按日期），第1周（共2周）"));
    child<QPushButton>(dialog, "作息设置_按钮_确定")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(env.setting(QStringLiteral("按日期切换作息")), QStringLiteral("是"));
    QCOMPARE(env.setting(QStringLiteral("夏季结束")), QStringLiteral("9-15"));
    QCOMPARE(env.setting(QStringLiteral("轮换周数")), QStringLiteral("2"));
    QCOMPARE(env.setting(QStringLiteral("第1周开始日期")), QStringLiteral("2024-09-02"));
    // The page follows at once: winter by the new range, the week title.
    QCOMPARE(env.setting(QStringLiteral("作息季节")), QStringLiteral("冬季"));
    QCOMPARE(page->seasonLine(), QStringLiteral("冬季作息（按日期）"));
    QCOMPARE(page->weekLine(), QStringLiteral("第1周（共2周）"));

    // A range that makes the whole year summer is refused with the dialog left open.
    dialog = openFromMenu<ScheduleSettingsDialog>(page.get(), "作息设置");
    // A summer start of 9-16, the day right after the 9-15 end, would make the whole year summer.
    // OK is refused with the dialog kept open, and the stored start stays 5-1.
    child<QDateEdit>(dialog, "作息设置_日期框_夏季开始")->setDate(QDate(2000, 9, 16));
    child<QPushButton>(dialog, "作息设置_按钮_确定")->click();
    QVERIFY(dialog->isVisible());
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("全年")));
    QCOMPARE(env.setting(QStringLiteral("夏季开始")), QStringLiteral("5-1"));
    dialog->close();
}

void TimetableCalendarTest::newTimetableOfTwoWeeks() {
    Env env;
    QVERIFY(calendar::writeRotation(env.workspace.configFile(), {2, QDate(2024, 3, 4)}));
    auto page = env.startPage();
    // The queued input answers the page's prompt for the new timetable's name.
    env.prompter.inputs.enqueue(QStringLiteral("二班"));
    button(page.get(), "新增课表")->click();
    const workbook::SheetsResult sheets =
        workbook::readSheets(env.timetable(QStringLiteral("二班")), timetableLimits());
    QVERIFY2(sheets.ok(), qPrintable(sheets.error));
    // With a 2-week rotation, the new workbook gets one sheet per week, and weekVariants accepts
    // both without a problem.
    QCOMPARE(sheets.names, (QStringList{QStringLiteral("第1周"), QStringLiteral("第2周")}));
    QString problem;
    QCOMPARE(calendar::weekVariants(sheets, QStringLiteral("二班.xlsx"), &problem).size(), 2);
    QVERIFY(problem.isEmpty());
    // The second sheet also carries the structure warning in cell (19, 1).
    QCOMPARE(sheets.sheets[1].cell(19, 1),
             QStringLiteral("请勿修改本表格的结构，如修改会引起课表加载出错！！！"));
}

void TimetableCalendarTest::cornerBesideTheTabsKeepsTheWindowSize() {
    Env env;
    // Runs first-run setup on this workspace, then writes the timetable data and settings again
    // before building the whole window.
    QVERIFY(setup::firstRunSetUp(env.workspace, env.tmp.workDir()).ok);
    env.fill();
    env.dateRule(true);
    QVERIFY(calendar::writeRotation(env.workspace.configFile(), {2, QDate(2024, 3, 4)}));
    MainState state;
    ResidentWindow window(env.ctx, state);
    window.startUp();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Showing the corner beside the tabs must not change the window's fixed 600x513 size.
    QCOMPARE(window.size(), QSize(600, 513));
    auto* corner = window.findChild<QWidget*>(QStringLiteral("常驻窗口_课表_日程栏"));
    QVERIFY(corner && corner->isVisible());
    // The corner label joins the week line and the season line with two spaces.
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("常驻窗口_课表_标签_日程"))->text(),
             QStringLiteral("第2周（共2周）  冬季作息（按日期）"));
    const QRect placed(corner->mapTo(&window, QPoint(0, 0)), corner->size());
    QVERIFY2(window.rect().contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                            .arg(placed.x())
                                                            .arg(placed.y())
                                                            .arg(placed.width())
                                                            .arg(placed.height())));
    // The corner shows only on the timetable tab.
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("常驻_高级选择夹"));
    tabs->setCurrentIndex(ResidentWindow::Memo);
    QVERIFY(!corner->isVisible());
    tabs->setCurrentIndex(ResidentWindow::Timetable);
    QVERIFY(corner->isVisible());
    // The corner never overlaps the tabs themselves.
    const QRect lastTab = tabs->tabBar()->tabRect(tabs->count() - 1);
    QVERIFY(tabs->tabBar()->mapTo(&window, lastTab.topRight()).x() <
            corner->mapTo(&window, QPoint(0, 0)).x());
}

// Not a check: with ZEVRIN_SCREENSHOTS=<folder> it saves the resident window on a swapped day and
// the settings window, for the docs.
void TimetableCalendarTest::screenshots() {
    const QString folder = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    // Without a folder the test is skipped, so normal runs take no pictures.
    if (folder.isEmpty()) QSKIP("set ZEVRIN_SCREENSHOTS to a folder to take pictures");
    Env env;
    QVERIFY(setup::firstRunSetUp(env.workspace, env.tmp.workDir()).ok);
    env.fill();
    QVERIFY(fixtures::writeWorkbook(env.timetable(QStringLiteral("高一(3)班")),
                                    fixtures::schoolWeekCells()));
    env.setSetting(QStringLiteral("启动课表"), QStringLiteral("高一(3)班"));
    env.dateRule(true);
    QVERIFY(calendar::writeRotation(env.workspace.configFile(), {2, QDate(2024, 3, 4)}));
    const QString swaps = env.workspace.swapTable();
    using calendar::SwapKind;
    // Data for the pictures: an exchange and a replacement on Friday, a weekday swap on Sunday,
    // and a one-day holiday on Thursday.
    QVERIFY(calendar::addSwap(swaps, {0, kFridayDate, SwapKind::ExchangePeriods, 0, 3, 9, {}}));
    QVERIFY(calendar::addSwap(
        swaps, {0, kFridayDate, SwapKind::ReplaceLesson, 0, 10, 0, QStringLiteral("班会")}));
    QVERIFY(
        calendar::addSwap(swaps, {0, kFridayDate.addDays(2), SwapKind::TakeWeekday, 1, 0, 0, {}}));
    QVERIFY(calendar::addHoliday(
        env.workspace.holidayTable(),
        {kFridayDate.addDays(-1), kFridayDate.addDays(-1), QStringLiteral("春季运动会")}));
    // At 14:20 on Friday, an afternoon period is running in the picture.
    env.at(kFridayDate, QTime(14, 20));
    MainState state;
    ResidentWindow window(env.ctx, state);
    window.startUp();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits for the loaded timetable to be applied before grabbing the window.
    env.queue.waitForIdle();
    QCoreApplication::processEvents();
    QVERIFY(window.grab().save(folder + QStringLiteral("/timetable-swapped-day.png")));

    auto* page = qobject_cast<TimetablePage*>(window.page(ResidentWindow::Timetable));
    auto* dialog = openFromMenu<ScheduleSettingsDialog>(page, "作息设置");
    // Each dialog is grabbed only once exposed, so the picture holds its painted contents.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->grab().save(folder + QStringLiteral("/timetable-settings.png")));
    dialog->close();
    auto* list = openFromMenu<SwapListDialog>(page, "调课");
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QVERIFY(list->grab().save(folder + QStringLiteral("/timetable-swaps.png")));
    list->close();
}

QTEST_MAIN(TimetableCalendarTest)
#include "tst_timetable_calendar.moc"
