// The school calendar's rules: season by date and by hand, the week of a rotation, swaps and
// holidays on their dates, the tables and settings they are kept in. No display, no clock.
#include <QFile>
#include <QTest>

#include "backup/BackupSet.h"
#include "base/ProfileFile.h"
#include "calendar/SchoolCalendar.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"
#include "workspace/Workspace.h"

using namespace calendar;
using timetable::kPeriods;
using timetable::Season;

// Registers Swap and Season with Qt's meta-type system, which QTest::addColumn and QFETCH need
// before a custom type can be a column of test data.
Q_DECLARE_METATYPE(calendar::Swap)
Q_DECLARE_METATYPE(timetable::Season)

namespace {

QDate date(int y, int m, int d) {
    return QDate(y, m, d);
}

// Week sheet n: every cell says which week, weekday and period it is ("1周一3").
timetable::LessonTexts sheet(int week) {
    // Rows are periods and columns weekdays, both 0-based in the array, so week 1, Tuesday, period
    // 3 is t[2][1] = "1周2节3". Columns 6 and 7 (Saturday and Sunday) stay empty, which is why an
    // unswapped weekend day of the template has no lessons in the tests below.
    timetable::LessonTexts t;
    for (int k = 1; k <= kPeriods; ++k)
        for (int d = 1; d <= 7; ++d)
            t[k - 1][d - 1] =
                d >= 6 ? QString() : QStringLiteral("%1周%2节%3").arg(week).arg(d).arg(k);
    return t;
}

// Each period gets eight strings, hour and minute pairs, starting at 7 + k/2 o'clock in one season
// and an hour later in the other. Integer division gives periods 0 and 1 the same times. For k = 0
// the starts are 7:00 and 8:00, which resolveTakesThisWeeksSheet reads back as 7 * 3600 seconds in
// summer and 8 * 3600 in winter.
timetable::ScheduleTexts schedule() {
    timetable::ScheduleTexts s;
    for (int k = 0; k < kPeriods; ++k) {
        s[k] = {QString::number(7 + k / 2), QStringLiteral("0"),        QString::number(7 + k / 2),
                QStringLiteral("40"),       QString::number(8 + k / 2), QStringLiteral("0"),
                QString::number(8 + k / 2), QStringLiteral("40")};
    }
    return s;
}

// Only the switch is set. Every test built on this relies on the range Calendar starts with, so
// its boundaries fall on 10月1日 and 5月1日, the dates the manual-season and resolve tests expect.
Calendar byDate() {
    Calendar cal;
    cal.season.byDate = true;  // default range: 5月1日 to 9月30日
    return cal;
}

}  // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without it. QTest runs
// that slot once per row.
class SchoolCalendarTest : public QObject {
    Q_OBJECT

private slots:
    void seasonByDate_data();
    void seasonByDate();
    void manualSeasonLastsToTheNextBoundary_data();
    void manualSeasonLastsToTheNextBoundary();
    void dateRuleOffKeepsTheStoredSeason();
    void weekOfRotation_data();
    void weekOfRotation();
    void resolveTakesThisWeeksSheet();
    void eachSwapKindOnlyOnItsDate_data();
    void eachSwapKindOnlyOnItsDate();
    void swapsOfOneDateApplyTogether();
    void holidaysAndSchoolDays();
    void tablesKeepEntriesAndIds();
    void unreadableTableIsNamedNotTakenForEmpty();
    void settingsRoundTrip();
    void listsShowTodayOnSorted();
    void problemsOfBadEntries();
    void calendarTablesAreInTheBackupSet();
};

