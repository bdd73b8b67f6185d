// What the printed summaries count: leave time per student and per week (a leave across a month
// end, a student back early), the overtime sheet of a month, the bars of a chart.
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "classes/LeaveRules.h"
#include "classes/LeaveSummary.h"
#include "classes/RosterPrint.h"
#include "report/ChartGeometry.h"
#include "resident/OvertimeRules.h"
#include "resident/OvertimeSheet.h"
#include "resident/TimetablePrint.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"

namespace {

// Builds one student's leave in whole hours (minutes 0) with the office contact set. It takes the
// first record that leave::records makes of it and overwrites that record's Returned field. The
// default leave::kAway leaves the student still away, so the planned end bounds the time.
Record leaveRecord(const QString& name, const QString& reason, const QDate& startDay, int startHour,
                   const QDate& endDay, int endHour, const QString& returned = leave::kAway) {
    leave::Entry e;
    e.students = {name};
    e.reason = reason;
    e.startDate = startDay;
    e.startHour = QString::number(startHour);
    e.startMinute = QStringLiteral("0");
    e.endDate = endDay;
    e.endHour = QString::number(endHour);
    e.endMinute = QStringLiteral("0");
    e.contacts.office = true;
    Record r = leave::records(e, 0).first();
    r[leave::Returned] = returned;
    return r;
}

// Ticks the first periods of the overtime::kPeriodCount periods. That count is what the month
// sheet and the semester chart add up, e.g. 2 + 1 = 3 for May 2024 below.
Record overtimeEntry(const QDate& day, int periods) {
    std::array<bool, overtime::kPeriodCount> ticked{};
    for (int i = 0; i < periods; ++i) ticked[i] = true;
    return overtime::make(day, QStringLiteral("课后服务"), ticked, QStringLiteral("全体学生"),
                          QString());
}

}  // namespace

class ReportCore : public QObject {
    Q_OBJECT
private slots:
    void leaveTotals_data();
    void leaveTotals();
    void leaveSummaryPerStudent();
    void leaveWeeks();
    void overtimeMonthWithDeletedEntries();
    void overtimeSemesterChart();
    void chartScale_data();
    void chartScale();
    void chartBarHeights();
    void rosterColumns();
    void timetableLeavesOutEmptyPeriodsAndWeekend();
};

