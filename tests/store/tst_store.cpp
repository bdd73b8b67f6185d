/*
 * Tests the Table store, whose files are SQLite databases, through QtTest. It covers byte limits
 * on GBK text, removal, access at missing positions, schema checks, damaged and foreign files,
 * password protection with sealed values, and commits seen across connections, threads and a
 * killed process. StoreTest creates each table in a temporary folder through makeTable, acts on it
 * through one Table, then reopens the file to check what was committed. Refused calls are checked
 * by comparing the file's bytes before and after the call. The same executable also serves as the
 * child writer: main branches on the child flag to run appendUntilKilled, which the crash test
 * starts and kills.
 */
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <thread>

#include "base/GbkText.h"
#include "store/Store.h"
#include "support/DamagedTable.h"

// Registers Field as a Qt meta-type so that QTest data columns can carry the Schema values built
// from fields, as the schema-driven tests below do.
Q_DECLARE_METATYPE(Field)

namespace {

// Argument that turns this executable into the child writer of killedWriterLeavesAPrefix. main
// checks for it before any test setup, and the parent passes it with the table path as the only
// other argument.
const char kChildFlag[] = "--append-until-killed";
// Records per appendMany in the child. The parent checks that every row count it finds is a
// multiple of 7, so any partly kept batch after a kill would show up as a remainder.
constexpr int kChildBatch = 7;

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A small schema with one field of every type, with Latin names to exercise case folding.
Schema mixedSchema() {
    // Name's limit of 8 bytes is what the overlong-read cases are measured against. The sqlite3
    // tampering below reaches it as column f2, since the columns are numbered from f1 in field
    // order.
    return {{u("Num"), FieldType::Integer, 0},
            {u("Name"), FieldType::Text, 8},
            {u("When"), FieldType::DateTime, 0},
            {u("Data"), FieldType::Blob, 0}};
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one. Tests take it before and after a refused call to prove that the call wrote nothing.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the open succeeds and every byte is written. For an empty array the write of 0
// bytes counts as success, which the empty-file case relies on.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// In any of the encodings a value might be kept in.
bool containsText(const QByteArray& bytes, const QString& text) {
    // Checks UTF-8, GBK and the raw UTF-16 code units in host byte order (two bytes per QChar). A
    // protected value that is absent from the file is therefore not absent merely because it was
    // stored in another of these forms.
    return bytes.contains(text.toUtf8()) || bytes.contains(gbk::encode(text)) ||
           bytes.contains(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

// Looks for the rollback journal, write-ahead log and shared-memory files that SQLite can leave
// beside a database; the tests expect none once every Table on the file is gone.
bool hasSidecar(const QString& path) {
    for (const char* s : {"-journal", "-wal", "-shm"})
        if (QFile::exists(path + s)) return true;
    return false;
}

// Runs SQL straight through SQLite, bypassing Table, to plant damage or foreign content.
// sqlite3_exec runs every semicolon-separated statement. sqlite3_close is called on every path
// because a failed open can still hand back a handle, and closing a null handle does nothing.
bool rawSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Deterministic record for position i, so a reader can rebuild what the writer appended: i = 3
// gives 3, "记录3", 08:00:03 on that day, and "3" repeated 300 times. The name stays within Name's 8
// GBK bytes while i has at most four digits, so it reads back unchanged.
Record childRecord(int i) {
    return {i, u("记录%1").arg(i), QDateTime(QDate(2024, 3, 1), QTime(8, 0)).addSecs(i),
            QByteArray::number(i).repeated(300)};
}

// Runs in the child process: appends batches until the parent kills it.
int appendUntilKilled(const QString& path) {
    // Exit codes 2 (open failed) and 3 (append refused) are the only normal returns; otherwise the
    // loop runs until the process is killed.
    auto t = Table::open(path);
    if (!t) return 2;
    bool announced = false;
    // Numbering continues from the rows already present, so across rounds row k always equals
    // childRecord(k), as long as each earlier round left whole batches.
    for (int next = t->count() + 1;; next += kChildBatch) {
        QList<Record> batch;
        for (int i = next; i < next + kChildBatch; ++i) batch.append(childRecord(i));
        if (!t->appendMany(batch)) return 3;
        // "ready" is printed and flushed only after the first batch is committed, so the parent's
        // waitForReadyRead guarantees at least one new batch per round. Without the flush the line
        // could sit in stdout's buffer until the kill.
        if (!announced) {
            announced = true;
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

}  // namespace

// Each test builds its own table files inside m_dir, which QTemporaryDir deletes with the object;
// m_serial makes every generated file name unique within the run.
class StoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_serial = 0;

    // A fresh table file in the test folder, filled with the given records.
    QString makeTable(const Schema& schema, const QList<Record>& records = {}) {
        // Returns an empty path when creation or the initial append fails, so the caller's next
        // open fails and the test stops there instead of working on a half-built file.
        const QString path = m_dir.filePath(QStringLiteral("t%1.edb").arg(++m_serial));
        if (!Table::create(path, schema)) return {};
        if (!records.isEmpty()) {
            // The local Table exists only to append and goes out of scope before the path is
            // returned.
            auto t = Table::open(path);
            if (!t || !t->appendMany(records)) return {};
        }
        return path;
    }

    // Opens a fresh Table on each call, so the result reflects what is committed in the file
    // rather than any connection's memory. It yields an empty list both for a table with no
    // records and for one that fails to open or read.
    QList<Record> contents(const QString& path, const QString& password = {}) {
        auto t = Table::open(path, password);
        return t ? t->readAll().value_or(QList<Record>{}) : QList<Record>();
    }

    // Two-value records {i, "n<i>"} for i = 1 to 5. removalClosesTheGap reads them back through 序号
    // and 一级, so these are the first two fields of toolItems.
    QList<Record> fiveRecords() {
        QList<Record> rows;
        for (int i = 1; i <= 5; ++i) rows.append({i, QStringLiteral("n%1").arg(i)});
        return rows;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void textIsCutToWholeCharacters_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // 特长 holds 12 bytes: six Chinese characters at two GBK bytes each fill it exactly, so the
        // last four of the ten are dropped.
        QTest::newRow("ten Chinese characters into 12 bytes")
            << u("特长") << u("欧阳司马上官诸葛慕容") << u("欧阳司马上官");
        // a, b, c and d take four bytes and the four characters eight, exactly 12, so nothing is
        // cut.
        QTest::newRow("exact fit") << u("特长") << u("abcd张三丰李") << u("abcd张三丰李");
        // abc plus five characters is 13 bytes. The fifth character would end at byte 13, past the
        // limit, so the cut leaves 11 bytes rather than splitting that character.
        QTest::newRow("limit inside a character")
            << u("特长") << u("abc张三丰诸葛") << u("abc张三丰诸");
        // 性别 holds two bytes: a takes one and 男 would need two more, so only a remains.
        QTest::newRow("two-byte field, one byte left") << u("性别") << u("a男") << u("a");
        // Of the 22 digits, 联系电话1 keeps the first 20, at one byte each.
        QTest::newRow("digits")
            << u("联系电话1") << u("0281234567812345678901") << u("02812345678123456789");
        // 600 characters are 1200 bytes; 备注's 1024 bytes hold 512 whole characters.
        QTest::newRow("1024-byte field")
            << u("备注") << QString(600, QChar(0x4E2D)) << QString(512, QChar(0x4E2D));
    }
    void textIsCutToWholeCharacters() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QString path = makeTable(schemas::roster());
        auto t = Table::open(path);
        QVERIFY(t);
        const int f = t->fieldIndex(field);
        QVERIFY(f >= 0);
        // A record of f + 1 values puts the tested field last and leaves the fields in between
        // empty; r[0] fills the first field.
        Record r(f + 1);
        r[0] = 1;
        r[f] = value;
        QVERIFY(t->append(r));
        // Record 2 starts with only its first value, so the same text reaches the field through
        // write() rather than append, and both paths must cut it the same way.
        QVERIFY(t->append({2}));
        QVERIFY(t->write(2, field, value));
        QCOMPARE(t->text(1, field), expected);
        t.reset();

        // Reopening checks that the cut value, not the original, was stored.
        t = Table::open(path);
        QCOMPARE(t->text(1, field), expected);
        QCOMPARE(t->text(2, field), expected);
        // gbk::byteLength confirms that the result fits the schema's maxLength for that field.
        QVERIFY(gbk::byteLength(t->text(1, field)) <= schemas::roster().at(f).maxLength);
    }

    void removalClosesTheGap_data() {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<bool>("oneByOne");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QList<int>>("remaining");
        QTest::newRow("mark 2 and 4, one purge")
            << QList<int>{2, 4} << false << true << QList<int>{1, 3, 5};
        // Positions in one removeMany refer to the table before any removal, and a repeated
        // position removes its record only once.
        QTest::newRow("unordered, repeated")
            << QList<int>{4, 2, 4} << false << true << QList<int>{1, 3, 5};
        QTest::newRow("one by one, from the back")
            << QList<int>{4, 2} << true << true << QList<int>{1, 3, 5};
        // Removing 2 first moves 5 to position 4, so the second call removes 5 and leaves 1, 3, 4.
        QTest::newRow("one by one, from the front: positions shift")
            << QList<int>{2, 4} << true << true << QList<int>{1, 3, 4};
        // removeMany reports false because 9 and 0 name no record, yet position 2 is still
        // removed, as the remaining list shows.
        QTest::newRow("past the end changes nothing there")
            << QList<int>{2, 9, 0} << false << false << QList<int>{1, 3, 4, 5};
        QTest::newRow("all") << QList<int>{1, 2, 3, 4, 5} << false << true << QList<int>{};
    }
    void removalClosesTheGap() {
        QFETCH(QList<int>, marked);
        QFETCH(bool, oneByOne);
        QFETCH(bool, result);
        QFETCH(QList<int>, remaining);
        const QString path = makeTable(schemas::toolItems(), fiveRecords());
        {
            auto t = Table::open(path);
            QCOMPARE(t->count(), 5);  // the records are in memory before the removal
            if (oneByOne) {
                for (int r : marked) QCOMPARE(t->remove(r), result);
            } else {
                QCOMPARE(t->removeMany(marked), result);
            }
            QList<int> seen;
            // Reading back through the same Table shows its own view after the removal; the
            // reopened Table below shows that the file agrees.
            for (int i = 1; i <= t->count(); ++i) seen << t->integer(i, u("序号"));
            QCOMPARE(seen, remaining);
        }
        auto t = Table::open(path);
        QCOMPARE(t->count(), remaining.size());
        for (int i = 1; i <= t->count(); ++i) {
            QCOMPARE(t->integer(i, u("序号")), remaining.at(i - 1));
            // The text field moves with its integer, so each removal took whole records rather
            // than shifting one column.
            QCOMPARE(t->text(i, u("一级")), QStringLiteral("n%1").arg(remaining.at(i - 1)));
        }
    }

    void noRecordThere_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("position");
        QTest::newRow("empty table") << 0 << 1;
        QTest::newRow("past the end") << 5 << 6;
        QTest::newRow("far past the end") << 5 << 100;
        QTest::newRow("zero") << 5 << 0;
        QTest::newRow("negative") << 5 << -1;
    }
    void noRecordThere() {
        QFETCH(int, records);
        QFETCH(int, position);
        QList<Record> rows;
        for (int i = 1; i <= records; ++i)
            rows.append({i, u("名%1").arg(i), QDateTime::currentDateTime(), QByteArray("x")});
        const QString path = makeTable(mixedSchema(), rows);
        // The snapshot is taken before the Table opens, so the final comparison covers everything
        // the calls below might have written.
        const QByteArray before = fileBytes(path);
        auto t = Table::open(path);

        // Every read at a missing position gives the field type's empty value instead of failing:
        // 0, a null string, an invalid date-time, an empty array.
        QCOMPARE(t->read(position, u("Num")), QVariant(0));
        QCOMPARE(t->integer(position, u("Num")), 0);
        QCOMPARE(t->text(position, u("Name")), QString());
        QVERIFY(!t->dateTime(position, u("When")).isValid());
        QCOMPARE(t->read(position, u("Data")).toByteArray(), QByteArray());
        // record() still returns one value per field, all of them empty.
        QCOMPARE(t->record(position), (Record{0, QString(), QDateTime(), QByteArray()}));

        // Each change at a missing position is refused, and swap is refused even where its other
        // position, 1, exists.
        QVERIFY(!t->write(position, u("Name"), u("新")));
        QVERIFY(!t->writeRecord(position, {1, u("新")}));
        QVERIFY(!t->remove(position));
        QVERIFY(!t->swap(position, 1));
        QCOMPARE(t->count(), records);
        // For the empty table the expectation is written out, since contents() also returns an
        // empty list when it fails.
        QCOMPARE(t->readAll().value(), rows.isEmpty() ? QList<Record>() : contents(path));
        t.reset();
        // The comparison happens after the Table is released, so anything written on close is also
        // checked.
        QCOMPARE(fileBytes(path), before);
    }

    // A damaged record makes the read fail: never an empty list that a caller could write back.
    void damagedRecordIsNotAnEmptyTable() {
        QList<Record> rows;
        for (int i = 1; i <= 3; ++i) rows.append({i, u("r%1").arg(i)});
        const QString path = makeTable(mixedSchema(), rows);
        const QString empty = makeTable(mixedSchema());
        // The damage is applied before the snapshot, so the comparison below checks only what
        // Table itself does.
        QVERIFY(damageRecordHolding(path, "r2"));
        const QByteArray before = fileBytes(path);

        auto t = Table::open(path);
        QVERIFY2(t, "the file itself is still ours");
        // readAll gives no value at all rather than the records that did read; readable() and the
        // refused write follow from that.
        QVERIFY(!t->readAll().has_value());
        QVERIFY(!t->readable());
        QVERIFY(!t->write(1, u("Name"), u("x")));
        t.reset();
        QCOMPARE(fileBytes(path), before);
        // The message must name the file with native separators.
        QVERIFY(Table::unreadableMessage(path).contains(QDir::toNativeSeparators(path)));

        auto e = Table::open(empty);
        QVERIFY(e->readable());
        // A healthy empty table gives an engaged optional holding an empty list, which is what
        // separates it from the damaged case.
        QCOMPARE(e->readAll(), std::optional<QList<Record>>(QList<Record>{}));
    }

    // A value far over its field's limit, put there by other means, comes back cut to the limit
    // at a whole character, like a write would have cut it.
    void overlongValueIsCutOnRead_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        // A million characters against Name's 8 bytes: the first eight Latin letters survive.
        QTest::newRow("Latin") << u("abcdefghij").repeated(100000) << u("abcdefgh");
        // Each Chinese character is two bytes, so four fit.
        QTest::newRow("Chinese") << u("备注").repeated(100000) << u("备注备注");
        // abcdefg takes 7 bytes and 汉 would end at byte 9, so only the Latin part remains.
        QTest::newRow("odd limit") << (u("abcdefg") + u("汉").repeated(100)) << u("abcdefg");
        QTest::newRow("fits") << u("备注备注") << u("备注备注");
    }
    void overlongValueIsCutOnRead() {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        // The record is written through Table first, so the direct UPDATE below has a row to
        // replace.
        const QString path = makeTable(mixedSchema(), {{1, u("x")}});
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Updates every row's f2, the Name column, directly in SQLite, bypassing the cut that
        // append and write apply.
        sqlite3_prepare_v2(db, "UPDATE records SET f2=?", -1, &st, nullptr);
        const QByteArray utf8 = stored.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);

        auto t = Table::open(path);
        QCOMPARE(t->text(1, u("Name")), read);
        // readAll applies the same cut as text().
        QCOMPARE(t->readAll()->at(0).at(1).toString(), read);
    }

    void valuesRoundTrip() {
        const QDateTime local(QDate(2024, 3, 1), QTime(9, 5, 7, 123));
        const QDateTime utc = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC);
        // A 1 MiB blob whose char(i * 7) wraps modulo 256, so it holds zero and high bytes, not
        // only text-safe ones.
        QByteArray binary(1 << 20, '\0');
        for (int i = 0; i < binary.size(); ++i) binary[i] = char(i * 7);
        const QList<Record> rows{
            {INT32_MAX, u("张三"), local, binary},
            {INT32_MIN, u("a\tb"), utc, QByteArray()},
            {7},  // the rest empty
        };
        const QString path = makeTable(mixedSchema(), rows);
        const QList<Record> back = contents(path);
        QCOMPARE(back.size(), 3);
        // Comparing whole records requires the 32-bit limits, the tab, the local time and every
        // blob byte to come back unchanged.
        QCOMPARE(back.at(0), rows.at(0));
        // Milliseconds get their own check, as a direct guard that the stored time keeps them.
        QCOMPARE(back.at(0).at(2).toDateTime().time().msec(), 123);
        QCOMPARE(back.at(1).at(2).toDateTime(), utc);  // the same instant
        // A one-value record reads back padded with the empty value of each remaining field.
        QCOMPARE(back.at(2), (Record{7, QString(), QDateTime(), QByteArray()}));

        auto t = Table::open(path);
        // ignoreMessage makes the test fail unless this warning, naming both counts, is emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("5 values for 4 fields"));
        QVERIFY(!t->append({1, u("x"), QDateTime(), QByteArray(), 5}));
        // The refused append leaves the count at 3.
        QCOMPARE(t->count(), 3);
    }