// The rows probe the edges of the rule. Both ends of the range are summer days, and the day after
// the end is winter. A range from 11月1日 to 3月31日 wraps over the new year. An end of 2月29日 makes
// 2月28日 the last summer day in a year without that date, so 2027-03-01 is already winter.
void SchoolCalendarTest::seasonByDate_data() {
    QTest::addColumn<int>("fromM");
    QTest::addColumn<int>("fromD");
    QTest::addColumn<int>("toM");
    QTest::addColumn<int>("toD");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<Season>("season");

    QTest::newRow("day before summer") << 5 << 1 << 9 << 30 << date(2026, 4, 30) << Season::Winter;
    QTest::newRow("first summer day") << 5 << 1 << 9 << 30 << date(2026, 5, 1) << Season::Summer;
    QTest::newRow("last summer day") << 5 << 1 << 9 << 30 << date(2026, 9, 30) << Season::Summer;
    QTest::newRow("first winter day") << 5 << 1 << 9 << 30 << date(2026, 10, 1) << Season::Winter;
    QTest::newRow("new year") << 5 << 1 << 9 << 30 << date(2027, 1, 1) << Season::Winter;
    QTest::newRow("range over the year end, inside")
        << 11 << 1 << 3 << 31 << date(2026, 12, 31) << Season::Summer;
    QTest::newRow("range over the year end, its end")
        << 11 << 1 << 3 << 31 << date(2027, 3, 31) << Season::Summer;
    QTest::newRow("range over the year end, outside")
        << 11 << 1 << 3 << 31 << date(2027, 4, 1) << Season::Winter;
    QTest::newRow("ends 2月29日, other year: 2月28日 is its end")
        << 1 << 15 << 2 << 29 << date(2027, 2, 28) << Season::Summer;
    QTest::newRow("ends 2月29日, other year: 3月1日 is out")
        << 1 << 15 << 2 << 29 << date(2027, 3, 1) << Season::Winter;
    QTest::newRow("ends 2月29日, leap year")
        << 1 << 15 << 2 << 29 << date(2028, 2, 29) << Season::Summer;
}

void SchoolCalendarTest::seasonByDate() {
    QFETCH(int, fromM);
    QFETCH(int, fromD);
    QFETCH(int, toM);
    QFETCH(int, toD);
    QFETCH(QDate, day);
    QFETCH(Season, season);
    // Only the range is set per row; byDate is already on from the helper.
    Calendar cal = byDate();
    cal.season.summerFromMonth = fromM;
    cal.season.summerFromDay = fromD;
    cal.season.summerToMonth = toM;
    cal.season.summerToDay = toD;
    // The stored season never decides while the date rule is on.
    QCOMPARE(cal.seasonOn(day, Season::Summer), season);
    QCOMPARE(cal.seasonOn(day, Season::Winter), season);
}

// `until` is the first day on which the date rule decides again, that is, the next boundary after
// `pressed`. Pressing on a boundary itself does not count that day: 10月1日 is a boundary, so the
// next one is 5月1日 of the following year.
void SchoolCalendarTest::manualSeasonLastsToTheNextBoundary_data() {
    QTest::addColumn<QDate>("pressed");
    QTest::addColumn<Season>("manual");
    QTest::addColumn<QDate>("until");

    // Chosen by hand on a summer day: holds through 9月30日, the date rule takes over on 10月1日.
    QTest::newRow("summer kept in summer")
        << date(2026, 8, 1) << Season::Summer << date(2026, 10, 1);
    QTest::newRow("winter in summer") << date(2026, 9, 15) << Season::Winter << date(2026, 10, 1);
    QTest::newRow("winter kept in winter, over the year end")
        << date(2026, 11, 20) << Season::Winter << date(2027, 5, 1);
    QTest::newRow("summer in winter") << date(2027, 4, 20) << Season::Summer << date(2027, 5, 1);
    QTest::newRow("pressed on the boundary itself")
        << date(2026, 10, 1) << Season::Summer << date(2027, 5, 1);
}

void SchoolCalendarTest::manualSeasonLastsToTheNextBoundary() {
    QFETCH(QDate, pressed);
    QFETCH(Season, manual);
    QFETCH(QDate, until);
    Calendar cal = byDate();
    // nextBoundary depends only on the rule and the date, so it is checked before any manual
    // choice is stored.
    QCOMPARE(nextBoundary(cal.season, pressed), until);
    cal.season.manual = manual;
    cal.season.manualUntil = until;
    // manualUntil is exclusive. The hand choice covers every day up to the day before `until`, and
    // on `until` itself manualSeasonHolds is already false.
    const QDate last = until.addDays(-1);
    QCOMPARE(cal.seasonOn(pressed, Season::Summer), manual);
    QCOMPARE(cal.seasonOn(last, Season::Summer), manual);
    QVERIFY(cal.manualSeasonHolds(last));
    QVERIFY(!cal.manualSeasonHolds(until));
    // On `until` the stored season passed in is the manual one. The result still equals the date
    // rule, so an expired choice neither lingers nor falls back to the stored season.
    QCOMPARE(cal.seasonOn(until, manual), calendar::seasonByDate(cal.season, until));
    // While the choice holds, the text names `until`, the first day after it. For the row pressed
    // on 8月1日 that is "至10月1日". Once it has lapsed, the text names the date rule instead.
    QCOMPARE(seasonText(cal, last, Season::Summer),
             timetable::seasonSetting(manual) +
                 QStringLiteral("作息（手动，至%1月%2日）").arg(until.month()).arg(until.day()));
    QCOMPARE(seasonText(cal, until, Season::Summer),
             timetable::seasonSetting(calendar::seasonByDate(cal.season, until)) +
                 QStringLiteral("作息（按日期）"));
}

