// The leave register's rules and table operations, without a display: the entry checks in their
// order, the records an entry appends, the list texts, 销假 and delete.
#include <QtTest>

#include "classes/LeaveRules.h"
#include "classes/LeaveTable.h"
#include "support/DamagedTable.h"
#include "support/TempWorkspace.h"

using namespace leave;

// Registering Entry and Contacts as metatypes lets QTest::addColumn hold them as data columns and
// lets QFETCH read them back in the test slots.
Q_DECLARE_METATYPE(leave::Entry)
Q_DECLARE_METATYPE(leave::Contacts)

namespace {

// Every date in the tests is this fixed day, so expected texts such as 3月5日 and 2024年3月5日 don't
// depend on the real clock.
const QDate kDay(2024, 3, 5);

// Two students, 头痛, today 8:30 to 17:00, the office told.
Entry validEntry() {
    // check() accepts this entry, as the "valid" row with its empty message shows; each case
    // copies it and breaks or changes only the fields it tests.
    Entry e;
    e.students = {QStringLiteral("张三"), QStringLiteral("王小明")};
    e.reason = QStringLiteral("头痛");
    e.startDate = kDay;
    e.startHour = QStringLiteral("8");
    e.startMinute = QStringLiteral("30");
    e.endDate = kDay;
    e.endHour = QStringLiteral("17");
    // The minute stays as the typed text "0", not "00"; the list row later shows it as 17时0分.
    e.endMinute = QStringLiteral("0");
    e.contacts.office = true;
    e.remarks = QStringLiteral("家长来接");
    return e;
}

}  // namespace

// QtTest pairs each slot with the _data slot of the same name and runs the slot once for each data
// row.
class LeaveCoreTest : public QObject {
    Q_OBJECT

private slots:
    void checksInOrder_data();
    void checksInOrder();
    void contactText_data();
    void contactText();
    void entryAppendsConsecutiveRecords();
    void listRowShowsMonthDayAndTypedTimes();
    void returnTextAndSecondReturn_data();
    void returnTextAndSecondReturn();
    void returnAfterDeletingRowTwoOfFive();
    void missingTableIsMadeFirst();
    void unreadableTableGetsNothingWritten();
};