// Minutes away inside the range of one record; a leave is counted only inside the range.
void ReportCore::leaveTotals_data() {
    QTest::addColumn<Record>("record");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<qint64>("minutes");
    // times is the expected size of both the records and the students lists, since each row holds
    // one record of one student.
    QTest::addColumn<int>("times");
    const QDate mar30(2024, 3, 30), apr2(2024, 4, 2);
    const Record acrossMonthEnd =
        leaveRecord(QStringLiteral("张三"), QStringLiteral("发烧"), mar30, 8, apr2, 8);
    // 3月30日8时 to 4月1日0时 in March, the rest in April.
    QTest::newRow("across month end, March")
        << acrossMonthEnd << QDate(2024, 3, 1) << QDate(2024, 3, 31) << qint64(40 * 60) << 1;
    // April holds 4月1日0时 to 4月2日8时, 24 + 8 = 32 hours, and both months together give 40 + 32 = 72.
    QTest::newRow("across month end, April")
        << acrossMonthEnd << QDate(2024, 4, 1) << QDate(2024, 4, 30) << qint64(32 * 60) << 1;
    QTest::newRow("across month end, both")
        << acrossMonthEnd << QDate(2024, 3, 1) << QDate(2024, 4, 30) << qint64(72 * 60) << 1;
    // A range the leave does not touch gives no minutes and drops the record entirely, so times is
    // 0.
    QTest::newRow("another month")
        << acrossMonthEnd << QDate(2024, 5, 1) << QDate(2024, 5, 31) << qint64(0) << 0;
    // Back on the 31st at 14:30 instead of 4月2日8时: the time away ends with the return.
    QTest::newRow("returned early")
        << leaveRecord(QStringLiteral("李四"), QStringLiteral("发烧"), mar30, 8, apr2, 8,
                       QStringLiteral("2024年3月31日14时30分"))
        << QDate(2024, 3, 1) << QDate(2024, 4, 30) << qint64(30 * 60 + 30) << 1;
    // 8时 to 9时0分30秒 is an hour and half a minute, counted as 60 minutes.
    QTest::newRow("returned early, seconds")
        << leaveRecord(QStringLiteral("李四"), QStringLiteral("发烧"), mar30, 8, apr2, 8,
                       QStringLiteral("2024年3月30日9时0分30秒"))
        << QDate(2024, 3, 1) << QDate(2024, 4, 30) << qint64(60) << 1;
    // A return noted days after the planned end does not make the leave longer.
    QTest::newRow("returned late")
        << leaveRecord(QStringLiteral("王五"), QStringLiteral("头痛"), mar30, 8, mar30, 12,
                       QStringLiteral("2024年4月3日9时"))
        << QDate(2024, 3, 1) << QDate(2024, 4, 30) << qint64(4 * 60) << 1;
    // A one-day range still gets the full 8时 to 12时, 4 hours, when no return is noted.
    QTest::newRow("still away counts to the planned end")
        << leaveRecord(QStringLiteral("王五"), QStringLiteral("头痛"), mar30, 8, mar30, 12)
        << QDate(2024, 3, 30) << QDate(2024, 3, 30) << qint64(4 * 60) << 1;
    // An end before the start counts no minutes, yet the record and its student are still listed
    // once.
    QTest::newRow("end before start")
        << leaveRecord(QStringLiteral("王五"), QStringLiteral("头痛"), mar30, 12, mar30, 8)
        << QDate(2024, 3, 1) << QDate(2024, 3, 31) << qint64(0) << 1;
}

void ReportCore::leaveTotals() {
    QFETCH(Record, record);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(qint64, minutes);
    QFETCH(int, times);
    const leave::Summary s = leave::summarize({record}, from, to);
    QCOMPARE(s.minutes, minutes);
    QCOMPARE(s.records.size(), times);
    QCOMPARE(s.students.size(), times);
    if (times) QCOMPARE(s.students.first().minutes, minutes);
}