    void fieldNames() {
        const QString path = makeTable(mixedSchema(), {{1, u("甲")}});
        auto t = Table::open(path);
        // Latin field names match regardless of case, for lookups, reads and writes alike.
        QCOMPARE(t->fieldIndex(u("NAME")), 1);
        QCOMPARE(t->text(1, u("nAmE")), u("甲"));
        QVERIFY(t->write(1, u("num"), 5));
        QCOMPARE(t->integer(1, u("Num")), 5);

        // A name not in the schema gives -1; reading or writing with it logs a warning and does
        // nothing.
        QCOMPARE(t->fieldIndex(u("姓名")), -1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown field \"姓名\""));
        QVERIFY(!t->read(1, u("姓名")).isValid());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown field \"姓名\""));
        QVERIFY(!t->write(1, u("姓名"), u("乙")));
        // Record 1 holds the earlier write of 5 and nothing from the refused one.
        QCOMPARE(t->record(1), (Record{5, u("甲"), QDateTime(), QByteArray()}));
    }

    void editsPersist() {
        const QString path = makeTable(schemas::outline());
        {
            auto t = Table::open(path);
            // outline has four text fields; the first record gives two of them and leaves the rest
            // empty.
            QVERIFY(
                t->appendMany({{u("书1"), u("章1")}, {u("书2"), u("章2"), u("节2"), u("/p2")}}));
            QVERIFY(t->writeRecord(1, {u("书一")}));  // only the first field
            QVERIFY(t->swap(1, 2));
        }
        // The old record 1 keeps 章1 after writeRecord, so a shorter record changes only the values
        // it gives. Missing text compares equal to the empty strings written here.
        QCOMPARE(contents(path), (QList<Record>{{u("书2"), u("章2"), u("节2"), u("/p2")},
                                                {u("书一"), u("章1"), u(""), u("")}}));
        {
            auto t = Table::open(path);
            // replaceAll drops the two earlier records and leaves exactly the three given.
            QVERIFY(t->replaceAll({{u("甲")}, {u("乙")}, {u("丙")}}));
            QCOMPARE(t->count(), 3);
            QCOMPARE(t->text(3, u("一级")), u("丙"));
        }
        QCOMPARE(contents(path).size(), 3);
        {
            auto t = Table::open(path);
            // After clear, appending starts again at position 1.
            QVERIFY(t->clear());
            QCOMPARE(t->count(), 0);
            QVERIFY(t->append({u("丁")}));
            QCOMPARE(t->text(1, u("一级")), u("丁"));
        }
        QCOMPARE(contents(path), (QList<Record>{{u("丁"), u(""), u(""), u("")}}));
        // Once every Table is released, no journal or log file stays beside the table.
        QVERIFY(!hasSidecar(path));
    }

    void anotherConnectionsCommitsAreSeen() {
        const QString path = makeTable(schemas::toolItems(), fiveRecords());
        auto a = Table::open(path);
        auto b = Table::open(path);
        // Both connections load the same five records; b's changes are committed before a reads
        // again.
        QCOMPARE(a->count(), 5);
        QVERIFY(b->remove(1));
        QVERIFY(b->append({6}));
        // a has changed nothing itself, yet readAll and integer already show b's result, 2 to 6.
        QCOMPARE(a->readAll()->size(), 5);
        QCOMPARE(a->integer(1, u("序号")), 2);
        // b still holds what it loaded; its write is resolved against the table as it is now.
        QVERIFY(a->remove(1));
        // After a removed 2, position 1 holds the record numbered 3, and b's write lands there.
        QVERIFY(b->write(1, u("一级"), u("第一")));
        const QList<Record> all = a->readAll().value();
        QCOMPARE(all.size(), 4);
        QCOMPARE(all.at(0).at(0).toInt(), 3);
        QCOMPARE(all.at(0).at(1).toString(), u("第一"));
    }

    // A worker thread writes through its own Table while this thread opens and scans the file:
    // every scan sees whole batches, in order.
    void readsWhileAnotherThreadWrites() {
        const QString path = makeTable(mixedSchema());
        // Atomics, because both threads touch these flags.
        std::atomic<bool> writerOk{true};
        std::atomic<bool> writerDone{false};
        std::thread writer([&] {
            auto t = Table::open(path);
            // Twenty batches of five records, numbered 1 to 100. A failed open skips the loop and
            // is reported through writerOk.
            for (int next = 1; t && next <= 100; next += 5) {
                QList<Record> batch;
                for (int i = next; i < next + 5; ++i) batch.append(childRecord(i));
                if (!t->appendMany(batch)) writerOk = false;
            }
            if (!t) writerOk = false;
            writerDone = true;
        });
        // Joins the writer however the function returns, including the early return of a failing
        // QVERIFY; destroying a joinable std::thread would terminate the program.
        const auto join = qScopeGuard([&] { writer.join(); });
        int seen = 0;
        // The loop ends once all 100 rows are seen or after the scan that follows the writer's
        // finish, so a failing writer cannot keep it running forever.
        for (bool last = false; seen < 100 && !last;) {
            last = writerDone;  // one more scan after the writer finished
            QString error;
            // Every scan opens a new Table, so opening itself is exercised while batches are being
            // committed.
            auto t = Table::open(path, {}, &error);
            QVERIFY2(t, qPrintable(error));
            const QList<Record> rows = t->readAll().value_or(QList<Record>{});
            // A count that is not a multiple of five would mean a batch was seen half written.
            QCOMPARE(rows.size() % 5, 0);
            QVERIFY(rows.size() >= seen);
            // Only rows new since the last scan are compared; the earlier ones were checked
            // before, and the previous line makes sure none went missing.
            for (int i = seen; i < rows.size(); ++i) QCOMPARE(rows.at(i), childRecord(i + 1));
            seen = int(rows.size());
        }
        QVERIFY(writerOk);
        QCOMPARE(seen, 100);
    }

    void invalidSchemaIsRefused_data() {
        QTest::addColumn<Schema>("schema");
        // A valid field, so each case below has exactly one fault.
        const Field ok{u("好"), FieldType::Integer, 0};
        QTest::newRow("no fields") << Schema{};
        QTest::newRow("empty name") << Schema{ok, {u(""), FieldType::Integer, 0}};
        // Field names are limited to 16 bytes: 17 Latin letters or nine Chinese characters (18 GBK
        // bytes) go over.
        QTest::newRow("name of 17 bytes")
            << Schema{{u("abcdefghijklmnopq"), FieldType::Integer, 0}};
        QTest::newRow("name of 9 Chinese characters")
            << Schema{{u("一二三四五六七八九"), FieldType::Integer, 0}};
        QTest::newRow("repeated name") << Schema{ok, {u("好"), FieldType::Text, 4}};
        // Names that differ only in case count as repeats.
        QTest::newRow("repeated name, other case")
            << Schema{{u("Name"), FieldType::Integer, 0}, {u("NAME"), FieldType::Text, 4}};
        QTest::newRow("text length 0") << Schema{{u("a"), FieldType::Text, 0}};
        // Text lengths must lie between 1 and 1024 bytes.
        QTest::newRow("text length 1025") << Schema{{u("a"), FieldType::Text, 1025}};
        // A FieldType value outside those the schema accepts.
        QTest::newRow("unknown type") << Schema{{u("a"), FieldType(5), 0}};
    }
    void invalidSchemaIsRefused() {
        QFETCH(Schema, schema);
        // An existing filled table sits at the target path, so a refused create must leave it
        // intact.
        const QString path = makeTable(schemas::memo(), {{u("主题")}});
        const QByteArray before = fileBytes(path);
        QString error;
        QVERIFY(!Table::create(path, schema, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(path), before);
        // No leftover .tmp file may remain in the folder after the refusal.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files),
                 QStringList());
    }

    void limitsThatAreAllowed() {
        // Each field sits on an allowed edge: a 16-byte name of eight Chinese characters, a
        // 16-byte Latin name, and text lengths 1 and 1024.
        const Schema edge{{u("一二三四五六七八"), FieldType::Text, 1},
                          {u("abcdefghijklmnop"), FieldType::Text, 1024},
                          {u("块"), FieldType::Blob, 0}};
        const QString path = makeTable(edge);
        QVERIFY(!path.isEmpty());
        auto t = Table::open(path);
        // The schema reads back equal to what was created, names included.
        QCOMPARE(t->schema(), edge);
    }

    void everySchemaOfTheSystem_data() {
        QTest::addColumn<Schema>("schema");
        QTest::newRow("tool tabs") << schemas::toolTabs();
        QTest::newRow("tool items") << schemas::toolItems();
        QTest::newRow("outline") << schemas::outline();
        QTest::newRow("roster") << schemas::roster();
        QTest::newRow("leave") << schemas::leave();
        QTest::newRow("memo") << schemas::memo();
        QTest::newRow("overtime") << schemas::overtime();
        QTest::newRow("vault") << schemas::vault();
        QTest::newRow("skin") << schemas::skin();
    }
    void everySchemaOfTheSystem() {
        QFETCH(Schema, schema);
        // {{}} appends one record with no values, so record(1) shows that padding fills every
        // field of each system schema.
        const QString path = makeTable(schema, {{}});
        auto t = Table::open(path);
        QVERIFY(t);
        QCOMPARE(t->schema(), schema);
        QCOMPARE(t->record(1).size(), schema.size());
    }

    void createReplacesOrFails() {
        const QString path = makeTable(schemas::roster(), {{1, u("张三")}, {2, u("李四")}});
        // create over an existing table replaces it: the new file has leave's schema and no
        // records.
        QVERIFY(Table::create(path, schemas::leave()));
        auto t = Table::open(path);
        QCOMPARE(t->count(), 0);
        QCOMPARE(t->schema(), schemas::leave());
        t.reset();

        QString error;
        // A path in a missing folder fails with a message, and the folder is not created.
        QVERIFY(!Table::create(m_dir.filePath(u("没有的文件夹/表.edb")), schemas::memo(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(u("没有的文件夹"))));
        // A folder named like a table is refused by both create and open.
        QVERIFY(QDir(m_dir.path()).mkdir(u("夹.edb")));
        QVERIFY(!Table::create(m_dir.filePath(u("夹.edb")), schemas::memo()));
        QVERIFY(!Table::open(m_dir.filePath(u("夹.edb"))));
        // open does not create a file that is not there.
        QVERIFY(!Table::open(m_dir.filePath(u("不存在.edb")), {}, &error));
        // No .tmp file remains from any of the failed creates.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files),
                 QStringList());
    }

    void foreignFileIsRefusedAndLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k :
             {"empty", "garbage", "one byte", "header only", "half", "last page cut",
              "other SQLite layout", "newer format", "planted trigger"})
            QTest::newRow(k) << u(k);
    }
    void foreignFileIsRefusedAndLeftAlone() {
        QFETCH(QString, kind);
        QList<Record> rows;
        // 300 records with 100-byte blobs make the source table large enough that the half,
        // header-only and cut-tail cases each leave a different truncated file.
        for (int i = 0; i < 300; ++i)
            rows.append({i, u("名字"), QDateTime(), QByteArray(100, 'x')});
        const QString ours = makeTable(mixedSchema(), rows);
        const QByteArray table = fileBytes(ours);
        const QString path = m_dir.filePath(u("外来%1.edb").arg(++m_serial));
        if (kind == u("empty")) {
            QVERIFY(writeBytes(path, {}));
        } else if (kind == u("garbage")) {
            // A fixed pattern keeps the garbage the same on every run.
            QByteArray junk(5000, '\0');
            for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 131 + 7) % 251);
            QVERIFY(writeBytes(path, junk));
        } else if (kind == u("one byte")) {
            QVERIFY(writeBytes(path, table.left(1)));
        } else if (kind == u("header only")) {
            // The first 100 bytes, the size of an SQLite header, with nothing after them.
            QVERIFY(writeBytes(path, table.left(100)));
        } else if (kind == u("half")) {
            QVERIFY(writeBytes(path, table.left(table.size() / 2)));
        } else if (kind == u("last page cut")) {
            // Drops the final 4096 bytes of a valid table.
            QVERIFY(writeBytes(path, table.left(table.size() - 4096)));
        } else if (kind == u("other SQLite layout")) {
            // A valid SQLite database that lacks the store's tables.
            QVERIFY(rawSql(path, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 'x');"));
        } else if (kind == u("newer format")) {
            QVERIFY(QFile::copy(ours, path));
            // A copy of a valid table with its user_version set to 2.
            QVERIFY(rawSql(path, "PRAGMA user_version=2;"));
        } else if (kind == u("planted trigger")) {
            QVERIFY(QFile::copy(ours, path));
            // A copy with an added trigger that would delete meta's rows on every insert into
            // records.
            QVERIFY(rawSql(
                path, "CREATE TRIGGER t AFTER INSERT ON records BEGIN DELETE FROM meta; END;"));
        }
        const QByteArray before = fileBytes(path);
        QString error;
        // Each kind is refused with a message; its bytes stay as they were, and no journal or log
        // appears beside it.
        QVERIFY(!Table::open(path, {}, &error));
        QVERIFY2(!error.isEmpty(), "an error text is given");
        QCOMPARE(fileBytes(path), before);
        QVERIFY(!hasSidecar(path));
    }

    void protectedValuesNeverReachTheFile() {
        const QList<Record> rows{
            {u("WebsiteMarker"), u("账号标记甲"), u("LoginSecret1"), u("PaySecret22"),
             u("13800138000"), u("备注标记乙")},
            {u("第二个网站"), u("second"), u("pw2"), u("pay2"), u("13900139000"), QString()}};
        const QString path = makeTable(schemas::vault(), rows);
        // These six markers are what the search covers; the other values only fill the records.
        const QStringList needles{u("WebsiteMarker"), u("账号标记甲"), u("LoginSecret1"),
                                  u("13800138000"),   u("备注标记乙"), u("第二个网站")};
        auto leaks = [&](const QByteArray& bytes) {
            QStringList found;
            for (const QString& n : needles)
                if (containsText(bytes, n)) found << n;
            return found;
        };
        QCOMPARE(leaks(fileBytes(path)), needles);  // the search does find plain values

        {
            auto t = Table::open(path);
            // setPassword seals the values already in the file.
            QVERIFY(t->setPassword(u("246813")));
            QVERIFY(t->isProtected());
            // Values written after protection are sealed as well.
            QVERIFY(t->append({u("WebsiteMarker"), u("third")}));
            QVERIFY(t->write(2, u("备注"), u("备注标记乙")));
            // Moves sealed values to new positions; they must still read after reopening.
            QVERIFY(t->swap(1, 3));
        }
        // After protection no marker is found in any of the three encodings, including the ones
        // written after protection.
        QCOMPARE(leaks(fileBytes(path)), QStringList());
        QVERIFY(!hasSidecar(path));

        QString error;
        // Without the password, or with a wrong one, the table does not open.
        QVERIFY(!Table::open(path, {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!Table::open(path, u("246814")));
        auto t = Table::open(path, u("246813"));
        QVERIFY(t);
        QCOMPARE(t->count(), 3);
        // The first original record sits at position 3 after the swap and reads back whole.
        QCOMPARE(t->record(3), rows.at(0));
        QCOMPARE(t->text(2, u("备注")), u("备注标记乙"));
        QCOMPARE(t->text(1, u("帐号")), u("third"));
    }

    void passwordChangeKeepsEveryRecord() {
        QList<Record> rows;
        for (int i = 0; i < 40; ++i)
            rows.append({u("站%1").arg(i), u("user%1").arg(i), u("密码%1").arg(i)});
        const QString path = makeTable(schemas::vault(), rows);
        // Protects the plain table through a temporary Table that lasts only for this statement.
        QVERIFY(Table::open(path)->setPassword(u("旧密码")));
        {
            auto t = Table::open(path, u("旧密码"));
            QVERIFY(t);
            QVERIFY(t->setPassword(u("new 新")));
            // Values stay readable through the same Table right after the change.
            QCOMPARE(t->text(40, u("登陆密码")), u("密码39"));
        }
        // The old password no longer opens the table.
        QVERIFY(!Table::open(path, u("旧密码")));
        const QList<Record> expected = contents(path, u("new 新"));
        QCOMPARE(expected.size(), 40);
        // Only the three given values are compared; the rest are empty padding.
        for (int i = 0; i < 40; ++i) QCOMPARE(expected.at(i).mid(0, 3), rows.at(i));

        // An empty text is a password too: the table stays protected.
        QVERIFY(Table::open(path, u("new 新"))->setPassword(QString()));
        // Opening without a password now succeeds, since the empty text is the password.
        auto t = Table::open(path);
        QVERIFY(t);
        QVERIFY(t->isProtected());
        QCOMPARE(t->readAll().value(), expected);
        // The values stay sealed in the file.
        QVERIFY(!containsText(fileBytes(path), u("密码39")));
        QVERIFY(!Table::open(path, u("new 新")));
    }

    // A key derived once opens the table again without a derivation, until the password changes.
    void derivedKeyOpensUntilThePasswordChanges() {
        const QString path = m_dir.filePath(QStringLiteral("keyed.edb"));
        QVERIFY(Table::createProtected(path, schemas::vault(), u("246813")));
        QCOMPARE(Table::protectionOf(path), Table::ProtectionState::Protected);
        // deriveKey checks the password and gives nothing for a wrong one.
        QVERIFY(!Table::deriveKey(path, u("246814")));
        auto key = Table::deriveKey(path, u("246813"));
        QVERIFY(key);
        {
            // The key opens the table in place of the password.
            auto t = Table::open(path, *key);
            QVERIFY(t && t->isProtected());
            QVERIFY(t->append({u("站"), u("user"), u("pw")}));
        }
        QCOMPARE(Table::open(path, *key)->text(1, u("登陆密码")), u("pw"));
        // Changing the password makes the old key stale: opening with it fails with a message,
        // while the new password still reads the value.
        QVERIFY(Table::open(path, u("246813"))->setPassword(u("new")));
        QString error;
        QVERIFY(!Table::open(path, *key, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(Table::open(path, u("new"))->text(1, u("登陆密码")), u("pw"));

        // A plain table never passes for a protected one.
        const QString plain = makeTable(schemas::vault(), {{u("a")}});
        QCOMPARE(Table::protectionOf(plain), Table::ProtectionState::Plain);
        // Neither a password, a key nor a derivation with an empty password gets a plain table
        // opened as protected.
        QVERIFY(!Table::open(plain, u("any password")));
        QVERIFY(!Table::open(plain, *key));
        QVERIFY(!Table::deriveKey(plain, u("")));
        QCOMPARE(Table::protectionOf(m_dir.filePath(u("missing.edb"))),
                 Table::ProtectionState::Unreadable);
    }

    // Removing protection rows from the file never turns a protected table into a plain one.
    void lostProtectionDataIsDamage_data() {
        QTest::addColumn<QByteArray>("sql");
        // Each case deletes rows from meta: only the salt, every protection row but the one named
        // protected, or all of them.
        QTest::newRow("salt") << QByteArray("DELETE FROM meta WHERE key='salt'");
        QTest::newRow("all but the mark")
            << QByteArray("DELETE FROM meta WHERE key IN ('salt','kdf_ops','kdf_mem','verifier')");
        QTest::newRow("every protection row") << QByteArray(
            "DELETE FROM meta WHERE key IN ('salt','kdf_ops','kdf_mem','verifier','protected')");
    }
    void lostProtectionDataIsDamage() {
        QFETCH(QByteArray, sql);
        const QString path = makeTable(schemas::vault(), {{u("站"), u("user"), u("秘密")}});
        QVERIFY(Table::open(path)->setPassword(u("246813")));
        QVERIFY(rawSql(path, sql.constData()));
        const QByteArray before = fileBytes(path);
        // Tries no password, the right one and a wrong one; at most the empty password may open
        // the table, and only as a damaged one.
        for (const QString& pw : {QString(), u("246813"), u("other")}) {
            auto t = Table::open(path, pw);
            // Where the whole protection is gone, the sealed values still give it away: the table
            // cannot be protected anew over them.
            if (t) {
                QVERIFY(!t->isProtected());
                QVERIFY(pw.isEmpty());
                QVERIFY(!t->readAll());
                QVERIFY(t->isDamaged());
                QVERIFY(!t->setPassword(u("246813")));
            }
        }
        // None of these attempts, the refused setPassword included, writes to the file.
        QCOMPARE(fileBytes(path), before);
    }

    // A value that does not decrypt is damage for the caller, and a password change never seals
    // it again as a valid value.
    void undecryptableValueIsReportedNotResealed() {
        const QString path = makeTable(schemas::vault(), {{u("站1"), u("a")}, {u("站2"), u("b")}});
        QVERIFY(Table::open(path)->setPassword(u("246813")));
        // Replaces the last record's f2 with 60 zero bytes in place of its sealed value.
        QVERIFY(rawSql(
            path, "UPDATE records SET f2=zeroblob(60) WHERE id=(SELECT max(id) FROM records)"));
        const QByteArray before = fileBytes(path);
        // The password still opens the table; only reading the records fails.
        auto t = Table::open(path, u("246813"));
        QVERIFY(t);
        QVERIFY(!t->readAll());
        QVERIFY(t->isDamaged());
        // setPassword is refused, so the bad value is not sealed anew under a new password.
        QVERIFY(!t->setPassword(u("new")));
        t.reset();
        QCOMPARE(fileBytes(path), before);
        // The old password still opens the table.
        QVERIFY(Table::open(path, u("246813")));
    }

    // A sealed value is bound to its field and its record: moved anywhere else by hand, it is
    // damage, not a value of its new place. A value kept from a deleted record does not fit the
    // record appended after it either.
    void sealedValueMovedIsDamage_data() {
        QTest::addColumn<QByteArray>("sql");
        // Copies record 1's f3 over record 2's.
        QTest::newRow("to another record")
            << QByteArray("UPDATE records SET f3=(SELECT f3 FROM records WHERE id=1) WHERE id=2");
        // Copies record 1's f3 into its own f4.
        QTest::newRow("to another field")
            << QByteArray("UPDATE records SET f4=(SELECT f3 FROM records WHERE id=1) WHERE id=1");
        // Copies every field of record 2 onto record 1, so the values move together and still
        // count as damage.
        QTest::newRow("whole records exchange values") << QByteArray(
            "UPDATE records SET f1=(SELECT f1 FROM records WHERE id=2),"
            " f2=(SELECT f2 FROM records WHERE id=2), f3=(SELECT f3 FROM records WHERE id=2),"
            " f4=(SELECT f4 FROM records WHERE id=2), f5=(SELECT f5 FROM records WHERE id=2),"
            " f6=(SELECT f6 FROM records WHERE id=2) WHERE id=1");
        // Puts the value kept from deleted record 3 into the record appended after it.
        QTest::newRow("kept from a deleted record") << QByteArray(
            "UPDATE records SET f3=(SELECT value FROM meta WHERE key='kept')"
            " WHERE id=(SELECT max(id) FROM records)");
    }
    void sealedValueMovedIsDamage() {
        QFETCH(QByteArray, sql);
        const QString path = m_dir.filePath(u("bound%1.edb").arg(++m_serial));
        QVERIFY(Table::createProtected(path, schemas::vault(), u("246813")));
        {
            auto t = Table::open(path, u("246813"));
            QVERIFY(t->appendMany({{u("站1"), u("a"), u("pw1"), u("pay1")},
                                   {u("站2"), u("b"), u("pw2"), u("pay2")},
                                   {u("站3"), u("c"), u("pw3"), u("pay3")}}));
        }
        // The last record's password is kept aside, the record deleted and a new one appended.
        QVERIFY(rawSql(path,
                       "INSERT INTO meta(key, value) SELECT 'kept', f3 FROM records"
                       " WHERE id=(SELECT max(id) FROM records)"));
        {
            // The kept copy now sits in meta while the store removes record 3 and appends record
            // 4.
            auto t = Table::open(path, u("246813"));
            QVERIFY(t->remove(3));
            QVERIFY(t->append({u("站4"), u("d"), u("pw4"), u("pay4")}));
            QVERIFY(t->swap(1, 2));  // values moved by the store itself stay readable
            QCOMPARE(t->readAll()->at(0).at(2).toString(), u("pw2"));
        }
        QVERIFY(rawSql(path, sql.constData()));
        auto t = Table::open(path, u("246813"));
        QVERIFY(t);
        QVERIFY(!t->readAll());
        QVERIFY(t->isDamaged());
    }

    // A vault sealed before values were bound to their records (field position only) opens with
    // its password, keeps every value, and is sealed anew in the bound form at that first open.
    void tableSealedInTheEarlierFormIsRead() {
        const QString path = m_dir.filePath(u("earlier.edb"));
        // STORE_DATA_DIR comes from the build; the fixture is copied so the test never changes it.
        QVERIFY(QFile::copy(QStringLiteral(STORE_DATA_DIR "/vault-v1-field-bound.edb"), path));
        // QFile::copy keeps the source's permissions, so the copy is made writable for the open
        // that reseals it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QList<Record> expected = {
            {u("旧网站1"), u("old1"), u("登陆甲"), u("pay1"), u("13800000001"), u("备注1")},
            {u("旧网站2"), u("old2"), u("pw2"), u("支付乙"), QString(), QString()},
            {u("旧网站3"), u("old3"), u("pw3"), u("pay3"), u("139"), u("r3")}};
        // A wrong password is refused.
        QVERIFY(!Table::open(path, u("246814")));
        QCOMPARE(contents(path, u("246813")), expected);
        // Now bound: a value moved to another record no longer reads.
        QCOMPARE(contents(path, u("246813")), expected);
        // Copies record 1's f3 onto record 2, the move that binding turns into damage.
        QVERIFY(
            rawSql(path, "UPDATE records SET f3=(SELECT f3 FROM records WHERE id=1) WHERE id=2"));
        auto t = Table::open(path, u("246813"));
        QVERIFY(t && !t->readAll() && t->isDamaged());
    }

    // The way out of a damaged table reads what still decrypts and names what does not.
    void readableValuesOfADamagedTable() {
        const QString path = makeTable(schemas::vault(), {{u("站1"), u("a"), u("pw1")},
                                                          {u("站2"), u("b"), u("pw2")},
                                                          {u("站3"), u("c"), u("pw3")}});
        QVERIFY(Table::open(path)->setPassword(u("246813")));
        // Breaks only record 2's f3, its third field.
        QVERIFY(rawSql(path, "UPDATE records SET f3=zeroblob(60) WHERE id=2"));
        const QByteArray before = fileBytes(path);
        auto t = Table::open(path, u("246813"));
        QVERIFY(t && !t->readAll());
        int lost = -1;
        // readReadable returns every record and sets lost to the number of values that did not
        // decrypt; those values are left invalid.
        const auto records = t->readReadable(&lost);
        QVERIFY(records);
        QCOMPARE(lost, 1);
        QCOMPARE(records->size(), 3);
        QCOMPARE(records->at(0).at(2).toString(), u("pw1"));
        QCOMPARE(records->at(1).at(0).toString(), u("站2"));
        QVERIFY(!records->at(1).at(2).isValid());
        QCOMPARE(records->at(2).at(2).toString(), u("pw3"));
        t.reset();
        // Reading what is salvageable writes nothing.
        QCOMPARE(fileBytes(path), before);
    }

    // Each round starts a writer on the same table and kills it at a random moment; every round
    // must find whole batches, in order, and nothing else.
    void killedWriterLeavesAPrefix() {
        const QString path = makeTable(mixedSchema());
        int total = 0;
        for (int round = 0; round < 8; ++round) {
            QProcess child;
            // The child is this same executable, started with the child flag and the table path.
            child.start(QCoreApplication::applicationFilePath(), {u(kChildFlag), path});
            QVERIFY(child.waitForStarted());
            // Waits for the child's ready line, which is printed only after its first batch is
            // committed.
            QVERIFY(child.waitForReadyRead(20000));
            // A random pause of 0 to 59 ms places the kill at different points within a batch.
            QThread::msleep(QRandomGenerator::global()->bounded(60));
            child.kill();  // SIGKILL: no clean-up of any kind
            QVERIFY(child.waitForFinished());

            QString error;
            auto t = Table::open(path, {}, &error);
            QVERIFY2(t, qPrintable(error));
            const QList<Record> rows = t->readAll().value_or(QList<Record>{});
            // Each round adds at least one batch, the one committed before ready.
            QVERIFY(rows.size() >= total + kChildBatch);
            QCOMPARE(rows.size() % kChildBatch, 0);  // a batch is all or nothing
            // Every row, old and new, must match the sequence numbered from 1.
            for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows.at(i), childRecord(i + 1));
            total = int(rows.size());
        }
        // SQLite may leave a journal that holds nothing to roll back; the next write replaces it.
        QVERIFY(Table::open(path)->append(childRecord(total + 1)));
        // After that append no journal or log remains, and the table holds exactly one more
        // record.
        QVERIFY(!hasSidecar(path));
        QCOMPARE(contents(path).size(), total + 1);
    }
};

// Started with the child flag and a path, the program only appends until it is killed, building no
// QCoreApplication and running no test; otherwise it runs StoreTest through QTest.
int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], kChildFlag) == 0)
        return appendUntilKilled(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    StoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store.moc"