// Each row pairs an entry with the exact message check() must return; an empty QString means the
// entry is accepted.
void LeaveCoreTest::checksInOrder_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("message");

    const Entry ok = validEntry();
    QTest::newRow("valid") << ok << QString();

    // Every fault at once: the first check in the order wins.
    Entry all = ok;
    all.students.clear();
    all.reason.clear();
    // On the same day, an end equal to the start is rejected, as the "same texts same day" row
    // shows, so this adds a period fault.
    all.endHour = all.startHour;
    all.endMinute = all.startMinute;
    all.contacts = {};
    QTest::newRow("all faults: students") << all << kNoStudents;
    // Each fix below clears only the first fault still present, so the next row's message shows
    // which check comes next: students, then reason, then period, then contact ways.
    all.students = ok.students;
    QTest::newRow("then the reason") << all << kNoReason;
    all.reason = ok.reason;
    QTest::newRow("then the period") << all << kBadPeriod;
    // Only the hour is restored; the end becomes 17:30 against a start of 8:30, which is a valid
    // period.
    all.endHour = ok.endHour;
    QTest::newRow("then the contact ways") << all << kNoContact;

    Entry blanks = ok;
    // Reasons made only of ASCII spaces or U+3000 ideographic spaces count as empty, while a real
    // reason with blanks around it is accepted.
    blanks.reason = QStringLiteral("   ");
    QTest::newRow("reason of blanks") << blanks << kNoReason;
    blanks.reason = QStringLiteral("\u3000\u3000");
    QTest::newRow("reason of ideographic blanks") << blanks << kNoReason;
    blanks.reason = QStringLiteral(" 头痛 ");
    QTest::newRow("reason with blanks around") << blanks << QString();

    // Builds a row from the valid entry, replacing the end date and all four time texts; the start
    // date stays kDay.
    auto period = [&ok](const char* name, QDate endDate, const char* sh, const char* sm,
                        const char* eh, const char* em, const QString& message) {
        Entry e = ok;
        e.endDate = endDate;
        e.startHour = QString::fromUtf8(sh);
        e.startMinute = QString::fromUtf8(sm);
        e.endHour = QString::fromUtf8(eh);
        e.endMinute = QString::fromUtf8(em);
        QTest::newRow(name) << e << message;
    };
    period("same texts same day", kDay, "9", "5", "9", "5", kBadPeriod);
    // Unlike the row above, "5" against "05" is accepted, so the two texts are not treated as the
    // same time.
    period("5 and 05 differ", kDay, "9", "5", "9", "05", QString());
    period("next day same time", kDay.addDays(1), "9", "5", "9", "5", QString());
    period("end before start, same day", kDay, "10", "0", "9", "59", kBadPeriod);
    period("end on an earlier day", kDay.addDays(-1), "8", "0", "18", "0", kBadPeriod);
    // Hours must be 0–23 and minutes 0–59, written only as digits; a letter, a blank, a minus sign
    // or an empty text is rejected, and the bounds 0:00 and 23:59 pass.
    period("hour 24", kDay, "8", "0", "24", "0", kBadPeriod);
    period("minute 60", kDay, "8", "60", "9", "0", kBadPeriod);
    period("hour not a number", kDay, "八", "0", "9", "0", kBadPeriod);
    period("minute with a blank", kDay, "8", " 0", "9", "0", kBadPeriod);
    period("negative", kDay, "8", "0", "9", "-1", kBadPeriod);
    period("empty hour", kDay, "", "0", "9", "0", kBadPeriod);
    period("0:00 to 23:59", kDay, "0", "0", "23", "59", QString());

    Entry longReason = ok;
    // Each Chinese character counts as 2 bytes, as the message states: 33 × 2 = 66, which is over
    // the 64 limit, and the message reports the actual count.
    longReason.reason = QString(33, QChar(u'痛'));  // 66 bytes in a 64-byte field
    QTest::newRow("reason too long")
        << longReason
        << QStringLiteral("“请假事由”最长64个字节（一个汉字占2个字节），现在是66个字节，请缩短。");
    Entry longRemarks = ok;
    // ASCII characters count 1 byte each, so 256 x characters exceed the 255 limit by one.
    longRemarks.remarks = QString(256, QChar(u'x'));
    QTest::newRow("remarks too long")
        << longRemarks
        << QStringLiteral("“备注”最长255个字节（一个汉字占2个字节），现在是256个字节，请缩短。");
    Entry fullRemarks = ok;
    // 127 × 2 + 1 = 255 is accepted, so the limit itself is allowed.
    fullRemarks.remarks = QString(127, QChar(u'注')) + u'x';  // exactly 255 bytes
    QTest::newRow("remarks at the limit") << fullRemarks << QString();
}

void LeaveCoreTest::checksInOrder() {
    QFETCH(Entry, entry);
    QFETCH(QString, message);
    // The message texts are compared exactly, so changing their wording breaks these rows.
    QCOMPARE(check(entry), message);
}

// As the rows show, the fields map in order to office, head teacher, parent WeChat and student
// phone. Each chosen way is written with a leading "+" in that fixed order, and no choice gives an
// empty text.
void LeaveCoreTest::contactText_data() {
    QTest::addColumn<Contacts>("contacts");
    QTest::addColumn<QString>("text");
    QTest::newRow("wechat and student phone")
        << Contacts{false, false, true, true} << QStringLiteral("+家长微信联系+学生的电话联系");
    QTest::newRow("office and wechat")
        << Contacts{true, false, true, false} << QStringLiteral("+办公室电话联系+家长微信联系");
    QTest::newRow("all four") << Contacts{true, true, true, true}
                              << QStringLiteral(
                                     "+办公室电话联系+班主任电话联系+家长微信联系+学生的电话联系");
    QTest::newRow("none") << Contacts{} << QString();
}

