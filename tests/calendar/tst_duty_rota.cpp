// The duty rota's rules without a display: whose turn a date is, counted over the days with
// lessons from the rota's start, the month the export lists, grouping and the rota's table.
#include <QtTest>

#include "calendar/DutyRota.h"
#include "calendar/SchoolCalendar.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"
#include "workspace/Workspace.h"

using namespace duty;

namespace {

// The school year 2024/25 as a calendar gives it: Monday to Friday, holidays, and weekend
// make-up days that take another weekday's lessons.
struct TestCalendar {
    QList<std::pair<QDate, QDate>> holidays{
        {QDate(2024, 9, 16), QDate(2024, 9, 17)},  // 中秋节 (Monday, Tuesday)
        {QDate(2024, 10, 1), QDate(2024, 10, 7)},  // 国庆节
        {QDate(2025, 1, 1), QDate(2025, 1, 1)},    // 元旦 (Wednesday)
        {QDate(2025, 1, 20), QDate(2025, 2, 16)},  // 寒假
    };
    QList<QDate> makeUpDays{QDate(2024, 9, 14), QDate(2024, 9, 29), QDate(2024, 10, 12)};

    bool operator()(const QDate& d) const {
        for (const auto& [from, to] : holidays)
            if (d >= from && d <= to) return false;
        if (makeUpDays.contains(d)) return true;
        return d.dayOfWeek() <= 5;
    }
};

Rota threeGroups(const QDate& start) {
    return {start,
            {{QStringLiteral("甲1"), QStringLiteral("甲2")},
             {QStringLiteral("乙1")},
             {QStringLiteral("丙1"), QStringLiteral("丙2")}}};
}

// The group of every day from `from` to `to` as a program would find it that ran each day and
// moved the turn on by one each school day.
QList<int> dayByDay(const Rota& rota, const QDate& from, const QDate& to,
                    const IsSchoolDay& isSchoolDay) {
    QList<int> groups;
    int turn = 0;
    for (QDate d = rota.start; d <= to; d = d.addDays(1)) {
        const bool school = isSchoolDay(d);
        if (d >= from) groups.append(school ? turn % int(rota.groups.size()) : -1);
        if (school) ++turn;
    }
    return groups;
}

}  // namespace

class DutyRotaTest : public QObject {
    Q_OBJECT

private slots:
    void groupOfDate_data();
    void groupOfDate();
    void monthMatchesEveryDayCountedOne();
    void splitInRosterOrder_data();
    void splitInRosterOrder();
    void ungroupedNamesKeepDuplicates();
    void lines();
    void workspaceCalendarCountsItsHolidaysAndMakeUpDays();
    void tableKeepsGroupsStartAndEmptyGroups();
    void unreadableTableIsNotAnEmptyRota();
};

void DutyRotaTest::groupOfDate_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("group");

    const QDate monday(2024, 9, 2);
    QTest::newRow("the start") << monday << monday << 0;
    QTest::newRow("next day") << monday << QDate(2024, 9, 3) << 1;
    QTest::newRow("third day") << monday << QDate(2024, 9, 4) << 2;
    QTest::newRow("turn comes round") << monday << QDate(2024, 9, 5) << 0;
    QTest::newRow("saturday") << monday << QDate(2024, 9, 7) << -1;
    QTest::newRow("monday after a weekend") << monday << QDate(2024, 9, 9) << 2;
    QTest::newRow("before the start") << monday << QDate(2024, 8, 30) << -1;
    QTest::newRow("start on a sunday") << QDate(2024, 9, 1) << QDate(2024, 9, 2) << 0;
    // Week 2 ends on Friday 13th with group 0 (10 days); Saturday 14th makes up for Monday 16th.
    QTest::newRow("make-up saturday counts") << monday << QDate(2024, 9, 14) << 1;
    QTest::newRow("holiday monday") << monday << QDate(2024, 9, 16) << -1;
    QTest::newRow("after the mid-autumn holiday") << monday << QDate(2024, 9, 18) << 2;
    // Before Sunday 29th: 19 school days (21 weekdays, two holidays, one make-up day).
    QTest::newRow("make-up sunday before national day") << monday << QDate(2024, 9, 29) << 1;
    QTest::newRow("national day") << monday << QDate(2024, 10, 3) << -1;
    QTest::newRow("after national day") << monday << QDate(2024, 10, 8) << 0;
    QTest::newRow("make-up saturday after it") << monday << QDate(2024, 10, 12) << 1;
    // Across the year end: Mon 30th, Tue 31st, (1st holiday), Thu 2nd.
    QTest::newRow("year end, start monday") << QDate(2024, 12, 30) << QDate(2024, 12, 31) << 1;
    QTest::newRow("new year's day") << QDate(2024, 12, 30) << QDate(2025, 1, 1) << -1;
    QTest::newRow("after new year's day") << QDate(2024, 12, 30) << QDate(2025, 1, 2) << 2;
    // 14 school days before the winter break.
    QTest::newRow("after the winter break") << QDate(2024, 12, 30) << QDate(2025, 2, 17) << 2;
}