// With byDate off, seasonOn returns whatever season it is handed, on any date.
void SchoolCalendarTest::dateRuleOffKeepsTheStoredSeason() {
    Calendar cal;  // as a teacher who never opened the settings has it
    QCOMPARE(cal.seasonOn(date(2026, 7, 1), Season::Winter), Season::Winter);
    QCOMPARE(cal.seasonOn(date(2026, 12, 1), Season::Summer), Season::Summer);
    // A hand choice stored while the date rule is off changes nothing: the stored Winter still
    // wins, and the text carries no suffix.
    cal.season.manual = Season::Summer;
    cal.season.manualUntil = date(2027, 5, 1);
    QCOMPARE(cal.seasonOn(date(2026, 12, 1), Season::Winter), Season::Winter);
    QCOMPARE(seasonText(cal, date(2026, 12, 1), Season::Winter), QStringLiteral("冬季作息"));
}

// Weeks are whole Monday-to-Sunday weeks, counted from the week that holds the start date. Days
// before the start count backwards around the rotation. With two weeks starting Monday 12月28日, the
// previous Sunday is one week back (week 2) and 12月14日 is two weeks back (week 1 again). A
// one-week rotation, or no start date, always gives week 1.
void SchoolCalendarTest::weekOfRotation_data() {
    QTest::addColumn<int>("weeks");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("week");

    const QDate monday = date(2026, 12, 28);  // the week over the year end
    QTest::newRow("2: start day") << 2 << monday << monday << 1;
    QTest::newRow("2: Sunday after, next year") << 2 << monday << date(2027, 1, 3) << 1;
    QTest::newRow("2: next Monday") << 2 << monday << date(2027, 1, 4) << 2;
    QTest::newRow("2: the Monday after") << 2 << monday << date(2027, 1, 11) << 1;
    QTest::newRow("2: the week before the start") << 2 << monday << date(2026, 12, 27) << 2;
    QTest::newRow("2: two weeks before") << 2 << monday << date(2026, 12, 14) << 1;
    // Week 1 is the whole week holding its start date, whatever weekday that is.
    const QDate thursday = date(2026, 12, 31);
    QTest::newRow("4: Monday of the start week") << 4 << thursday << date(2026, 12, 28) << 1;
    QTest::newRow("4: new year's day") << 4 << thursday << date(2027, 1, 1) << 1;
    QTest::newRow("4: second week") << 4 << thursday << date(2027, 1, 4) << 2;
    // Week 1 runs from 12月28日 to 1月3日. 1月24日 is the Sunday of the fourth week (1月18日–24日), and
    // 1月25日 starts week 1 again.
    QTest::newRow("4: fourth week's Sunday") << 4 << thursday << date(2027, 1, 24) << 4;
    QTest::newRow("4: round again") << 4 << thursday << date(2027, 1, 25) << 1;
    QTest::newRow("4: a week before") << 4 << thursday << date(2026, 12, 27) << 4;
    // 2027-12-30 lies in the week starting 2027-12-27, which is 52 whole weeks after the start
    // week. 52 mod 3 = 1, so the second week.
    QTest::newRow("3: 52 weeks on") << 3 << thursday << date(2027, 12, 30) << 2;
    QTest::newRow("1 week") << 1 << thursday << date(2027, 3, 3) << 1;
    QTest::newRow("no start date") << 2 << QDate() << date(2027, 3, 3) << 1;
}

void SchoolCalendarTest::weekOfRotation() {
    QFETCH(int, weeks);
    QFETCH(QDate, start);
    QFETCH(QDate, day);
    QFETCH(int, week);
    Calendar cal;
    // The braces fill the number of weeks, then the week-1 start date, the order settingsRoundTrip
    // reads back as weeks and week1Start.
    cal.rotation = {weeks, start};
    QCOMPARE(cal.weekOf(day), week);
}

