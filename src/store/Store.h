#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// Record tables: one file per table (".edb"), a fixed schema of typed fields, records addressed by
// position 1..count in table order. A removal closes the gap. Reads past the end give empty values
// of the field's type; writes there change nothing. Every mutating call is one transaction.
//
// Usage pattern of the program: open the table, do the work, let the Table go out of scope. No
// table stays open between two user events.
//
// A table that cannot be read is never taken for an empty one. open() gives nullptr when the file
// is missing or is not a usable table; once open, readAll() gives std::nullopt when the records
// could not be read (a damaged record, a failing disk), and readable() tells the same for callers
// that go by count() and the single reads (which give 0 and empty values then). After a failed
// read a caller writes nothing back and tells the user, e.g. with unreadableMessage():
//
//     auto t = Table::open(path);
//     const auto records = t ? t->readAll() : std::nullopt;
//     if (!records) { prompter.message(Table::unreadableMessage(path)); return; }
//
// Text values are cut to their field's limit on the way in and on the way out, so a file edited
// elsewhere cannot hand a page a value of megabytes.
//
// A Table is used by one thread at a time; each has its own database connection. It keeps the
// records in memory after the first read, so a full scan costs one query. Commits made meanwhile
// through another Table on the same file are picked up by readAll() and by every write (which
// locks the file and resolves positions against its current content), not by count() or reads.

enum class FieldType { Integer = 3, DateTime = 8, Text = 10, Blob = 11 };

struct Field {
    QString name;  // at most 16 GBK bytes, unique in a table (case-insensitive)
    FieldType type;
    int maxLength = 0;  // GBK bytes, Text only (1..1024)

    friend bool operator==(const Field&, const Field&) = default;
};

using Schema = QList<Field>;
// One record's values in schema order. Integer: int; DateTime: QDateTime (invalid = no date);
// Text: QString; Blob: QByteArray.
using Record = QVariantList;

class TableKey;

class Table {
public:
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Makes a new empty table; an existing file of that name is replaced. Fails when the folder
    // does not exist or the schema is invalid (name too long or repeated, text length outside
    // 1..1024).
    static bool create(const QString& path, const Schema& schema, QString* error = nullptr);

    // Opens a table of ours. Fails (nullptr, error text) when the file is missing, is not one of
    // our tables (garbage, truncated, empty, other format), or the password does not match.
    static std::unique_ptr<Table> open(const QString& path, const QString& password = {},
                                       QString* error = nullptr);

    const Schema& schema() const;
    QString path() const;
    int count() const;
    int fieldIndex(const QString& name) const;  // -1 when the table has no such field

    // Reads: record 1..count. Out of range gives the empty value of the field's type.
    QVariant read(int record, const QString& field) const;
    QString text(int record, const QString& field) const;
    int integer(int record, const QString& field) const;
    QDateTime dateTime(int record, const QString& field) const;
    Record record(int record) const;  // all fields in schema order
    // Every record, in table order (a full scan); std::nullopt when the records could not be read.
    std::optional<QList<Record>> readAll() const;
    // True when the records can be read; false means count() and the reads above stand for
    // nothing, not for an empty table.
    bool readable() const;
    // What a page shows when a table it needs could not be opened or read. The file is named so the
    // user can restore it from a copy; nothing was written to it.
    static QString unreadableMessage(const QString& path);

    // Writes: text is cut to the field's limit in GBK bytes at a character boundary.
    bool write(int record, const QString& field, const QVariant& value);
    bool writeRecord(int record, const Record& values);  // the first values.size() fields
    // Values for the first k fields in schema order; the rest are empty text, 0 or no date.
    bool append(const Record& values);
    bool appendMany(const QList<Record>& records);  // one transaction
    bool replaceAll(const QList<Record>& records);  // clear + append, one transaction
    bool remove(int record);                        // the records behind move down
    bool removeMany(QList<int> records);            // one transaction
    // (positions as before the call; those without a record are skipped and make it false)
    bool clear();
    bool swap(int a, int b);  // exchange two records' values
    // Lets text field `field` (0-based) hold up to maxLength bytes; a field never narrows, and the
    // stored values stay as they are. For tables made before their schema widened a field. False
    // when the field is not text, the length is out of range or the table cannot be written.
    bool widenText(int field, int maxLength);

    // ---- Password protection ------------------------------------------------------------------
    // Protects the table with a password. Re-encrypts every value in one transaction; from then on
    // open() needs the new password. A protected table stays protected: an empty text is then a
    // password like any other. Refused (false) when a value does not decrypt, so a damaged value is
    // never sealed again as a valid one, and on an unprotected table that holds sealed values (its
    // protection data was lost).
    bool setPassword(const QString& password);
    bool isProtected() const;

    // Makes a new table that is protected from its first byte: there is no moment at which the
    // file exists without its protection.
    static bool createProtected(const QString& path, const Schema& schema, const QString& password,
                                QString* error = nullptr);

    // Derives the key of a protected table from its password (the slow step, on purpose) and checks
    // it. Fails on a wrong password and on a table that is not protected.
    static std::unique_ptr<TableKey> deriveKey(const QString& path, const QString& password,
                                               QString* error = nullptr);
    // Opens a protected table with a key derived before: no new derivation. Fails when the table is
    // not protected or its password changed since the key was derived.
    static std::unique_ptr<Table> open(const QString& path, const TableKey& key,
                                       QString* error = nullptr);

    // Whether the file at `path` is one of our tables and protected, without deriving any key.
    enum class ProtectionState { Unreadable, Plain, Protected };
    static ProtectionState protectionOf(const QString& path);

    // True once a read met a value that does not decrypt: the table is damaged (its reads then give
    // nothing, and no write is made on top of them).
    bool isDamaged() const;
    // The way out of a damaged table: every record as far as it can be read, a value that does not
    // decrypt given as an invalid QVariant (and counted in *lostValues). std::nullopt when the
    // records cannot be read at all. Writes nothing.
    std::optional<QList<Record>> readReadable(int* lostValues = nullptr) const;

private:
    struct Impl;
    explicit Table(std::unique_ptr<Impl> impl);
    static std::unique_ptr<Table> openChecked(const QString& path, const QString* password,
                                              const TableKey* key, QString* error);
    std::unique_ptr<Impl> d;
};

// The key of a protected table, bound to the table's current protection. Wiped when destroyed.
class TableKey {
public:
    ~TableKey();
    TableKey(const TableKey&) = delete;
    TableKey& operator=(const TableKey&) = delete;

private:
    friend class Table;
    struct Impl;
    explicit TableKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The table schemas of the system.
namespace schemas {
const Schema& toolTabs();   // tools/我的工具_子夹.edb
const Schema& toolItems();  // tools/我的工具_列表框文件.edb
const Schema& outline();    // 备课管理 tables
const Schema& roster();
const Schema& leave();
const Schema& memo();
const Schema& overtime();
const Schema& holiday();  // 个人资源/课表/节假日.edb
const Schema& swap();     // 个人资源/课表/调课.edb
const Schema& vault();
const Schema& skin();
const Schema& dutyRota();     // class/<S>/<S>值日安排.edb
const Schema& pickHistory();  // class/<S>/<S>点名记录.edb
}  // namespace schemas