void DutyRotaTest::groupOfDate() {
    QFETCH(QDate, start);
    QFETCH(QDate, date);
    QFETCH(int, group);
    const TestCalendar calendar;
    QCOMPARE(groupOn(threeGroups(start), date, calendar), group);
}

// The export lists a month counted once; the resident window asks for one date after the computer
// was off for a week. Both give what a program would have found running every day of it.
void DutyRotaTest::monthMatchesEveryDayCountedOne() {
    const TestCalendar calendar;
    const Rota rota = threeGroups(QDate(2024, 9, 2));
    for (const auto& [from, to] : {std::pair{QDate(2024, 9, 1), QDate(2024, 9, 30)},
                                   std::pair{QDate(2024, 10, 1), QDate(2024, 10, 31)},
                                   std::pair{QDate(2024, 12, 1), QDate(2025, 2, 28)}}) {
        const QList<int> expected = dayByDay(rota, std::max(from, rota.start), to, calendar);
        QList<int> month, single;
        for (const DayDuty& day : dutiesBetween(rota, from, to, calendar)) {
            if (day.date < rota.start) {
                QCOMPARE(day.group, -1);
                continue;
            }
            month.append(day.group);
            single.append(groupOn(rota, day.date, calendar));
        }
        QCOMPARE(month, expected);
        QCOMPARE(single, expected);
    }
    // A week without the program: Monday 21 October is what it would have been.
    const QList<int> run = dayByDay(rota, QDate(2024, 10, 21), QDate(2024, 10, 21), calendar);
    QCOMPARE(groupOn(rota, QDate(2024, 10, 21), calendar), run.first());
    // No groups or no start: nobody.
    QCOMPARE(groupOn(Rota{QDate(2024, 9, 2), {}}, QDate(2024, 9, 3), calendar), -1);
    QCOMPARE(groupOn(Rota{QDate(), {{QStringLiteral("甲")}}}, QDate(2024, 9, 3), calendar), -1);
    QCOMPARE(dutiesBetween(rota, QDate(2024, 9, 5), QDate(2024, 9, 4), calendar).size(), 0);
}

void DutyRotaTest::splitInRosterOrder_data() {
    QTest::addColumn<int>("names");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("even") << 9 << 3 << QList<int>{3, 3, 3};
    QTest::newRow("first groups larger") << 11 << 4 << QList<int>{3, 3, 3, 2};
    QTest::newRow("fewer names than groups") << 2 << 3 << QList<int>{1, 1, 0};
    QTest::newRow("one group") << 5 << 1 << QList<int>{5};
    QTest::newRow("no names") << 0 << 2 << QList<int>{0, 0};
    QTest::newRow("no groups") << 5 << 0 << QList<int>{};
}

void DutyRotaTest::splitInRosterOrder() {
    QFETCH(int, names);
    QFETCH(int, groups);
    QFETCH(QList<int>, sizes);
    QStringList roster;
    for (int i = 1; i <= names; ++i) roster << QStringLiteral("学生%1").arg(i);
    const QList<QStringList> split = splitInOrder(roster, groups);
    QList<int> got;
    QStringList joined;
    for (const QStringList& g : split) {
        got << int(g.size());
        joined << g;
    }
    QCOMPARE(got, sizes);
    if (groups > 0) QCOMPARE(joined, roster);  // in roster order, nobody lost
}