void SchoolCalendarTest::resolveTakesThisWeeksSheet() {
    Calendar cal = byDate();
    // The rotation starts on Monday 9月7日, so 9月8日 falls in week 1.
    cal.rotation = {2, date(2026, 9, 7)};
    const QList<timetable::LessonTexts> two{sheet(1), sheet(2)};
    // Winter is passed as the stored season, but with the date rule on, 9月8日 resolves to summer.
    // The summer start of period 1 is 7:00. lessonsOfWeekday reports 2 because the sheet column
    // used is Tuesday's own.
    const Day d1 = resolve(cal, two, schedule(), Season::Winter, date(2026, 9, 8));  // Tuesday
    QCOMPARE(d1.week, 1);
    QCOMPARE(d1.weeks, 2);
    QCOMPARE(d1.lessons[2], QStringLiteral("1周2节3"));
    QCOMPARE(d1.season, Season::Summer);
    QCOMPARE(d1.bounds[0].start, 7 * 3600);
    QVERIFY(d1.hasLessons);
    QCOMPARE(d1.lessonsOfWeekday, 2);
    for (int k = 0; k < kPeriods; ++k) QVERIFY(!d1.swapped[k]);

    // 10月12日 is 35 days, five whole weeks, after 9月7日. Five mod two is one, so 10月13日 is week 2
    // and takes the second sheet. October is outside the summer range, so period 1 starts at 8:00.
    const Day d2 = resolve(cal, two, schedule(), Season::Winter, date(2026, 10, 13));
    QCOMPARE(d2.week, 2);
    QCOMPARE(d2.lessons[0], QStringLiteral("2周2节1"));
    QCOMPARE(d2.season, Season::Winter);
    QCOMPARE(d2.bounds[0].start, 8 * 3600);

    // One sheet in a two-week rotation: the one sheet runs every week.
    const Day one = resolve(cal, {sheet(1)}, schedule(), Season::Winter, date(2026, 9, 15));
    QCOMPARE(one.week, 2);
    QCOMPARE(one.lessons[0], QStringLiteral("1周2节1"));
    // A Saturday of the template: no lessons, not a holiday.
    const Day sat = resolve(cal, two, schedule(), Season::Winter, date(2026, 9, 12));
    QVERIFY(!sat.hasLessons);
    QVERIFY(sat.holiday.isEmpty());
    QVERIFY(!cal.isSchoolDay(sat.date));
}

void SchoolCalendarTest::eachSwapKindOnlyOnItsDate_data() {
    // Swap fields go in the order id, date, kind, weekday, period A, period B, text, as
    // tablesKeepEntriesAndIds reads them back.
    QTest::addColumn<Swap>("swap");
    QTest::addColumn<QStringList>("changed");  // "period=text" for each swapped cell
    QTest::addColumn<bool>("hasLessons");

    const QDate sunday = date(2026, 12, 20), wednesday = date(2026, 12, 16);
    // On a Sunday every period takes Friday's column. The list names only periods 1 and 17,
    // because the test computes the expected Friday text for every period itself.
    QTest::newRow("调休: Sunday takes Friday")
        << Swap{1, sunday, SwapKind::TakeWeekday, 5, 0, 0, {}}
        << QStringList{QStringLiteral("1=1周5节1"), QStringLiteral("17=1周5节17")} << true;
    // Exchange on a Wednesday: period 2 shows period 8's lesson and the reverse, so period 2 reads
    // "1周3节8".
    QTest::newRow("对调 two periods")
        << Swap{2, wednesday, SwapKind::ExchangePeriods, 0, 2, 8, {}}
        << QStringList{QStringLiteral("2=1周3节8"), QStringLiteral("8=1周3节2")} << true;
    QTest::newRow("替换 one lesson")
        << Swap{3, wednesday, SwapKind::ReplaceLesson, 0, 4, 0, QStringLiteral("班会")}
        << QStringList{QStringLiteral("4=班会")} << true;
    // NoLessons carries the day's name in its text. The test expects that name as the day's
    // holiday and no lessons at all.
    QTest::newRow("停课") << Swap{4, wednesday, SwapKind::NoLessons,     0,
                                  0, 0,         QStringLiteral("运动会")}
                          << QStringList{} << false;
}

