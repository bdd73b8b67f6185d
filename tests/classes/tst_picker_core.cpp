// The random picker's rules without a display: rounds without repeats, undo, students on leave
// left out, the round going on after a restart, and the pick history's table.
#include <QtTest>
#include <set>

#include "classes/LeaveRules.h"
#include "classes/PickerRules.h"
#include "support/TempWorkspace.h"

using namespace picker;

namespace {

const QDateTime kAt(QDate(2024, 3, 15), QTime(9, 5));

QStringList roster(int n) {
    QStringList names;
    for (int i = 1; i <= n; ++i) names << QStringLiteral("学生%1").arg(i);
    return names;
}

// A leave record as the register writes it: start and planned end, and the return text.
Record leaveRecord(const QString& name, const QDateTime& from, const QDateTime& to,
                   const QString& returned = leave::kAway) {
    Record r(leave::kFieldCount);
    r[leave::Number] = 1;
    r[leave::Student] = name;
    r[leave::Reason] = QStringLiteral("病假");
    r[leave::StartDate] = QDateTime(from.date(), QTime(0, 0));
    r[leave::StartHour] = QString::number(from.time().hour());
    r[leave::StartMinute] = QString::number(from.time().minute());
    r[leave::EndDate] = QDateTime(to.date(), QTime(0, 0));
    r[leave::EndHour] = QString::number(to.time().hour());
    r[leave::EndMinute] = QString::number(to.time().minute());
    r[leave::Returned] = returned;
    return r;
}

}  // namespace

class PickerCoreTest : public QObject {
    Q_OBJECT

private slots:
    void roundsHaveNoRepeats_data();
    void roundsHaveNoRepeats();
    void undoPutsTheStudentBack();
    void studentsOnLeaveAreLeftOut();
    void roundGoesOnFromTheHistory();
    void awayAtNow_data();
    void awayAtNow();
    void historyTable();
};

void PickerCoreTest::roundsHaveNoRepeats_data() {
    QTest::addColumn<int>("students");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("one student") << 1 << 1u;
    QTest::newRow("a class") << 45 << 7u;
    QTest::newRow("another seed") << 45 << 20240315u;
}

void PickerCoreTest::roundsHaveNoRepeats() {
    QFETCH(int, students);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    Picker p;
    p.setRoster(roster(students));
    for (int round = 1; round <= 3; ++round) {
        QStringList drawn;
        for (int i = 0; i < students; ++i) {
            const auto pick = p.pick(rng, kAt);
            QVERIFY(pick);
            QCOMPARE(pick->round, round);
            QVERIFY2(!drawn.contains(pick->name), qPrintable(pick->name));
            drawn << pick->name;
            QCOMPARE(p.leftInRound(), students - i - 1);
        }
        drawn.sort();
        QStringList all = roster(students);
        all.sort();
        QCOMPARE(drawn, all);
    }
    QCOMPARE(p.history().size(), 3 * students);
    // Two students of one name are two draws in a round.
    Picker twins;
    twins.setRoster({"张三", "李四", "张三"});
    QStringList drawn;
    for (int i = 0; i < 3; ++i) drawn << twins.pick(rng, kAt)->name;
    drawn.sort();
    QCOMPARE(drawn, (QStringList{"张三", "张三", "李四"}));
    QCOMPARE(twins.round(), 1);
}

void PickerCoreTest::undoPutsTheStudentBack() {
    QRandomGenerator rng(3);
    Picker p;
    p.setRoster(roster(3));
    QVERIFY(!p.undo());
    const Pick first = *p.pick(rng, kAt);
    const Pick second = *p.pick(rng, kAt.addSecs(30));
    QCOMPARE(p.undo(), std::optional(second));
    QCOMPARE(p.leftInRound(), 2);
    QCOMPARE(p.pickedInRound(), 1);
    // The round is finished with the two left, the taken-back student among them.
    QStringList rest{p.pick(rng, kAt)->name, p.pick(rng, kAt)->name};
    QVERIFY(rest.contains(second.name));
    QVERIFY(!rest.contains(first.name));
    QCOMPARE(p.leftInRound(), 0);

    // Taking back the pick that opened round 2 leaves round 1 finished; the next pick opens
    // round 2 again with everyone in it.
    const Pick opening = *p.pick(rng, kAt);
    QCOMPARE(opening.round, 2);
    QCOMPARE(p.undo(), std::optional(opening));
    QCOMPARE(p.round(), 1);
    QCOMPARE(p.leftInRound(), 0);
    QCOMPARE(p.pick(rng, kAt)->round, 2);
    QCOMPARE(p.leftInRound(), 2);
}

