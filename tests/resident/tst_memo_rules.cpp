// Which memos a maintenance pass logs, which one falls due next, the reminder points and the
// log's lines.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "base/GbkText.h"
#include "resident/MemoRules.h"

namespace {
// The clock every case runs against. At 9:30:20 the current minute has already begun, and the
// cases below count that minute as passed: "current minute" is missed and refused, and only 9:31
// is ahead.
const QDateTime kNow(QDate(2024, 3, 15), QTime(9, 30, 20));

// Builds a memo with a fixed content and a default subject. Hour and minute stay as typed text, so
// cases can pass empty, leading-zero, out-of-range or non-numeric values straight through to the
// rules.
Record at(const QDate& day, const QString& hour, const QString& minute,
          const QString& subject = QStringLiteral("班主任会")) {
    return memo::make(subject, day, hour, minute, QStringLiteral("带上成绩单"));
}
}  // namespace

class MemoRulesTest : public QObject {
    Q_OBJECT

private slots:
    void passSortsEveryMemo_data();
    void passSortsEveryMemo();
    void nextDueIsTheEarliestAndTheFirstAmongEquals();
    void reminderPoints_data();
    void reminderPoints();
    void logLines();
    void wholeNumbers_data();
    void wholeNumbers();
    void timeRefusal_data();
    void timeRefusal();
    void lineBreaksBecomeOneSpace_data();
    void lineBreaksBecomeOneSpace();
    void dueInAGapInTimeOrder();
    void logReadNewestFirst();
};

// Expected: "missed" (logged and removed), "due" (next due), "kept" (left alone).
void MemoRulesTest::passSortsEveryMemo_data() {
    QTest::addColumn<Record>("memo");
    QTest::addColumn<QString>("expected");
    const QDate today = kNow.date();
    QTest::newRow("yesterday, later hour") << at(today.addDays(-1), "23", "59") << "missed";
    QTest::newRow("earlier today") << at(today, "8", "5") << "missed";
    QTest::newRow("current minute") << at(today, "9", "30") << "missed";
    QTest::newRow("next minute") << at(today, "9", "31") << "due";
    QTest::newRow("later today") << at(today, "16", "0") << "due";
    QTest::newRow("later today, leading zero") << at(today, "09", "45") << "due";
    QTest::newRow("tomorrow, earlier hour") << at(today.addDays(1), "7", "0") << "kept";
    QTest::newRow("next year") << at(QDate(2025, 1, 1), "0", "0") << "kept";
    QTest::newRow("empty time today counts as 0:00") << at(today, "", "") << "missed";
    // plan does not refuse hour 24. 24:00 today comes after 9:30, so the memo is due, even though
    // timeRefusal calls hour 24 out of range.
    QTest::newRow("hour 24 today is still ahead") << at(today, "24", "0") << "due";
    // The Day field is overwritten with a date that carries a time of day. With that, plan does
    // not count it as today: the same 16:00 memo is kept rather than due, while one dated
    // yesterday is still missed.
    Record withTime = at(today, "16", "0");
    withTime[memo::Day] = QDateTime(today, QTime(8, 0));
    QTest::newRow("today with a time of day is not today") << withTime << "kept";
    withTime[memo::Day] = QDateTime(today.addDays(-1), QTime(8, 0));
    QTest::newRow("yesterday with a time of day") << withTime << "missed";
}

void MemoRulesTest::passSortsEveryMemo() {
    QFETCH(Record, memo);
    QFETCH(QString, expected);
    // plan gets a one-memo list, so index 0 is the only candidate. got is "missed" when missed is
    // exactly {0}, "due" when that memo is the next due, and "kept" otherwise.
    const memo::Pass pass = memo::plan({memo}, kNow);
    const QString got = pass.missed == QList<int>{0} ? "missed"
                        : pass.nextDueIndex == 0     ? "due"
                                                     : "kept";
    QCOMPARE(got, expected);
    // A due memo's nextDue matches dueSeconds for it. -1 stands for no due memo.
    if (expected == "due") QCOMPARE(pass.nextDue, memo::dueSeconds(memo));
    if (expected != "due") QCOMPARE(pass.nextDue, -1);
}

void MemoRulesTest::nextDueIsTheEarliestAndTheFirstAmongEquals() {
    const QDate today = kNow.date();
    // At 9:30:20, the 8:00 memo (index 1) and the one from two days ago (index 4) are missed. Of
    // the rest, the two 11:00 memos are earliest, and index 2 wins the tie by coming first.
    // nextDue is 11 × 3600 = 39600.
    const QList<Record> memos = {at(today, "15", "0", "甲"), at(today, "8", "0", "早"),
                                 at(today, "11", "0", "乙"), at(today, "11", "0", "丙"),
                                 at(today.addDays(-2), "1", "0", "旧")};
    memo::Pass pass = memo::plan(memos, kNow);
    QCOMPARE(pass.missed, (QList<int>{1, 4}));
    QCOMPARE(pass.nextDueIndex, 2);
    QCOMPARE(pass.nextDue, 11 * 3600);
    // Once the first is shown, its twin is next.
    pass = memo::plan(memos, kNow, {2});
    QCOMPARE(pass.nextDueIndex, 3);
}