void SchoolCalendarTest::eachSwapKindOnlyOnItsDate() {
    QFETCH(Swap, swap);
    QFETCH(QStringList, changed);
    QFETCH(bool, hasLessons);
    Calendar cal;
    cal.swaps = {swap};
    const QList<timetable::LessonTexts> one{sheet(1)};
    const Day on = resolve(cal, one, schedule(), Season::Summer, swap.date);
    QCOMPARE(on.hasLessons, hasLessons);
    QCOMPARE(cal.isSchoolDay(swap.date), hasLessons);
    // A no-lessons swap makes the date a holiday under the swap's name, and every period comes out
    // empty.
    if (swap.kind == SwapKind::NoLessons) {
        QCOMPARE(on.holiday, QStringLiteral("运动会"));
        QVERIFY(cal.isHoliday(swap.date));
        for (const QString& l : on.lessons) QVERIFY(l.isEmpty());
    }
    // The weekday of the swap's date picks the sheet column the day would run without any swap.
    // Each swapped period's original must equal that column.
    const int own = swap.date.dayOfWeek();
    for (int k = 1; k <= kPeriods; ++k) {
        const QString base = sheet(1)[k - 1][own - 1];
        QString expected;
        // An entry "k=text" gives period k its expected text. A period with no entry keeps the
        // empty string, meaning it must stay unchanged and unmarked.
        for (const QString& c : changed)
            if (c.section(u'=', 0, 0).toInt() == k) expected = c.section(u'=', 1);
        // For TakeWeekday the expected text of every period is Friday's column (index 4),
        // replacing the sample list. Sunday's own column is empty, so every original is empty too.
        if (swap.kind == SwapKind::TakeWeekday) expected = sheet(1)[k - 1][4];
        if (swap.kind == SwapKind::NoLessons) continue;
        if (expected.isEmpty()) {
            QVERIFY2(!on.swapped[k - 1], qPrintable(QString::number(k)));
            QCOMPARE(on.lessons[k - 1], base);
        } else {
            QCOMPARE(on.lessons[k - 1], expected);
            QVERIFY(on.swapped[k - 1]);
            QCOMPARE(on.original[k - 1], base);
        }
    }
    // After a 调休, lessonsOfWeekday names the weekday whose lessons run, not the calendar weekday.
    if (swap.kind == SwapKind::TakeWeekday) QCOMPARE(on.lessonsOfWeekday, 5);

    // The day before and the day after run their own lessons, unmarked.
    for (const QDate& other : {swap.date.addDays(-1), swap.date.addDays(1), swap.date.addDays(7)}) {
        const Day d = resolve(cal, one, schedule(), Season::Summer, other);
        QVERIFY(d.holiday.isEmpty());
        // The neighbours of Sunday 12月20日 include a Saturday and a Sunday. Those run their own
        // empty columns, and lessonsOfWeekday still reports their own weekday.
        QCOMPARE(d.lessonsOfWeekday, other.dayOfWeek());
        for (int k = 0; k < kPeriods; ++k) {
            QVERIFY(!d.swapped[k]);
            QCOMPARE(d.lessons[k], sheet(1)[k][other.dayOfWeek() - 1]);
        }
    }
}

void SchoolCalendarTest::swapsOfOneDateApplyTogether() {
    // Entered in any order, the 调休 comes first and the changes of single periods act on it.
    Calendar cal;
    const QDate saturday = date(2026, 12, 19);
    // The replacement is entered before the 调休 on the same Saturday, and a third entry sits on the
    // Sunday after. The Saturday must take Monday's lessons with period 1 replaced, whatever the
    // entry order.
    cal.swaps = {{7, saturday, SwapKind::ReplaceLesson, 0, 1, 0, QStringLiteral("考试")},
                 {8, saturday, SwapKind::TakeWeekday, 1, 0, 0, {}},
                 {9, saturday.addDays(1), SwapKind::ReplaceLesson, 0, 1, 0, QStringLiteral("x")}};
    const Day d = resolve(cal, {sheet(1)}, schedule(), Season::Summer, saturday);
    // Period 1 is the replacement, laid over Monday's lesson. Period 2 is Monday's own lesson,
    // brought in by the 调休.
    QCOMPARE(d.lessons[0], QStringLiteral("考试"));
    QCOMPARE(d.lessons[1], QStringLiteral("1周1节2"));
    // Both periods are marked: one by the replacement, the other because Monday's lesson differs
    // from the Saturday's empty cell.
    QVERIFY(d.swapped[0] && d.swapped[1]);
    QCOMPARE(d.original[1], QString());  // a Saturday had nothing there
    QVERIFY(cal.isSchoolDay(saturday));
    // A replacement on a Sunday without 调休 still shows, but the Sunday is no school day for the
    // rota: only weekdays and 调休 days count.
    QVERIFY(!cal.isSchoolDay(saturday.addDays(1)));
}

