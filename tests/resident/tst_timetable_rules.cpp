/*
 * Tests the timetable rules apart from any widget. These cover which period a time falls in, how
 * schedule texts become time texts and bounds, season settings, workbook layout checks, cell
 * styles, timetable names, lock-file detection, and the unlock watch and wait. Most tests are data
 * driven: each row goes through one function and its result is compared. Only the lock and wait
 * tests touch the file system, in temporary folders, and the wait tests run the event loop with a
 * 10 ms poll.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TimetableFixtures.h"
#include "calendar/Schedule.h"
#include "calendar/SchoolCalendar.h"
#include "calendar/WeekSheets.h"
#include "support/HeldOpen.h"
#include "workbook/FileLock.h"
#include "workbook/UnlockWait.h"
#include "workbook/Workbook.h"

using namespace timetable;

// CellStyle is used as a QTest data column, which needs it declared as a metatype.
Q_DECLARE_METATYPE(timetable::CellStyle)

namespace {
// Returns seconds since midnight, the unit the bounds and trackPeriod use: at(7, 40) is 7*3600 +
// 40*60 = 27600.
int at(int h, int m, int s = 0) {
    return h * 3600 + m * 60 + s;
}

// Creates or truncates the file and writes one byte, so it exists and is not empty. A failed open
// fails the current test through QVERIFY.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}
}  // namespace

class TimetableRulesTest : public QObject {
    Q_OBJECT

private slots:
    void periodAtTime_data();
    void periodAtTime();
    void periodsWithoutTimesAreNeverMarked_data();
    void periodsWithoutTimesAreNeverMarked();

    void timeTextAndBounds_data();
    void timeTextAndBounds();
    void scheduleNumber_data();
    void scheduleNumber();
    void seasonSetting_data();
    void seasonSetting();
    void workbookLayouts();
    void periodRowsOutOfPlace_data();
    void periodRowsOutOfPlace();
    void mergedLessonsFillEveryCellTheyCover_data();
    void mergedLessonsFillEveryCellTheyCover();

    void cellStyles_data();
    void cellStyles();

    void timetableNames_data();
    void timetableNames();
    void listedTimetables();

    void lockFiles_data();
    void lockFiles();
    void unlockWatch_data();
    void unlockWatch();
    void waitFollowsLockFileAppearingAndDisappearing();
    void waitEndsWhenTheFileIsGone();
};

void TimetableRulesTest::periodAtTime_data() {
    QTest::addColumn<bool>("winter");
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("waiting");

    // Starts are inclusive and ends exclusive. At 7:40 the first period is over and row 2 waits
    // until 8:00. Before the first start row 1 waits, and after the last end row 17 stays marked
    // as waiting.
    QTest::newRow("midnight, before the first period") << false << 0 << 1 << true;
    QTest::newRow("a second before the first start") << false << at(6, 59, 59) << 1 << true;
    QTest::newRow("at the first start") << false << at(7, 0) << 1 << false;
    QTest::newRow("a second before the first end") << false << at(7, 39, 59) << 1 << false;
    QTest::newRow("at the first end: break before the next") << false << at(7, 40) << 2 << true;
    QTest::newRow("a second before the second start") << false << at(7, 59, 59) << 2 << true;
    QTest::newRow("at the second start") << false << at(8, 0) << 2 << false;
    QTest::newRow("lunch break period") << false << at(12, 30) << 6 << false;
    // When one period ends as the next begins, as at 18:30, the later one runs at once with no
    // waiting gap.
    QTest::newRow("period ending as the next begins") << false << at(18, 30) << 13 << false;
    QTest::newRow("a second before that") << false << at(18, 29, 59) << 12 << false;
    QTest::newRow("in the last period") << false << at(22, 19, 59) << 17 << false;
    QTest::newRow("at the last end") << false << at(22, 20) << 17 << true;
    QTest::newRow("late evening") << false << at(23, 59, 59) << 17 << true;
    // Winter is half an hour later: 7:00 is still before 早读.
    QTest::newRow("winter, summer's first start") << true << at(7, 0) << 1 << true;
    QTest::newRow("winter, at its first start") << true << at(7, 30) << 1 << false;
    QTest::newRow("winter, at its first end") << true << at(8, 10) << 2 << true;
}

void TimetableRulesTest::periodAtTime() {
    QFETCH(bool, winter);
    QFETCH(int, now);
    QFETCH(int, row);
    QFETCH(bool, waiting);
    // Winter uses the schedule's winter columns.
    const PeriodBounds bounds =
        computeBounds(fixtures::scheduleTexts(), winter ? Season::Winter : Season::Summer);
    // The previous state never leaks into a well-ordered day.
    for (PeriodState previous : {PeriodState{0, false}, PeriodState{9, true}}) {
        const PeriodState s = trackPeriod(bounds, now, previous);
        QCOMPARE(s.row, row);
        QCOMPARE(s.waiting, waiting);
    }
}

void TimetableRulesTest::periodsWithoutTimesAreNeverMarked_data() {
    QTest::addColumn<QList<int>>("untimed");  // periods whose four cells are empty
    QTest::addColumn<int>("now");
    QTest::addColumn<PeriodState>("state");
    QList<int> all;
    for (int k = 1; k <= kPeriods; ++k) all << k;
    QTest::newRow("empty schedule, morning") << all << at(7, 0) << PeriodState{};
    QTest::newRow("empty schedule, night") << all << at(23, 59, 59) << PeriodState{};
    // With 晚四 untimed, 晚三 is the last timed period, so late evening waits on row 16 instead of 17.
    QTest::newRow("no 晚四, late evening") << QList<int>{17} << at(23, 0) << PeriodState{16, true};
    QTest::newRow("no 晚四, in 晚三") << QList<int>{17} << at(21, 0) << PeriodState{16, false};
    // An untimed first period is skipped: early morning waits on 第一节, row 2.
    QTest::newRow("no 早读, early morning") << QList<int>{1} << at(6, 0) << PeriodState{2, true};
    // At 13:35, after 午休, the untimed 午读课 (period 7) is skipped and row 8 waits.
    QTest::newRow("no 午读课, after 午休") << QList<int>{7} << at(13, 35) << PeriodState{8, true};
}

void TimetableRulesTest::periodsWithoutTimesAreNeverMarked() {
    QFETCH(QList<int>, untimed);
    QFETCH(int, now);
    QFETCH(PeriodState, state);
    ScheduleTexts schedule = fixtures::scheduleTexts();
    // ScheduleTexts is indexed from 0, so period k's eight texts sit at k - 1, and assigning {}
    // empties all of them.
    for (int k : untimed) schedule[k - 1] = {};
    const PeriodBounds bounds = computeBounds(schedule, Season::Summer);
    for (PeriodState previous : {PeriodState{}, PeriodState{9, true}})
        QCOMPARE(trackPeriod(bounds, now, previous), state);
}

void TimetableRulesTest::timeTextAndBounds_data() {
    QTest::addColumn<QStringList>("cells");  // the eight schedule texts of one period
    QTest::addColumn<bool>("winter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // The eight texts are summer start hour and minute, summer end hour and minute, then the same
    // four for winter: summer gives 7:00-7:40 and winter 7:30-8:10.
    const QStringList typed{"7", "0", "7", "40", "7", "30", "8", "10"};
    QTest::newRow("summer, two-digit minutes")
        << typed << false << "7:00-7:40" << at(7, 0) << at(7, 40);
    QTest::newRow("winter columns") << typed << true << "7:30-8:10" << at(7, 30) << at(8, 10);
    // Minutes are padded to two digits and hours are written as plain numbers, so 22 and 5 become
    // 22:05.
    QTest::newRow("a minute below ten") << QStringList{"22", "5", "22", "40", "", "", "", ""}
                                        << false << "22:05-22:40" << at(22, 5) << at(22, 40);
    // Leading zeros and blanks are dropped: 07 and 05 give 7:05.
    QTest::newRow("leading zeros and blanks as typed")
        << QStringList{"07", "05", "7", " 45", "", "", "", ""} << false << "7:05-7:45" << at(7, 5)
        << at(7, 45);
    QTest::newRow("stored as real numbers") << QStringList{"8.0", "0", "8", "45.0", "", "", "", ""}
                                            << false << "8:00-8:45" << at(8, 0) << at(8, 45);
    QTest::newRow("empty cells") << QStringList(8) << false << "" << 0 << 0;
    // Text that is no number appears in the time text as typed but counts as 0 in the bounds. 七
    // gives a start of 0, and 8 with x gives an end of 8:00.
    QTest::newRow("text that is no number counts as 0")
        << QStringList{"七", "0", "8", "x", "", "", "", ""} << false << "七:00-8:x" << 0
        << at(8, 0);
}

void TimetableRulesTest::timeTextAndBounds() {
    QFETCH(QStringList, cells);
    QFETCH(bool, winter);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    ScheduleTexts schedule;
    // Period 4 is filled, so schedule index 3 and timeText's 1-based period 4 refer to the same
    // texts.
    for (int c = 0; c < 8; ++c) schedule[3][c] = cells[c];
    const Season season = winter ? Season::Winter : Season::Summer;
    QCOMPARE(timeText(schedule, 4, season), text);
    const PeriodBounds bounds = computeBounds(schedule, season);
    QCOMPARE(bounds[3].start, start);
    QCOMPARE(bounds[3].end, end);
}

void TimetableRulesTest::scheduleNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    // scheduleNumber trims blanks and accepts whole reals. It returns 0 for empty text, for words,
    // and for values too large for an int such as 1e300.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("whole") << "17" << 17;
    QTest::newRow("blanks around") << " 8 " << 8;
    QTest::newRow("stored as a real") << "7.0" << 7;
    QTest::newRow("words") << "八点" << 0;
    QTest::newRow("absurd size") << "1e300" << 0;
}

void TimetableRulesTest::scheduleNumber() {
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(timetable::scheduleNumber(text), number);
}

void TimetableRulesTest::seasonSetting_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("summer");
    QTest::newRow("夏季") << "夏季" << true;
    // Empty text counts as summer, and any text other than 夏季, 春季 included, counts as winter.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("冬季") << "冬季" << false;
    QTest::newRow("anything else") << "春季" << false;
}

void TimetableRulesTest::seasonSetting() {
    QFETCH(QString, setting);
    QFETCH(bool, summer);
    const Season s = seasonFromSetting(setting);
    QCOMPARE(s == Season::Summer, summer);
    // Writing a season and reading it back gives the same season.
    QCOMPARE(seasonFromSetting(timetable::seasonSetting(s)), s);
}

void TimetableRulesTest::workbookLayouts() {
    QTemporaryDir dir;
    const QString schedulePath = dir.filePath(QStringLiteral("作息时间.xlsx"));
    const QString timetablePath = dir.filePath(QStringLiteral("一班.xlsx"));
    QVERIFY(fixtures::writeWorkbook(schedulePath, fixtures::scheduleCells()));
    QVERIFY(fixtures::writeWorkbook(timetablePath, fixtures::timetableCells(QStringLiteral("甲"))));

    // Each kind of workbook is read with its own limits.
    const workbook::ReadResult schedule = workbook::readFirstSheet(schedulePath, scheduleLimits());
    QVERIFY2(schedule.ok(), qPrintable(schedule.error));
    // An empty problem text means the period names sit in their expected rows, counted from the
    // given first row.
    QCOMPARE(periodRowProblem(schedule.grid, kScheduleFirstRow, QStringLiteral("作息时间.xlsx")),
             QString());
    const ScheduleTexts texts = readSchedule(schedule.grid);
    QCOMPARE(texts, fixtures::scheduleTexts());

    const workbook::ReadResult book = workbook::readFirstSheet(timetablePath, timetableLimits());
    QVERIFY2(book.ok(), qPrintable(book.error));
    QCOMPARE(periodRowProblem(book.grid, kTimetableFirstRow, QStringLiteral("一班.xlsx")),
             QString());
    const LessonTexts lessons = readLessons(book.grid);
    for (int k = 1; k <= kPeriods; ++k)
        for (int d = 0; d < kWeekdays; ++d)
            QCOMPARE(lessons[k - 1][d], fixtures::lesson(QStringLiteral("甲"), k, d));
}

void TimetableRulesTest::periodRowsOutOfPlace_data() {
    QTest::addColumn<QStringList>("columnA");  // from the timetable's row 2 down
    QTest::addColumn<QString>("problem");      // the start of the message; empty when in place
    const QStringList names = periodNames();
    QTest::newRow("as the template") << names << "";
    QStringList blanks = names;
    // A leading blank and a trailing ideographic space are trimmed before comparing.
    blanks[0] = QStringLiteral(" 早读\u3000");
    QTest::newRow("blanks around a name") << blanks << "";
    QStringList inserted = names;
    // Index 0 is row 2, so inserting at index 4 empties row 6, where 第四节 belongs. The message also
    // tells that 第四节 is now in row 7.
    inserted.insert(4, QString());  // an empty row after 第三节 (row 5)
    QTest::newRow("row inserted after 第三节")
        << inserted << "《一班.xlsx》第6行的A列是“（空）”，应是“第四节”（“第四节”在第7行）";
    QStringList removed = names;
    removed.removeAt(5);  // 午休 deleted: 午读课 moves up to row 7
    QTest::newRow("row of 午休 removed")
        << removed << "《一班.xlsx》第7行的A列是“午读课”，应是“午休”";
    QStringList renamed = names;
    // Index 16 is row 18, the last period.
    renamed[16] = QStringLiteral("晚自习");
    QTest::newRow("晚四 renamed") << renamed << "《一班.xlsx》第18行的A列是“晚自习”，应是“晚四”";
    QTest::newRow("no names at all")
        << QStringList{} << "《一班.xlsx》第2行的A列是“（空）”，应是“早读”";
}

void TimetableRulesTest::periodRowsOutOfPlace() {
    QFETCH(QStringList, columnA);
    QFETCH(QString, problem);
    workbook::Grid sheet;
    // Row 1 is the header, and the names start in row 2, where kTimetableFirstRow is expected to
    // point.
    sheet.rows << QStringList{QStringLiteral("节次"), QStringLiteral("星期一")};
    for (const QString& name : columnA) sheet.rows << QStringList{name, QStringLiteral("语文")};
    // The grid is filled directly, so its row and column counts are set by hand.
    sheet.rowCount = int(sheet.rows.size());
    sheet.columnCount = 2;
    const QString got = periodRowProblem(sheet, kTimetableFirstRow, QStringLiteral("一班.xlsx"));
    if (problem.isEmpty()) {
        QCOMPARE(got, QString());
        return;
    }
    // Only the start of the message is compared.
    QVERIFY2(got.startsWith(problem), qPrintable(got));
}

void TimetableRulesTest::mergedLessonsFillEveryCellTheyCover_data() {
    QTest::addColumn<QString>("file");
    // Saved by LibreOffice Calc: 英语早读 merged over Monday to Friday, a double 数学 on Monday.
    QTest::newRow("Calc .xlsx") << "lo-timetable-merged.xlsx";
    QTest::newRow("Calc .xls") << "lo-timetable-merged.xls";
}

void TimetableRulesTest::mergedLessonsFillEveryCellTheyCover() {
    QFETCH(QString, file);
    const workbook::ReadResult book =
        workbook::readFirstSheet(QStringLiteral(WORKBOOK_DATA_DIR "/") + file, timetableLimits());
    QVERIFY2(book.ok(), qPrintable(book.error));
    QCOMPARE(periodRowProblem(book.grid, kTimetableFirstRow, file), QString());
    const LessonTexts lessons = readLessons(book.grid);
    // A merged cell's text is copied to every cell it covers: 英语早读 fills Monday to Friday of
    // period 1, and 数学 fills periods 2 and 3 on Monday.
    for (int d = 0; d < 5; ++d) QCOMPARE(lessons[0][d], QStringLiteral("英语早读"));
    QCOMPARE(lessons[0][5], QStringLiteral("六1"));
    QCOMPARE(lessons[1][0], QStringLiteral("数学"));
    QCOMPARE(lessons[2][0], QStringLiteral("数学"));
    QCOMPARE(lessons[1][1], QStringLiteral("语文"));
    QCOMPARE(lessons[3][0], QStringLiteral("一4"));

    // Read the way the page reads a timetable now, every sheet and then the week sheets: a
    // workbook of one sheet, whatever its name, is a one-week timetable as before.
    const workbook::SheetsResult sheets = workbook::readSheets(
        QStringLiteral(WORKBOOK_DATA_DIR "/") + file, timetableLimits(), calendar::kMaxWeeks + 1);
    QVERIFY2(sheets.ok(), qPrintable(sheets.error));
    QString problem;
    const QList<LessonTexts> weeks = calendar::weekVariants(sheets, file, &problem);
    QCOMPARE(problem, QString());
    // One sheet gives exactly one week, equal to the lessons read from the first sheet.
    QCOMPARE(weeks.size(), 1);
    QVERIFY(weeks[0] == lessons);
}

void TimetableRulesTest::cellStyles_data() {
    QTest::addColumn<PeriodState>("state");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<CellStyle>("style");

    // Today is column 6, the same literal that cellStyles passes.
    const int today = 6;  // Friday
    const PeriodState running{3, false};
    const PeriodState waiting{3, true};
    const CellStyle plain{kWhite, kBlack, 18};
    const CellStyle green{kGreen, kBlack, 18};
    // Marked cells are blue with white text at height 22; plain and green cells use 18.
    const CellStyle marked{kBlue, kWhite, 22};

    // The crossing of the period row and today's column is blue with white while running and red
    // with black while waiting. The name and time cells stay blue in both states.
    QTest::newRow("crossing, running") << running << 3 << today << CellStyle{kBlue, kWhite, 22};
    QTest::newRow("crossing, waiting") << waiting << 3 << today << CellStyle{kRed, kBlack, 22};
    QTest::newRow("period name") << waiting << 3 << 0 << marked;
    QTest::newRow("period time") << running << 3 << 1 << marked;
    QTest::newRow("period row, other day") << running << 3 << 2 << green;
    QTest::newRow("today, other period") << running << 17 << today << green;
    QTest::newRow("today's header") << running << 0 << today << marked;
    // Headers other than today's set only a black foreground; nullopt leaves the background and
    // font height unchanged.
    QTest::newRow("other header") << running << 0 << 2
                                  << CellStyle{std::nullopt, kBlack, std::nullopt};
    QTest::newRow("other period name") << running << 4 << 0 << plain;
    QTest::newRow("elsewhere") << running << 10 << 8 << plain;
    // No period marked: only today's column.
    QTest::newRow("nothing marked, name") << PeriodState{} << 3 << 0 << plain;
    QTest::newRow("nothing marked, corner")
        << PeriodState{} << 0 << 0 << CellStyle{std::nullopt, kBlack, std::nullopt};
    QTest::newRow("nothing marked, today") << PeriodState{} << 3 << today << green;
}

void TimetableRulesTest::cellStyles() {
    QFETCH(PeriodState, state);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(CellStyle, style);
    QCOMPARE(cellStyle(row, column, state, 6), style);
}

void TimetableRulesTest::timetableNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("chinese") << "高一(3)班" << true;
    // Blanks around a name are kept and dots inside a name are allowed; only . and .. themselves
    // are refused.
    QTest::newRow("blanks kept") << " 新增课表 " << true;
    QTest::newRow("dots inside") << "2024..上期" << true;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "..\\..\\x" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("dot") << "." << false;
    // Each character in this list makes a name invalid, and so does a control character.
    for (const char* bad : {"a:b", "a*b", "a?b", "a<b", "a>b", "a|b", "a\"b"})
        QTest::newRow(bad) << QString::fromLatin1(bad) << false;
    QTest::newRow("control character") << "a\tb" << false;
    // Device names are refused in any case and with a number, as in LPT1, but COM alone passes.
    QTest::newRow("device name") << "con" << false;
    QTest::newRow("numbered device") << "LPT1" << false;
    QTest::newRow("not a device") << "COM" << true;
}

void TimetableRulesTest::timetableNames() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(isValidTimetableName(name), valid);
}

void TimetableRulesTest::listedTimetables() {
    // Names starting with ~$ are left out, the .xlsx suffix is dropped, leading blanks stay, and
    // the names come back in the order shown.
    QCOMPARE(timetable::timetableNames({QStringLiteral("一班.xlsx"), QStringLiteral("~$一班.xlsx"),
                                        QStringLiteral("b.xlsx"), QStringLiteral(" 二班.xlsx"),
                                        QStringLiteral("A.xlsx")}),
             (QStringList{QStringLiteral(" 二班"), QStringLiteral("A"), QStringLiteral("b"),
                          QStringLiteral("一班")}));
}

void TimetableRulesTest::lockFiles_data() {
    QTest::addColumn<QString>("lockName");  // empty: no lock file
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("locked");
    // Without a lock file the workbook is not locked. The other rows run only when not on Windows.
    QTest::newRow("no lock file") << QString() << true << false;
#ifndef Q_OS_WIN
    // Either naming of a lock file beside the workbook counts as a lock. A lock for a different
    // file does not count, nor does one left behind after the workbook is gone.
    QTest::newRow("LibreOffice") << ".~lock.课表.xlsx#" << true << true;
    QTest::newRow("Microsoft Office") << "~$课表.xlsx" << true << true;
    QTest::newRow("lock of another file") << ".~lock.课表2.xlsx#" << true << false;
    QTest::newRow("left-over lock, file gone") << ".~lock.课表.xlsx#" << false << false;
#endif
}

void TimetableRulesTest::lockFiles() {
    QFETCH(QString, lockName);
    QFETCH(bool, fileExists);
    QFETCH(bool, locked);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("课表.xlsx"));
    if (fileExists) touch(path);
    if (!lockName.isEmpty()) touch(dir.filePath(lockName));
    QCOMPARE(filelock::is_file_locked(path), locked);
}

void TimetableRulesTest::unlockWatch_data() {
    // Each test: "L" locked, "U" unlocked, "-" file gone. `over` is the 1-based test that ends it.
    QTest::addColumn<int>("grace");
    QTest::addColumn<QString>("tests");
    QTest::addColumn<int>("over");
    // With grace 0 the first unlocked test ends the watch.
    QTest::newRow("unlocked at once") << 0 << "U" << 1;
    // A missing file ends the watch at once, even within the grace.
    QTest::newRow("gone at once") << 5 << "-" << 1;
    QTest::newRow("locked, then closed") << 0 << "LLU" << 3;
    // Within a grace of 3 the two unlocked tests do not end the watch. Once locks have been seen,
    // the first unlocked test, the sixth, does.
    QTest::newRow("program still starting") << 3 << "UULLLU" << 6;
    // If no lock is ever seen, the watch ends on the first unlocked test past the grace: grace 2
    // ends at test 3.
    QTest::newRow("program never locks it") << 2 << "UUUU" << 3;
    QTest::newRow("deleted while open") << 5 << "LL-" << 3;
}

void TimetableRulesTest::unlockWatch() {
    QFETCH(int, grace);
    QFETCH(QString, tests);
    QFETCH(int, over);
    UnlockWatch watch(grace);
    int endedAt = 0;
    for (int i = 0; i < tests.size() && !endedAt; ++i)
        if (watch.test(tests[i] != u'-', tests[i] == u'L')) endedAt = i + 1;
    QCOMPARE(endedAt, over);
}

void TimetableRulesTest::waitFollowsLockFileAppearingAndDisappearing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("课表.xlsx"));
    touch(path);
    int done = 0;
    UnlockWait::Options options;
    options.intervalMs = 10;
    // 1000 grace tests at 10 ms last about 10 seconds, so the 50 ms before the lock appears do not
    // end the wait.
    options.graceTests = 1000;
    // The wait is parented to the test object. The first lambda supplies the path on each test,
    // and the second runs when the wait ends.
    UnlockWait* wait = UnlockWait::start(
        this, [path] { return path; }, [&done] { ++done; }, options);
    QSignalSpy finished(wait, &UnlockWait::finished);
    QTest::qWait(50);  // the editing program is still starting
    QCOMPARE(done, 0);
    HeldOpen editor(path);
    QVERIFY(editor.held());
    QTest::qWait(50);
    QCOMPARE(done, 0);
    QVERIFY(editor.release());
    // The release ends the wait exactly once: done and finished both count 1, and 50 ms later done
    // is still 1.
    QTRY_COMPARE(done, 1);
    QCOMPARE(finished.count(), 1);
    QTest::qWait(50);
    QCOMPARE(done, 1);
}

void TimetableRulesTest::waitEndsWhenTheFileIsGone() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("课表.xlsx"));
    touch(path);
    // A lock file is placed beside the workbook, so it counts as locked until the workbook is
    // removed.
    touch(filelock::lockFilesFor(path).last());
    int done = 0;
    UnlockWait::Options options;
    options.intervalMs = 10;
    UnlockWait::start(
        this, [path] { return path; }, [&done] { ++done; }, options);
    QTest::qWait(40);
    QCOMPARE(done, 0);
    // Deleting the workbook ends the wait even though its lock file remains.
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE(done, 1);
}

QTEST_GUILESS_MAIN(TimetableRulesTest)
#include "tst_timetable_rules.moc"