void MemoRulesTest::reminderPoints_data() {
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("reminds");
    // Due at 1000.
    QTest::newRow("on time, 600 before") << qint64(399) << qint64(400) << true;
    QTest::newRow("on time, 60 before") << qint64(939) << qint64(940) << true;
    QTest::newRow("on time, at its time") << qint64(999) << qint64(1000) << true;
    QTest::newRow("between points") << qint64(400) << qint64(401) << false;
    QTest::newRow("late tick over a point") << qint64(398) << qint64(403) << true;
    QTest::newRow("slept over two points") << qint64(300) << qint64(990) << true;
    QTest::newRow("point already looked at") << qint64(400) << qint64(400) << false;
    QTest::newRow("clock set back") << qint64(1200) << qint64(990) << false;
    QTest::newRow("past its time") << qint64(1000) << qint64(5000) << false;
}

void MemoRulesTest::reminderPoints() {
    QFETCH(qint64, last);
    QFETCH(qint64, now);
    QFETCH(bool, reminds);
    QCOMPARE(memo::reminderPointPassed(1000, last, now), reminds);
}

void MemoRulesTest::logLines() {
    // The hour and minute texts go into the line as typed, so "05" stays "05". The date has no
    // zero padding. Fields are separated by three spaces, and the line ends with CRLF.
    Record memo = memo::make(QStringLiteral("考务会"), QDate(2024, 3, 5), QStringLiteral("14"),
                             QStringLiteral("05"), QStringLiteral("三楼会议室"));
    const QString reminded = memo::logLine(memo::Banner::Reminded, memo);
    QCOMPARE(reminded, QStringLiteral("▁▂▃▄▅▆▇█◤㊣正常提醒◥█▇▆▅▄▃▂▁主题：考务会   日期时间："
                                      "2024年3月5日14时05分   备忘内容：三楼会议室\r\n"));
    QCOMPARE(memo::logLine(memo::Banner::Missed, memo),
             QStringLiteral("▁▂▃▄▅▆▇█◤非正常提醒删除◥█▇▆▅▄▃▂▁主题：考务会   日期时间："
                            "2024年3月5日14时05分   备忘内容：三楼会议室\r\n"));
    // Every sign of the banners has a GBK form: nothing turns into '?' in the file.
    QCOMPARE(gbk::decode(gbk::encode(reminded)), reminded);
    // A day carrying a time of day shows it, as the list does.
    memo[memo::Day] = QDateTime(QDate(2024, 3, 5), QTime(8, 30));
    // The day's own time of day (8时30分) comes first, then the memo's typed hour and minute
    // (14时05分).
    QCOMPARE(memo::timeText(memo), QStringLiteral("2024年3月5日8时30分14时05分"));
}

void MemoRulesTest::wholeNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // The cases pin down that leading blanks are skipped, the leading digits are read ("9a" gives
    // 9), and text with no leading digit, or empty text, gives 0.
    QTest::newRow("plain") << "14" << 14;
    QTest::newRow("leading zero") << "05" << 5;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a number") << "下午" << 0;
    QTest::newRow("digits then letters") << "9a" << 9;
    QTest::newRow("blank first") << " 7" << 7;
}

void MemoRulesTest::wholeNumbers() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(memo::wholeNumber(text), value);
}

void MemoRulesTest::timeRefusal_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QString>("refusal");
    // An out-of-range or non-numeric hour or minute is refused as out of range even when the day
    // is past, as "hour 99 in the past" shows. An empty minute is refused too, although
    // wholeNumber reads it as 0 and plan treats an empty time as 0:00.
    const QDate today = kNow.date();  // 9:30:20
    const QString passed = memo::kTimePassed;
    const QString range = memo::kTimeOutOfRange;
    QTest::newRow("the minute the page offers") << today << "9"
                                                << "30" << passed;
    QTest::newRow("earlier today") << today << "8"
                                   << "59" << passed;
    QTest::newRow("yesterday, later hour") << today.addDays(-1) << "23"
                                           << "0" << passed;
    // An empty QString means the time is accepted.
    QTest::newRow("next minute") << today << "9"
                                 << "31" << QString();
    QTest::newRow("leading zeros") << today << "09"
                                   << "45" << QString();
    QTest::newRow("tomorrow at midnight") << today.addDays(1) << "0"
                                          << "0" << QString();
    QTest::newRow("hour 24") << today.addDays(1) << "24"
                             << "0" << range;
    QTest::newRow("minute 60") << today.addDays(1) << "8"
                               << "60" << range;
    QTest::newRow("hour 99 in the past") << today << "99"
                                         << "0" << range;
    QTest::newRow("not a number") << today.addDays(1) << "下午"
                                  << "0" << range;
    QTest::newRow("negative") << today.addDays(1) << "-1"
                              << "0" << range;
    QTest::newRow("empty minute") << today.addDays(1) << "8"
                                  << "" << range;
}