void SchoolCalendarTest::holidaysAndSchoolDays() {
    Calendar cal;
    // Holiday ranges are from, to, name, id. Both ends are inclusive, so 10月1日 and 10月7日 are
    // holidays and 10月8日 is not. The new year's entry has an empty name.
    cal.holidays = {{date(2026, 10, 1), date(2026, 10, 7), QStringLiteral("国庆"), 1},
                    {date(2027, 1, 1), date(2027, 1, 1), QString(), 2}};
    // 调休 for the holiday: the Saturday after runs Wednesday's lessons.
    cal.swaps = {{1, date(2026, 10, 10), SwapKind::TakeWeekday, 3, 0, 0, {}}};
    QVERIFY(!cal.isHoliday(date(2026, 9, 30)));
    QVERIFY(cal.isSchoolDay(date(2026, 9, 30)));
    QVERIFY(cal.isHoliday(date(2026, 10, 1)));
    QVERIFY(cal.isHoliday(date(2026, 10, 7)));
    QVERIFY(!cal.isSchoolDay(date(2026, 10, 5)));  // a Monday inside
    QVERIFY(!cal.isHoliday(date(2026, 10, 8)));
    QCOMPARE(cal.holidayName(date(2026, 10, 3)), QStringLiteral("国庆"));
    // A holiday with no name is shown as "放假".
    QCOMPARE(cal.holidayName(date(2027, 1, 1)), QStringLiteral("放假"));
    // The 调休 makes Saturday 10月10日 a school day. The Sunday after stays a day without school.
    QVERIFY(cal.isSchoolDay(date(2026, 10, 10)));
    QVERIFY(!cal.isSchoolDay(date(2026, 10, 11)));

    // A date inside the range resolves with no lessons and the holiday's name.
    const Day d = resolve(cal, {sheet(1)}, schedule(), Season::Summer, date(2026, 10, 2));
    QVERIFY(!d.hasLessons);
    QCOMPARE(d.holiday, QStringLiteral("国庆"));
    QVERIFY(d.bounds[0].timed);  // the times stay known for whoever shows them
}

void SchoolCalendarTest::tablesKeepEntriesAndIds() {
    TempWorkspace tmp;
    Workspace ws(tmp.programDir());
    // A workspace with no calendar tables loads as empty, with nothing listed as unreadable. A
    // missing table is not an error.
    Calendar empty = Calendar::load(ws);  // no tables yet: nothing, nothing unreadable
    QVERIFY(empty.holidays.isEmpty() && empty.swaps.isEmpty() && empty.unreadable.isEmpty());

    QString error;
    // The id passed in is 0. addSwap returns the id it assigns, starting at 1, and that id is the
    // handle removeSwap takes.
    const Swap a{0, date(2026, 12, 20), SwapKind::TakeWeekday, 5, 0, 0, {}};
    const Swap b{0, date(2026, 12, 16), SwapKind::ReplaceLesson, 0, 4, 0, QStringLiteral("班会")};
    const Swap c{0, date(2026, 12, 17), SwapKind::ExchangePeriods, 0, 2, 3, {}};
    QCOMPARE(addSwap(ws.swapTable(), a, &error), 1);
    QCOMPARE(addSwap(ws.swapTable(), b, &error), 2);
    QCOMPARE(addSwap(ws.swapTable(), c, &error), 3);
    QVERIFY(removeSwap(ws.swapTable(), 2, &error));
    // 编号 never comes back to a removed entry while a higher one stays.
    QCOMPARE(addSwap(ws.swapTable(), b, &error), 4);
    // Removing an id that is no longer in the table returns false and fills the error text.
    QVERIFY(!removeSwap(ws.swapTable(), 2, &error));
    QVERIFY(!error.isEmpty());
    // The holiday is given only from, to and name. addHoliday assigns id 1 in its own table,
    // separate from the swap ids.
    QCOMPARE(addHoliday(ws.holidayTable(),
                        {date(2026, 10, 1), date(2026, 10, 7), QStringLiteral("国庆")}, &error),
             1);

    // The three remaining swaps come back in id order, not date order: id 1 on 12月20日, id 3 on
    // 12月17日, id 4 on 12月16日. Index 1 is therefore the exchange, with period B 3.
    const Calendar cal = Calendar::load(ws);
    QCOMPARE(cal.swaps.size(), 3);
    QCOMPARE(cal.swaps[0].id, 1);
    QCOMPARE(cal.swaps[0].kind, SwapKind::TakeWeekday);
    QCOMPARE(cal.swaps[0].weekday, 5);
    QCOMPARE(cal.swaps[0].date, a.date);
    QCOMPARE(cal.swaps[2].id, 4);
    QCOMPARE(cal.swaps[2].text, QStringLiteral("班会"));
    QCOMPARE(cal.swaps[2].periodA, 4);
    QCOMPARE(cal.swaps[1].periodB, 3);
    QCOMPARE(cal.holidays.size(), 1);
    QCOMPARE(cal.holidays[0].to, date(2026, 10, 7));
    QCOMPARE(cal.holidays[0].name, QStringLiteral("国庆"));
    QVERIFY(removeHoliday(ws.holidayTable(), 1, &error));
    QVERIFY(Calendar::load(ws).holidays.isEmpty());
}