void LeaveCoreTest::contactText() {
    QFETCH(Contacts, contacts);
    QFETCH(QString, text);
    QCOMPARE(leave::contactText(contacts), text);
}

// The first entry, with one student, takes number 1. The second entry appends one record per
// student in list order, numbered 2 to 4 and sharing every other field. Its contact field holds
// contactText of the choices, and the returned field holds kAway.
void LeaveCoreTest::entryAppendsConsecutiveRecords() {
    TempWorkspace tw;
    const QString path = tw.file(QStringLiteral("class/2024上期/2024上期请假管理.edb"));
    Entry first = validEntry();
    first.students = {QStringLiteral("赵一")};
    QVERIFY(enter(path, first));

    Entry e = validEntry();
    e.students << QStringLiteral("李四");
    e.reason = QStringLiteral("牙痛");  // typed, not an item of the box
    e.contacts = {false, false, true, true};
    QVERIFY(enter(path, e));

    const QList<Record> all = load(path).value();
    // One record from the first entry plus three from the second.
    QCOMPARE(all.size(), 4);
    const QStringList names{QStringLiteral("张三"), QStringLiteral("王小明"),
                            QStringLiteral("李四")};
    for (int j = 0; j < 3; ++j) {
        const Record& r = all.at(j + 1);
        QCOMPARE(r.at(Number).toInt(), 2 + j);
        QCOMPARE(r.at(Student).toString(), names.at(j));
        QCOMPARE(r.at(Reason).toString(), QStringLiteral("牙痛"));
        QCOMPARE(r.at(StartDate).toDateTime().date(), kDay);
        QCOMPARE(r.at(StartHour).toString(), QStringLiteral("8"));
        QCOMPARE(r.at(StartMinute).toString(), QStringLiteral("30"));
        QCOMPARE(r.at(EndDate).toDateTime().date(), kDay);
        QCOMPARE(r.at(EndHour).toString(), QStringLiteral("17"));
        QCOMPARE(r.at(EndMinute).toString(), QStringLiteral("0"));
        QCOMPARE(r.at(Contact).toString(), QStringLiteral("+家长微信联系+学生的电话联系"));
        QCOMPARE(r.at(Returned).toString(), kAway);
        QCOMPARE(r.at(Remarks).toString(), QStringLiteral("家长来接"));
    }
}

void LeaveCoreTest::listRowShowsMonthDayAndTypedTimes() {
    Entry e = validEntry();
    e.startMinute = QStringLiteral("05");
    e.endDate = QDate(2024, 12, 31);
    // Passing 6 makes the first record number 7.
    const Record r = records(e, 6).first();
    // The first column is the row number given to listRow, 3, not the record's number 7. Times
    // show month and day plus the hour and minute texts exactly as typed, such as 05 and 0.
    QCOMPARE(listRow(3, r), (QStringList{"3", "张三", "头痛", "+办公室电话联系", "3月5日8时05分",
                                         "12月31日17时0分", "请假中...", "家长来接"}));
    QCOMPARE(r.at(Number).toInt(), 7);
    // Each list column needs both a title and a width, so the two lists must have the same length.
    QCOMPARE(listTitles().size(), listWidths().size());
}

// Zero parts at the end of the return time are dropped: 9:00:00 becomes 9时, 14:30:00 stops at 分,
// and midnight leaves only the date.
void LeaveCoreTest::returnTextAndSecondReturn_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::newRow("9:00:00") << QDateTime(kDay, QTime(9, 0)) << QStringLiteral("2024年3月5日9时");
    QTest::newRow("14:30:12") << QDateTime(kDay, QTime(14, 30, 12))
                              << QStringLiteral("2024年3月5日14时30分12秒");
    QTest::newRow("14:30:00") << QDateTime(kDay, QTime(14, 30))
                              << QStringLiteral("2024年3月5日14时30分");
    QTest::newRow("midnight") << QDateTime(kDay, QTime(0, 0)) << QStringLiteral("2024年3月5日");
}