void ReportCore::leaveSummaryPerStudent() {
    const QDate d(2024, 3, 4);
    // 张三 is away 4, 2 and 3 hours, 9 in all, with 头痛 as the reason twice out of three. 李四 is away
    // from 8时 to 8时 the next day, 24 hours.
    const QList<Record> records{
        leaveRecord(QStringLiteral("张三"), QStringLiteral("发烧"), d, 8, d, 12),
        leaveRecord(QStringLiteral("李四"), QStringLiteral("头痛"), d, 8, d.addDays(1), 8),
        leaveRecord(QStringLiteral("张三"), QStringLiteral("头痛"), d.addDays(2), 8, d.addDays(2),
                    10),
        leaveRecord(QStringLiteral("张三"), QStringLiteral("头痛"), d.addDays(3), 8, d.addDays(3),
                    11),
    };
    const leave::Summary s = leave::summarize(records, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(s.students.size(), 2);
    QCOMPARE(s.students.at(0).name, QStringLiteral("张三"));
    QCOMPARE(s.students.at(0).times, 3);
    QCOMPARE(s.students.at(0).minutes, qint64(9 * 60));
    QCOMPARE(s.students.at(0).commonReason, QStringLiteral("头痛"));
    QCOMPARE(s.students.at(1).minutes, qint64(24 * 60));
    // daysText counts 24 hours as a day: 24 hours give 1 and 36 hours give 1.5.
    QCOMPARE(leave::daysText(s.students.at(1).minutes), QStringLiteral("1"));
    QCOMPARE(leave::hoursText(s.students.at(0).minutes), QStringLiteral("9"));
    QCOMPARE(leave::daysText(36 * 60), QStringLiteral("1.5"));

    // The printed summary: the per-student table, the chart, then the records in range.
    const report::Document doc = leave::summaryDocument(
        records, s, QStringLiteral("2024上期"), QStringLiteral("高一(3)班"), QDate(2024, 4, 1));
    QVERIFY(doc.subtitle.contains(QStringLiteral("高一(3)班")));
    QVERIFY(doc.subtitle.contains(QStringLiteral("2024上期")));
    QVERIFY(doc.subtitle.contains(QStringLiteral("2024年4月1日")));
    // Two rows for the two students plus one for each of the four records, all of them inside
    // March.
    QCOMPARE(doc.rowCount(), 2 + 4);
}

void ReportCore::leaveWeeks() {
    // Sunday 10 March 12:00 to Tuesday 12 March 12:00: half a day in the week of 4 March, a day
    // and a half in the week of 11 March.
    const QList<Record> records{leaveRecord(QStringLiteral("张三"), QStringLiteral("发烧"),
                                            QDate(2024, 3, 10), 12, QDate(2024, 3, 12), 12)};
    // The range runs from Wednesday 6 to Wednesday 20 March, and the weeks are labelled by their
    // Mondays, so the first label, 3/4, lies before the range. The week of 18 March has no leave.
    const leave::Summary s = leave::summarize(records, QDate(2024, 3, 6), QDate(2024, 3, 20));
    QCOMPARE(s.weekLabels, (QStringList{"3/4", "3/11", "3/18"}));
    QCOMPARE(s.weekDays, (QList<double>{0.5, 1.5, 0}));
    // A 下期 runs from 1 September to the end of the next February; a 上期 runs from 1 March to 31
    // August of its year.
    QCOMPARE(leave::semesterDays(QStringLiteral("2024下期")),
             std::pair(QDate(2024, 9, 1), QDate(2025, 2, 28)));
    QCOMPARE(leave::semesterDays(QStringLiteral("2024上期")),
             std::pair(QDate(2024, 3, 1), QDate(2024, 8, 31)));
}

void ReportCore::overtimeMonthWithDeletedEntries() {
    TempWorkspace tw;
    const QString path = tw.file(QStringLiteral("加班数据库.edb"));
    QVERIFY(Table::create(path, schemas::overtime()));
    {
        const auto table = Table::open(path);
        QVERIFY(table);
        QVERIFY(table->append(overtimeEntry(QDate(2024, 5, 6), 2)));   // 1: kept
        QVERIFY(table->append(overtimeEntry(QDate(2024, 5, 7), 3)));   // 2: deleted
        QVERIFY(table->append(overtimeEntry(QDate(2024, 4, 30), 4)));  // 3: April
        QVERIFY(table->append(overtimeEntry(QDate(2024, 5, 31), 1)));  // 4: kept
        QVERIFY(table->append(overtimeEntry(QDate(2023, 5, 8), 5)));   // 5: May a year before
        QVERIFY(table->append(overtimeEntry(QDate(2024, 5, 20), 6)));  // 6: deleted
        QVERIFY(table->remove(6));
        QVERIFY(table->remove(2));
    }
    // The table is reopened after the first handle went out of scope, so this read goes through
    // the file again.
    const auto entries = Table::open(path)->readAll();
    QVERIFY(entries);
    const overtime::MonthSheet may = overtime::monthSheet(*entries, 2024, 5);
    // After entries 2 and 6 are removed, entries holds 1, 3, 4 and 5 in that order. May 2024's
    // entries are 1 and 4 at positions 0 and 2, with 2 + 1 = 3 periods; the April and 2023 entries
    // stay out.
    QCOMPARE(may.positions, (QList<int>{0, 2}));
    QCOMPARE(may.periods, 3);
    // Year and month both select: May 2023 has only entry 5, with its 5 periods.
    QCOMPARE(overtime::monthSheet(*entries, 2023, 5).periods, 5);

    const report::Document doc =
        overtime::sheetDocument(*entries, 2024, 5, QString(), QDate(2024, 6, 1));
    const auto& table = std::get<report::Table>(doc.blocks.first());
    QCOMPARE(table.rows.size(), 2);
    // Rows are numbered 1, 2 in the order shown, so entry 4 on 31 May gets the number 2.
    QCOMPARE(table.rows.at(1).first(), QStringLiteral("2"));  // numbered as shown
    QCOMPARE(table.rows.at(1).at(1), QStringLiteral("2024年5月31日"));
    // The table is followed by a heading with the month's total, and then by a signature block.
    QVERIFY(std::get<report::Heading>(doc.blocks.at(1)).text.contains(QStringLiteral("合计 3 节")));
    QVERIFY(std::get_if<report::Signature>(&doc.blocks.at(2)));
}

void ReportCore::overtimeSemesterChart() {
    const QList<Record> entries{
        overtimeEntry(QDate(2024, 9, 2), 2), overtimeEntry(QDate(2024, 9, 3), 3),
        overtimeEntry(QDate(2025, 1, 6), 4), overtimeEntry(QDate(2024, 8, 30), 7)};
    // January 2025 falls in 2024下期, so the chart spans September to February. September adds up to
    // 2 + 3 = 5, while the 30 August entry lies before the semester and counts nowhere.
    const report::BarChart chart = overtime::semesterChart(entries, 2025, 1);
    QCOMPARE(chart.labels, (QStringList{"9月", "10月", "11月", "12月", "1月", "2月"}));
    QCOMPARE(chart.values, (QList<double>{5, 0, 0, 0, 4, 0}));
    QVERIFY(chart.title.startsWith(QStringLiteral("2024下期")));
}

// In each row but the first, top is the smallest whole number of steps at or above largest. For
// example, 7 rounds up to 4 × 2, 37 to 4 × 10, 1234 to 3 × 500 and 0.5 to 3 × 0.2. A largest of 0
// still gets a scale of 0 to 1.
void ReportCore::chartScale_data() {
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("step");
    QTest::newRow("nothing") << 0.0 << 1.0 << 1.0;
    QTest::newRow("7") << 7.0 << 8.0 << 2.0;
    QTest::newRow("10") << 10.0 << 10.0 << 5.0;
    QTest::newRow("half a day") << 0.5 << 0.6 << 0.2;
    QTest::newRow("one") << 1.0 << 1.0 << 1.0;
    QTest::newRow("37") << 37.0 << 40.0 << 10.0;
    QTest::newRow("1234") << 1234.0 << 1500.0 << 500.0;
}

void ReportCore::chartScale() {
    QFETCH(double, largest);
    QFETCH(double, top);
    QFETCH(double, step);
    const report::chart::Scale s = report::chart::niceScale(largest);
    QVERIFY(s.top >= largest);
    QCOMPARE(s.step, step);
    // QCOMPARE on doubles compares fuzzily, so a top computed as 3 × 0.2 still equals 0.6.
    QCOMPARE(s.top, top);
}

void ReportCore::chartBarHeights() {
    // Scale 0..8 over a plot 200 high: a value of 2 is 50 high, 7.5 is 187.5; bars are 60 % of
    // their 25-wide slot and stand on the plot's bottom.
    const QList<double> values{0, 2, 5, 7.5};
    const QRectF plot(10, 20, 100, 200);
    const report::chart::Scale scale = report::chart::niceScale(7.5);
    QCOMPARE(scale.top, 8.0);
    // Four bars over a width of 100 make 25-wide slots. Each bar is 15 wide and starts 5 into its
    // slot, and a value of 5 out of 8 gives a height of 125 out of 200.
    const QList<QRectF> bars = report::chart::barRects(values, plot, scale);
    QCOMPARE(bars.size(), 4);
    const QList<double> heights{0, 50, 125, 187.5};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bars.at(i).height(), heights.at(i));
        QCOMPARE(bars.at(i).bottom(), plot.bottom());
        QCOMPARE(bars.at(i).width(), 15.0);
        QCOMPARE(bars.at(i).left(), 10 + 25.0 * i + 5);
    }
    // A negative value gets a bar of no height rather than one reaching below the plot.
    QCOMPARE(report::chart::barRects({-1}, plot, scale).first().height(), 0.0);
    QCOMPARE(report::chart::valueText(2.0), QStringLiteral("2"));
    // Whole values print without decimals and others with one, so 1.25 shows as 1.3.
    QCOMPARE(report::chart::valueText(1.25), QStringLiteral("1.3"));
}

