// Which memos a maintenance pass logs, which one falls due next, the reminder points and the
// log's lines.
#include <QTest>

#include "base/GbkText.h"
#include "resident/MemoRules.h"

namespace {
const QDateTime kNow(QDate(2024, 3, 15), QTime(9, 30, 20));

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
    QTest::newRow("hour 24 today is still ahead") << at(today, "24", "0") << "due";
    Record withTime = at(today, "16", "0");
    withTime[memo::Day] = QDateTime(today, QTime(8, 0));
    QTest::newRow("today with a time of day is not today") << withTime << "kept";
    withTime[memo::Day] = QDateTime(today.addDays(-1), QTime(8, 0));
    QTest::newRow("yesterday with a time of day") << withTime << "missed";
}

void MemoRulesTest::passSortsEveryMemo() {
    QFETCH(Record, memo);
    QFETCH(QString, expected);
    const memo::Pass pass = memo::plan({memo}, kNow);
    const QString got = pass.missed == QList<int>{0} ? "missed"
                        : pass.nextDueIndex == 0     ? "due"
                                                     : "kept";
    QCOMPARE(got, expected);
    if (expected == "due") QCOMPARE(pass.nextDue, memo::dueSeconds(memo));
    if (expected != "due") QCOMPARE(pass.nextDue, -1);
}

void MemoRulesTest::nextDueIsTheEarliestAndTheFirstAmongEquals() {
    const QDate today = kNow.date();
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
    QCOMPARE(memo::timeText(memo), QStringLiteral("2024年3月5日8时30分14时05分"));
}

void MemoRulesTest::wholeNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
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

QTEST_GUILESS_MAIN(MemoRulesTest)
#include "tst_memo_rules.moc"