void LeaveCoreTest::returnTextAndSecondReturn() {
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    TempWorkspace tw;
    const QString path = tw.file(QStringLiteral("leave.edb"));
    QVERIFY(enter(path, validEntry()));

    // The second argument is the row position in the table: 1 returns 王小明 and leaves position 0,
    // 张三, away.
    QCOMPARE(returnFromLeave(path, 1, now), ReturnOutcome::Returned);
    QCOMPARE(load(path).value().at(1).at(Returned).toString(), text);
    QCOMPARE(load(path).value().at(0).at(Returned).toString(), kAway);

    // A student comes back once: the second 销假 leaves the first return time.
    QCOMPARE(returnFromLeave(path, 1, now.addSecs(3600)), ReturnOutcome::AlreadyReturned);
    QCOMPARE(load(path).value().at(1).at(Returned).toString(), text);
    // With only two records, position 2 holds no record.
    QCOMPARE(returnFromLeave(path, 2, now), ReturnOutcome::NoRecord);
}

void LeaveCoreTest::returnAfterDeletingRowTwoOfFive() {
    TempWorkspace tw;
    const QString path = tw.file(QStringLiteral("leave.edb"));
    Entry e = validEntry();
    e.students = {"一", "二", "三", "四", "五"};
    QVERIFY(enter(path, e));
    // Deletes position 1, the record for 二, leaving 一, 三, 四 and 五.
    QVERIFY(remove(path, 1));

    // Row 3 now shows 四: 销假 on it returns 四, and 序号 keeps the numbers of the entry.
    QList<Record> all = load(path).value();
    QCOMPARE(all.size(), 4);
    QCOMPARE(listRow(3, all.at(2)).mid(0, 2), (QStringList{"3", "四"}));
    // Position 2 now holds 四, so 销假 works on current positions, while record numbers are not
    // renumbered after a delete.
    QCOMPARE(returnFromLeave(path, 2, QDateTime(kDay, QTime(9, 0))), ReturnOutcome::Returned);
    all = load(path).value();
    QStringList returned, numbers;
    for (const Record& r : all) {
        if (r.at(Returned).toString() != kAway) returned << r.at(Student).toString();
        numbers << r.at(Number).toString();
    }
    QCOMPARE(returned, QStringList{"四"});
    QCOMPARE(numbers, (QStringList{"1", "3", "4", "5"}));
}

// 销假 on a missing table creates the file and reports NoRecord. After the file is removed, an entry
// creates it again, and the two students give two records.
void LeaveCoreTest::missingTableIsMadeFirst() {
    TempWorkspace tw;
    const QString path = tw.root() + QStringLiteral("/class/2022下期/2022下期请假管理.edb");
    QCOMPARE(returnFromLeave(path, 0, QDateTime(kDay, QTime(9, 0))), ReturnOutcome::NoRecord);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(QFile::remove(path));
    QVERIFY(enter(path, validEntry()));
    QCOMPARE(load(path).value().size(), 2);
}

// One damaged record makes load fail, so 销假 reports Unreadable and delete and entry both fail. The
// file bytes before and after are compared to show that nothing was written.
void LeaveCoreTest::unreadableTableGetsNothingWritten() {
    TempWorkspace tw;
    const QString path = tw.file(QStringLiteral("leave.edb"));
    QVERIFY(enter(path, validEntry()));
    QVERIFY(damageRecordHolding(path, QStringLiteral("王小明")));
    auto bytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    QVERIFY(!load(path));
    QCOMPARE(returnFromLeave(path, 0, QDateTime(kDay, QTime(9, 0))), ReturnOutcome::Unreadable);
    QVERIFY(!remove(path, 0));
    QVERIFY(!enter(path, validEntry()));
    QCOMPARE(bytes(), before);
}

// This main runs the tests without a GUI application object, matching the tests' use without a
// display; the moc include after it builds the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(LeaveCoreTest)
#include "tst_leave_core.moc"