void PickerCoreTest::studentsOnLeaveAreLeftOut() {
    QRandomGenerator rng(11);
    Picker p;
    p.setRoster(roster(6));
    p.setAway({QStringLiteral("学生2"), QStringLiteral("学生5"), QStringLiteral("外班学生")});
    QCOMPARE(p.awayInRoster(), (QStringList{"学生2", "学生5"}));
    QCOMPARE(p.present(), 4);
    QCOMPARE(p.leftInRound(), 4);
    for (int i = 0; i < 40; ++i) {
        const auto pick = p.pick(rng, kAt);
        QVERIFY(pick->name != QStringLiteral("学生2") && pick->name != QStringLiteral("学生5"));
    }
    QCOMPARE(p.round(), 10);  // four present, forty picks

    // 学生2 comes back in the middle of round 11 and is still to be drawn in it.
    QStringList drawn{p.pick(rng, kAt)->name};
    p.setAway({QStringLiteral("学生5")});
    QCOMPARE(p.leftInRound(), 4);
    for (int i = 0; i < 4; ++i) drawn << p.pick(rng, kAt)->name;
    QVERIFY(drawn.contains(QStringLiteral("学生2")));
    QCOMPARE(p.round(), 11);

    // Everyone on leave: nobody is drawn and the history stays as it was.
    p.setAway(roster(6));
    const auto count = p.history().size();
    QVERIFY(!p.pick(rng, kAt));
    QCOMPARE(p.history().size(), count);
    Picker empty;
    QVERIFY(!empty.pick(rng, kAt));
}

void PickerCoreTest::roundGoesOnFromTheHistory() {
    Picker p;
    p.setRoster(roster(4));
    p.setHistory({{kAt, "学生1", 1},
                  {kAt, "学生2", 1},
                  {kAt, "学生3", 1},
                  {kAt, "学生4", 1},
                  {kAt, "学生3", 2},
                  {kAt, "已转学", 2}});
    QCOMPARE(p.round(), 2);
    QCOMPARE(p.pickedInRound(), 2);
    QCOMPARE(p.leftInRound(), 3);
    QRandomGenerator rng(5);
    QStringList drawn;
    for (int i = 0; i < 3; ++i) drawn << p.pick(rng, kAt)->name;
    drawn.sort();
    QCOMPARE(drawn, (QStringList{"学生1", "学生2", "学生4"}));
    QCOMPARE(p.pick(rng, kAt)->round, 3);
}

void PickerCoreTest::awayAtNow_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("away");
    // 张三 8:30 to 17:00 on the 15th; 李四 the 14th to the 16th, back on the 15th at 10:00;
    // 王五 the whole week.
    QTest::newRow("before anyone")
        << QDateTime(QDate(2024, 3, 14), QTime(7, 0)) << QStringList{"王五"};
    QTest::newRow("morning") << QDateTime(QDate(2024, 3, 15), QTime(9, 0))
                             << QStringList{"张三", "李四", "王五"};
    QTest::newRow("李四 back") << QDateTime(QDate(2024, 3, 15), QTime(10, 0))
                               << QStringList{"张三", "王五"};
    QTest::newRow("the end is not away")
        << QDateTime(QDate(2024, 3, 15), QTime(17, 0)) << QStringList{"王五"};
    QTest::newRow("next week") << QDateTime(QDate(2024, 3, 25), QTime(9, 0)) << QStringList{};
}

void PickerCoreTest::awayAtNow() {
    QFETCH(QDateTime, now);
    QFETCH(QStringList, away);
    const QList<Record> records{
        leaveRecord("王五", QDateTime(QDate(2024, 3, 11), QTime(7, 0)),
                    QDateTime(QDate(2024, 3, 17), QTime(18, 0))),
        leaveRecord("张三", QDateTime(QDate(2024, 3, 15), QTime(8, 30)),
                    QDateTime(QDate(2024, 3, 15), QTime(17, 0))),
        leaveRecord("李四", QDateTime(QDate(2024, 3, 14), QTime(8, 0)),
                    QDateTime(QDate(2024, 3, 16), QTime(8, 0)),
                    QStringLiteral("2024年3月15日10时0分0秒")),
    };
    QStringList got = awayAt(records, now);
    got.sort();
    away.sort();
    QCOMPARE(got, away);
}

void PickerCoreTest::historyTable() {
    TempWorkspace tw;
    const QString path = tw.programDir() + QStringLiteral("/class/2024上期/2024上期点名记录.edb");
    QCOMPARE(loadHistory(path), std::optional(QList<Pick>{}));
    const Pick a{kAt, QStringLiteral("张三"), 1};
    const Pick b{kAt.addDays(1), QStringLiteral("李四"), 2};
    QVERIFY(appendPick(path, a));
    QVERIFY(appendPick(path, b));
    QCOMPARE(loadHistory(path), std::optional(QList<Pick>{a, b}));
    QCOMPARE(picksOn(*loadHistory(path), kAt.date()), QList<Pick>{a});
    // Only the last record goes, and only when it is the pick taken back.
    QVERIFY(!removeLastPick(path, a));
    QVERIFY(removeLastPick(path, b));
    QCOMPARE(loadHistory(path), std::optional(QList<Pick>{a}));
    QCOMPARE(historyRow(a), (QStringList{"2024-03-15", "09:05:00", "张三", "第1轮"}));

    QFile damaged(tw.programDir() + QStringLiteral("/坏.edb"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("garbage");
    damaged.close();
    QVERIFY(!loadHistory(damaged.fileName()));
}

QTEST_GUILESS_MAIN(PickerCoreTest)
#include "tst_picker_core.moc"