void MemoRulesTest::timeRefusal() {
    QFETCH(QDate, day);
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QString, refusal);
    QCOMPARE(memo::timeRefusal(day, hour, minute, kNow), refusal);
}

void MemoRulesTest::lineBreaksBecomeOneSpace_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // A run of breaks becomes a single space: "\r\n\r\n" between 甲 and 乙 gives one space. A
    // trailing break leaves a trailing space. Spaces already in the line are kept as they are.
    QTest::newRow("CR LF") << "带上\r\n成绩单"
                           << "带上 成绩单";
    QTest::newRow("LF") << "带上\n成绩单"
                        << "带上 成绩单";
    QTest::newRow("CR") << "带上\r成绩单"
                        << "带上 成绩单";
    QTest::newRow("empty lines between") << "甲\r\n\r\n乙\n"
                                         << "甲 乙 ";
    QTest::newRow("line separator") << QStringLiteral("甲\u2028乙") << "甲 乙";
    QTest::newRow("one line stays") << "三楼  会议室"
                                    << "三楼  会议室";
}

void MemoRulesTest::lineBreaksBecomeOneSpace() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(memo::oneLine(typed), stored);
    // A memo stored with a break before breaks were taken out still makes one log line.
    const QString line =
        memo::logLine(memo::Banner::Missed, memo::make(typed, QDate(2024, 3, 5), "8", "0", typed));
    QCOMPARE(line.count(u'\n'), 1);
    QCOMPARE(line.count(u'\r'), 1);
    QVERIFY(line.endsWith(QStringLiteral("\r\n")));
}

void MemoRulesTest::dueInAGapInTimeOrder() {
    const QDate today = kNow.date();
    // Absolute seconds from the Julian day, so t(h, m) is on the same scale as the times
    // dueBetween compares. t(24, 6) is 0:06 the next day.
    const qint64 midnight = today.toJulianDay() * 86400;
    auto t = [midnight](int h, int m) { return midnight + h * 3600 + m * 60; };
    // The result is in time order, with list order breaking ties. 9:02 (1), 9:05 (2), 9:05 (5) and
    // 9:10 (0) fall between 8:00 and 9:12. The 9:40 memo's points are 9:30, 9:39 and 9:40, all
    // later. Yesterday's 23:00 and the hour-25 memo are left out.
    const QList<Record> memos = {at(today, "9", "10", "后"),
                                 at(today, "9", "2", "先"),
                                 at(today, "9", "5", "中"),
                                 at(today, "9", "40", "未到"),
                                 at(today.addDays(-1), "23", "0", "昨天"),
                                 at(today, "9", "5", "中二"),
                                 at(today, "25", "0", "不是时间"),
                                 at(today.addDays(1), "0", "5", "明天")};
    // Asleep from 8:00 to 9:12: the 10-minute point of 9:40 (9:30) is still ahead.
    QCOMPARE(memo::dueBetween(memos, t(8, 0), t(9, 12)), (QList<int>{1, 2, 5, 0}));
    // One already shown is not shown again.
    QCOMPARE(memo::dueBetween(memos, t(8, 0), t(9, 12), {2}), (QList<int>{1, 5, 0}));
    // Across midnight: tomorrow's 0:05 has its points in the gap.
    QCOMPARE(memo::dueBetween(memos, t(23, 50), t(24, 6)), QList<int>{7});
    // A one-second gap just after 9:12 holds no point, so the result is empty.
    QCOMPARE(memo::dueBetween(memos, t(9, 12), t(9, 12) + 1), QList<int>{});
}

void MemoRulesTest::logReadNewestFirst() {
    QTemporaryDir dir;
    // The file starts with "开始：" and no break, then the entries, each ending with CRLF, all
    // GBK-encoded. readLog returns the entries last-written first, without the header, and leaves
    // cut false when the whole file was read.
    const QString path = dir.filePath(QStringLiteral("过期备忘数据库.txt"));
    const QString first = QStringLiteral("▁◤㊣正常提醒◥▁主题：甲   日期时间：2024年3月5日8时0分");
    const QString second =
        QStringLiteral("▁◤非正常提醒删除◥▁主题：乙   日期时间：2024年3月6日9时0分");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(gbk::encode(QStringLiteral("开始：") + first + "\r\n" + second + "\r\n"));
    f.close();
    bool cut = true;
    QCOMPARE(memo::readLog(path, &cut), (QStringList{second, first}));
    QVERIFY(!cut);
    // A log too long to read whole: the newest entries, from a whole line on.
    QCOMPARE(memo::readLog(path, &cut, gbk::encode(second).size() + 10), QStringList{second});
    QVERIFY(cut);
    // A fresh log holds no entry.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(gbk::encode(QStringLiteral("开始：")));
    f.close();
    // A file holding only the header gives no entries, and so does a missing file.
    QVERIFY(memo::readLog(path).isEmpty());
    QVERIFY(memo::readLog(dir.filePath(QStringLiteral("没有.txt"))).isEmpty());
}

// A GUI-less test application, since these rules use no widgets.
QTEST_GUILESS_MAIN(MemoRulesTest)
#include "tst_memo_rules.moc"