void SchoolCalendarTest::unreadableTableIsNamedNotTakenForEmpty() {
    TempWorkspace tmp;
    Workspace ws(tmp.programDir());
    QString error;
    QVERIFY(
        addSwap(ws.swapTable(), {0, date(2026, 12, 20), SwapKind::NoLessons, 0, 0, 0, {}}, &error));
    QFile f(ws.swapTable());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a table");
    f.close();
    const Calendar cal = Calendar::load(ws);
    // A table that cannot be read is reported by its path in unreadable instead of loading as an
    // empty list. That is what lets callers tell damage from "no entries".
    QCOMPARE(cal.unreadable, QStringList{ws.swapTable()});
    // And nothing is written on top of it.
    QCOMPARE(
        addSwap(ws.swapTable(), {0, date(2026, 12, 21), SwapKind::NoLessons, 0, 0, 0, {}}, &error),
        0);
    QVERIFY(!error.isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not a table"));
}

void SchoolCalendarTest::settingsRoundTrip() {
    TempWorkspace tmp;
    Workspace ws(tmp.programDir());
    // Nothing stored: the date rule is off, one week.
    SeasonRule none = readSeasonRule(ws.configFile());
    QVERIFY(!none.byDate);
    QCOMPARE(none.summerFromMonth, 5);
    QCOMPARE(none.summerToDay, 30);
    QCOMPARE(readRotation(ws.configFile()).weeks, 1);

    SeasonRule rule;
    rule.byDate = true;
    rule.summerFromMonth = 4;
    rule.summerFromDay = 15;
    rule.summerToMonth = 10;
    rule.summerToDay = 7;
    rule.manual = Season::Winter;
    rule.manualUntil = date(2026, 10, 8);
    // Season rule and rotation are written to the same config file. Calendar::load reads both back
    // along with the tables, including the hand choice and its end date.
    QVERIFY(writeSeasonRule(ws.configFile(), rule));
    QVERIFY(writeRotation(ws.configFile(), {3, date(2026, 9, 1)}));
    const Calendar cal = Calendar::load(ws);
    QVERIFY(cal.season.byDate);
    QCOMPARE(cal.season.summerFromMonth, 4);
    QCOMPARE(cal.season.summerFromDay, 15);
    QCOMPARE(cal.season.summerToMonth, 10);
    QCOMPARE(cal.season.summerToDay, 7);
    QCOMPARE(cal.season.manual, std::optional<Season>(Season::Winter));
    QCOMPARE(cal.season.manualUntil, date(2026, 10, 8));
    QCOMPARE(cal.rotation.weeks, 3);
    QCOMPARE(cal.rotation.week1Start, date(2026, 9, 1));

    // The hand choice gone leaves no keys behind; nonsense in the file reads as the defaults.
    rule.manual.reset();
    QVERIFY(writeSeasonRule(ws.configFile(), rule));
    QVERIFY(profile::read(ws.configFile(), kSection, kManualUntilKey).isEmpty());
    QVERIFY(!readSeasonRule(ws.configFile()).manual);
    // "2-30" is not a real date, so the start of the range falls back to the default month 5. A
    // weeks value of 9 is not accepted either and reads as one week.
    profile::write(ws.configFile(), kSection, kSummerFromKey, QStringLiteral("2-30"));
    profile::write(ws.configFile(), kSection, kWeeksKey, QStringLiteral("9"));
    QCOMPARE(readSeasonRule(ws.configFile()).summerFromMonth, 5);
    QCOMPARE(readRotation(ws.configFile()).weeks, 1);
}

void SchoolCalendarTest::listsShowTodayOnSorted() {
    const QDate today = date(2026, 12, 15);
    const QList<Swap> swaps{{1, date(2026, 12, 20), SwapKind::NoLessons, 0, 0, 0, {}},
                            {2, date(2026, 12, 14), SwapKind::NoLessons, 0, 0, 0, {}},
                            {3, today, SwapKind::NoLessons, 0, 0, 0, {}},
                            {4, date(2026, 12, 16), SwapKind::NoLessons, 0, 0, 0, {}}};
    QList<int> ids;
    // upcomingSwaps keeps entries dated today or later, sorted by date. Here that is 3 (12月15日), 4
    // (12月16日), 1 (12月20日); id 2 on 12月14日 is dropped.
    for (const Swap& s : upcomingSwaps(swaps, today)) ids << s.id;
    QCOMPARE(ids, (QList<int>{3, 4, 1}));
    ids.clear();
    for (const Swap& s : upcomingSwaps(swaps, today.addDays(1))) ids << s.id;
    QCOMPARE(ids, (QList<int>{4, 1}));  // the day after, today's entry is gone from the list

    const QList<HolidayRange> holidays{{date(2026, 12, 10), date(2026, 12, 15), {}, 1},
                                       {date(2026, 12, 1), date(2026, 12, 14), {}, 2},
                                       {date(2027, 1, 1), date(2027, 1, 3), {}, 3}};
    ids.clear();
    // A holiday stays listed while its last day is today or later. Range 1 ends on 12月15日 and
    // stays; range 2 ended on 12月14日 and goes. The rest are ordered by their first day.
    for (const HolidayRange& h : upcomingHolidays(holidays, today)) ids << h.id;
    QCOMPARE(ids, (QList<int>{1, 3}));  // a range still running shows until its last day
}

void SchoolCalendarTest::problemsOfBadEntries() {
    const QDate sunday = date(2026, 12, 20);
    // An empty problem text means the entry is acceptable. A Sunday may take Friday (5) but not
    // weekday 7.
    QVERIFY(swapProblem({0, sunday, SwapKind::TakeWeekday, 5, 0, 0, {}}).isEmpty());
    QVERIFY(!swapProblem({0, sunday, SwapKind::TakeWeekday, 7, 0, 0, {}}).isEmpty());
    // An exchange needs two different periods, and period 0 is refused. A replacement whose text
    // is only a space is refused too, as is any swap without a valid date.
    QVERIFY(!swapProblem({0, sunday, SwapKind::ExchangePeriods, 0, 3, 3, {}}).isEmpty());
    QVERIFY(!swapProblem({0, sunday, SwapKind::ExchangePeriods, 0, 0, 3, {}}).isEmpty());
    QVERIFY(
        !swapProblem({0, sunday, SwapKind::ReplaceLesson, 0, 2, 0, QStringLiteral(" ")}).isEmpty());
    QVERIFY(!swapProblem({0, QDate(), SwapKind::NoLessons, 0, 0, 0, {}}).isEmpty());
    // A one-day holiday is fine. A range ending before it starts, or spanning two years, is
    // refused.
    QVERIFY(holidayProblem({sunday, sunday, {}}).isEmpty());
    QVERIFY(!holidayProblem({sunday, sunday.addDays(-1), {}}).isEmpty());
    QVERIFY(!holidayProblem({sunday, sunday.addYears(2), {}}).isEmpty());
    // isValidRange accepts a range inside the year and one wrapping over the new year. It refuses
    // a range covering every day (5月1日 to 4月30日, or 1月1日 to 12月31日) and a start on a date that
    // does not exist, 2月30日.
    QVERIFY(isValidRange(5, 1, 9, 30));
    QVERIFY(isValidRange(11, 1, 3, 31));
    QVERIFY(!isValidRange(5, 1, 4, 30));  // the whole year
    QVERIFY(!isValidRange(1, 1, 12, 31));
    QVERIFY(!isValidRange(2, 30, 9, 30));
}

void SchoolCalendarTest::calendarTablesAreInTheBackupSet() {
    TempWorkspace tmp;
    Workspace ws(tmp.programDir());
    QString error;
    QVERIFY(addHoliday(ws.holidayTable(), {date(2026, 10, 1), date(2026, 10, 7), {}}, &error));
    QVERIFY(
        addSwap(ws.swapTable(), {0, date(2026, 12, 20), SwapKind::NoLessons, 0, 0, 0, {}}, &error));
    QStringList paths;
    // backup::collect lists items by paths relative to the workspace. Both calendar tables must be
    // among them once they exist, must count as table files, and must get a display text other
    // than the bare path.
    for (const backup::Item& item : backup::collect(ws)) paths << item.path;
    for (const QString& p :
         {QStringLiteral("个人资源/课表/节假日.edb"), QStringLiteral("个人资源/课表/调课.edb")}) {
        QVERIFY2(paths.contains(p), qPrintable(p));
        QVERIFY(backup::isTablePath(p));
        QVERIFY(backup::itemText(p) != p);
    }
}

// The calendar rules need no widgets, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(SchoolCalendarTest)
#include "tst_school_calendar.moc"