void ReportCore::rosterColumns() {
    Record r(15);
    r[0] = 7;
    r[1] = QStringLiteral("张三");
    r[2] = QStringLiteral("男");
    r[6] = QStringLiteral("110101200801011234");
    // The record has 15 fields with fields 0, 1, 2 and 6 filled; columns 1 and 6 pick the name and
    // the ID number.
    const report::Document doc = roster::printDocument({r, r}, {1, 6}, QStringLiteral("2024上期"),
                                                       QString(), QDate(2024, 3, 5));
    const auto& table = std::get<report::Table>(doc.blocks.first());
    QCOMPARE(table.headers, (QStringList{"姓名", "身份证号"}));
    // A two-character name is printed with two spaces between its characters, while the ID number
    // stays as stored.
    QCOMPARE(table.rows.at(1), (QStringList{"张  三", "110101200801011234"}));
    QVERIFY(doc.landscapeWhenWide);
    // No column ticked: every column.
    QCOMPARE(
        std::get<report::Table>(roster::printDocument({r}, {}, "2024上期", {}, {}).blocks.first())
            .headers.size(),
        15);
}

void ReportCore::timetableLeavesOutEmptyPeriodsAndWeekend() {
    timetable::LessonTexts lessons{};
    timetable::ScheduleTexts schedule{};
    // lessons is indexed by period and then by day, with Monday at 0. Day d lands in column 2 + d,
    // after the period name and time columns.
    lessons[1][0] = QStringLiteral("语文");               // 第一节, Monday
    lessons[2][4] = QStringLiteral("数学");               // 第二节, Friday
    schedule[0] = {"7", "0", "7", "40", "", "", "", ""};  // 早读 has a time, no lesson
    const timetable::WeekTimetable week = timetable::weekTimetable(
        QStringLiteral("高一"), lessons, schedule, timetable::Season::Summer, QDate(2024, 3, 7));
    QCOMPARE(week.monday, QDate(2024, 3, 4));
    const report::Document doc =
        timetable::printDocument(week, QString(), QStringLiteral("2024上期"), QDate(2024, 3, 7));
    QCOMPARE(doc.orientation, report::Orientation::Landscape);
    const auto& table = std::get<report::Table>(doc.blocks.first());
    QCOMPARE(table.headers.size(), 2 + 5);
    // Only periods with a time or a lesson get a row: 早读 for its time, and 第一节 and 第二节 for their
    // lessons. The other periods are left out.
    QCOMPARE(table.rows.size(), 3);
    QCOMPARE(table.rows.at(0).mid(0, 2), (QStringList{"早读", "7:00-7:40"}));
    QCOMPARE(table.rows.at(1).at(2), QStringLiteral("语文"));
    QCOMPARE(table.rows.at(2).at(6), QStringLiteral("数学"));
    QVERIFY(doc.subtitle.contains(QStringLiteral("本周：3月4日至3月10日")));

    // A lesson on Sunday makes all seven days print, Saturday too although it is empty.
    lessons[5][6] = QStringLiteral("自习");  // Sunday: the weekend is printed
    const auto withSunday = timetable::printDocument(
        timetable::weekTimetable({}, lessons, schedule, timetable::Season::Summer,
                                 QDate(2024, 3, 7)),
        {}, {}, QDate(2024, 3, 7));
    QCOMPARE(std::get<report::Table>(withSunday.blocks.first()).headers.size(), 2 + 7);
}

QTEST_GUILESS_MAIN(ReportCore)
#include "tst_report_core.moc"