void DutyRotaTest::ungroupedNamesKeepDuplicates() {
    const QStringList roster{"张三", "李四", "张三", "王五", "赵六"};
    QCOMPARE(ungrouped(roster, {{"张三"}, {"赵六", "已转学"}}),
             (QStringList{"李四", "张三", "王五"}));
    QCOMPARE(ungrouped(roster, {}), roster);
}

void DutyRotaTest::lines() {
    const TestCalendar calendar;
    const Rota rota = threeGroups(QDate(2024, 9, 2));
    QCOMPARE(todayLine(rota, QDate(2024, 9, 3), calendar), QStringLiteral("今日值日：第2组 乙1"));
    QCOMPARE(todayLine(rota, QDate(2024, 9, 2), calendar),
             QStringLiteral("今日值日：第1组 甲1、甲2"));
    QCOMPARE(todayLine(rota, QDate(2024, 10, 2), calendar), QStringLiteral("今日无值日"));
    QCOMPARE(todayLine(Rota{}, QDate(2024, 9, 3), calendar), QString());
    QCOMPARE(membersText({}), QStringLiteral("（无人）"));
}

// The program's calendar: the holidays and swaps the teacher entered on the timetable page.
void DutyRotaTest::workspaceCalendarCountsItsHolidaysAndMakeUpDays() {
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    const Rota rota = threeGroups(QDate(2024, 9, 2));
    // Weekdays only: Wednesday 18th is the thirteenth school day.
    QCOMPARE(groupOn(rota, QDate(2024, 9, 18), schoolCalendar(ws)), 0);
    QVERIFY(calendar::addHoliday(
        ws.holidayTable(), {QDate(2024, 9, 16), QDate(2024, 9, 17), QStringLiteral("中秋节")}));
    calendar::Swap makeUp;
    makeUp.date = QDate(2024, 9, 14);
    makeUp.kind = calendar::SwapKind::TakeWeekday;
    makeUp.weekday = 1;
    QVERIFY(calendar::addSwap(ws.swapTable(), makeUp));
    calendar::Swap noLessons;
    noLessons.date = QDate(2024, 9, 19);
    noLessons.kind = calendar::SwapKind::NoLessons;
    noLessons.text = QStringLiteral("运动会");
    QVERIFY(calendar::addSwap(ws.swapTable(), noLessons));
    const IsSchoolDay days = schoolCalendar(ws);
    // The index answers as the calendar does, on every day of three years.
    const calendar::Calendar cal = calendar::Calendar::load(ws);
    for (QDate d(2023, 9, 1); d < QDate(2026, 9, 1); d = d.addDays(1))
        QVERIFY2(days(d) == cal.isSchoolDay(d), qPrintable(d.toString(Qt::ISODate)));
    QVERIFY(!days(QDate()));
    QCOMPARE(groupOn(rota, QDate(2024, 9, 14), days), 1);
    QCOMPARE(groupOn(rota, QDate(2024, 9, 16), days), -1);
    QCOMPARE(groupOn(rota, QDate(2024, 9, 18), days), 2);
    QCOMPARE(groupOn(rota, QDate(2024, 9, 19), days), -1);
    QCOMPARE(groupOn(rota, QDate(2024, 9, 20), days), 0);
}

void DutyRotaTest::tableKeepsGroupsStartAndEmptyGroups() {
    TempWorkspace tw;
    const QString path = tw.programDir() + QStringLiteral("/class/2024下期/2024下期值日安排.edb");
    QCOMPARE(load(path), std::optional(Rota{}));  // none yet: an empty rota, no table made
    QVERIFY(!QFileInfo::exists(path));

    Rota rota = threeGroups(QDate(2024, 9, 2));
    rota.groups.insert(1, QStringList{});
    QVERIFY(save(path, rota));
    QCOMPARE(load(path), std::optional(rota));
    QCOMPARE(Table::open(path)->schema(), schemas::dutyRota());

    // A rota without groups keeps its start.
    const Rota started{QDate(2025, 2, 17), {}};
    QVERIFY(save(path, started));
    QCOMPARE(load(path), std::optional(started));
}

void DutyRotaTest::unreadableTableIsNotAnEmptyRota() {
    TempWorkspace tw;
    const QString path = tw.programDir() + QStringLiteral("/值日安排.edb");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a table");
    file.close();
    QVERIFY(!load(path));
}

QTEST_GUILESS_MAIN(DutyRotaTest)
#include "tst_duty_rota.moc"
