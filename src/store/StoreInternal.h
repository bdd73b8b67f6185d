#pragma once

// Private to the store: what its three parts (file, protection, table) share.

#include <sodium.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "base/GbkText.h"
#include "store/Store.h"

// File layout. Each table is one SQLite database:
//   meta(key, value)                      format version; for a protected table the salt, the
//                                          key-derivation limits and a verifier
//   fields(pos, name, type, max_length)   the schema, so a table can be checked on its own
//   records(id, f1 .. fn)                 one row per record; table order is id order
// Text is stored as UTF-8 (its limit counts GBK bytes); a date and time as local wall-clock text;
// a byte block in the record itself, so a table never needs a companion file. The header carries
// our application id and format version so that any other file is refused before anything in it
// is touched.
//
// Durability: the default rollback journal with synchronous=FULL. A write-ahead log would leave
// -wal/-shm files beside every table and buys nothing here, since tables are opened per operation
// and never read concurrently for long; the rollback journal keeps a table a single file except
// during a write, and a journal left by a crash is rolled back on the next open.
//
// Protection: a key is derived from the password with Argon2id and a random salt kept in the file;
// every value of every record is sealed with XChaCha20-Poly1305 under its own random nonce, with
// the field position and the record's id as associated data, so a sealed value moved to another
// field or record no longer opens. Tables sealed before the record was bound in (field position
// only, no "bound" row in meta) are read as they are and sealed anew, bound, at their first open
// with the key. Ids of a protected table are never handed out twice ("next_id"): a value kept
// from a deleted record must not fit the next one. A sealed known text makes a wrong password
// fail at open. secure_delete keeps replaced values from lingering in free space of the file.

namespace store_detail {

inline constexpr int kApplicationId = 0x5A454442;  // "ZEDB"
inline constexpr int kFormatVersion = 1;
inline constexpr int kMaxNameBytes = 16;
inline constexpr int kMaxTextBytes = 1024;
inline constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
inline constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
inline constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
inline constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES;
inline constexpr quint32 kVerifierTag = 0xFFFFFFFFu;
inline constexpr char kVerifierText[] = "Zevrin2.1 table key check";
inline constexpr int kBusyTimeoutMs = 3000;

// Key material lives only here and is wiped when the table closes or the key changes.
struct Key {
    unsigned char bytes[kKeyBytes];
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

struct KdfParams {
    QByteArray salt;
    qint64 ops = 0;
    qint64 mem = 0;
};

// A value as it goes into a column.
struct Stored {
    enum Kind { Null, Int, Text, Blob } kind = Null;
    qint64 i = 0;
    QByteArray bytes;
};

class Statement {
public:
    Statement(sqlite3* db, const QByteArray& sql) {
        m_rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK && m_st; }
    sqlite3_stmt* get() const { return m_st; }
    int step() { return sqlite3_step(m_st); }
    void reset() {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_rc = SQLITE_ERROR;
};

// The file: opening, checking, durability (StoreFile.cpp).
QString tr(const char* text);
void setError(QString* error, const QString& text);
QString nativePath(const QString& path);
bool validateSchema(const Schema& schema, QString* why);
const char* declaredType(FieldType t);
bool execSql(sqlite3* db, const char* sql);
void configure(sqlite3* db);
bool looksLikeOurs(const QString& path);
bool renameOver(const QString& from, const QString& to);
void syncFolder(const QString& folder);
void removeSidecars(const QString& path);
bool readMeta(sqlite3* db, QHash<QString, QVariant>* meta);
bool writeMeta(sqlite3* db, const char* key, const Stored& value);
Stored storedInt(qint64 i);
Stored storedBlob(const QByteArray& b);

// Protection: key derivation and sealing (StoreCrypto.cpp).
bool sodiumReady();
std::unique_ptr<Key> deriveKey(const QString& password, const KdfParams& p);
// Associated data: the field position (1..n, or kVerifierTag) alone, as first written, or with the
// record's id.
QByteArray fieldData(quint32 tag);
QByteArray recordData(int field, qint64 id);
QByteArray seal(const Key& key, const QByteArray& plain, const QByteArray& ad);
std::optional<QByteArray> unseal(const Key& key, const char* data, int size, const QByteArray& ad);
void wipe(QByteArray& bytes);

// New protection for a password: fresh salt, key and verifier.
struct Protection {
    KdfParams kdf;
    std::unique_ptr<Key> key;
    QByteArray verifier;
};

std::optional<Protection> newProtection(const QString& password);
bool storeProtection(sqlite3* db, const Protection* p);

// Builds a new table file (beside the target, moved over it when complete); protected from the
// start when `protection` is given.
bool createFile(const QString& path, const Schema& schema, const Protection* protection,
                QString* error);

// The key-derivation limits a file may name: a doctored one must not make open take minutes or
// gigabytes.
bool acceptableKdf(const KdfParams& p);

// Statements over the records (StoreTable.cpp).
int bind(sqlite3_stmt* st, int index, const Stored& v);
QByteArray columnList(int n);
QByteArray placeholders(int n);
QByteArray assignments(int n);

}  // namespace store_detail

// The store's own files only.
using namespace store_detail;

struct TableKey::Impl {
    KdfParams kdf;
    Key key;
};

struct Table::Impl {
    sqlite3* db = nullptr;
    QString path;
    Schema schema;
    std::unique_ptr<Key> key;      // set while the table is protected
    KdfParams kdf;                 // how `key` was derived (protected tables)
    bool protectedFile = false;    // the file carries protection data (also when opened to look)
    mutable bool damaged = false;  // a value did not decrypt
    bool recordBound = false;      // sealed values carry their record's id (see the file layout)
    sqlite3_stmt* versionStmt = nullptr;

    mutable bool loaded = false;
    mutable qint64 dataVersion = -1;
    mutable QList<qint64> ids;
    // A record in memory is one block: n + 1 offsets (4 bytes each) of the fields' bytes, then the
    // bytes. Integer: 4 bytes; date and time: 8 bytes of milliseconds since the epoch, none for no
    // date; text: UTF-8; byte block: as is. One allocation per record keeps loading and dropping a
    // table of thousands of records cheap; a read decodes only the field it asks for.
    mutable QList<QByteArray> rows;
    // A local date and time to milliseconds since the epoch and back asks the C library for the
    // time zone, which reads the zone file's status on every call when TZ is not set. A scan of a
    // leave table meets the same few days thousands of times, so each conversion is made once.
    mutable QHash<QByteArray, qint64> msOfStoredDate;
    mutable QHash<qint64, QDateTime> dateOfMs;

    ~Impl() {
        sqlite3_finalize(versionStmt);
        sqlite3_close_v2(db);
    }

    int fieldCount() const { return int(schema.size()); }

    void warn(const char* what) const {
        qWarning("Table %s: %s: %s", qUtf8Printable(nativePath(path)), what, sqlite3_errmsg(db));
    }

    bool exec(const char* sql) const {
        if (execSql(db, sql)) return true;
        warn(sql);
        return false;
    }

    qint64 readDataVersion() const {
        qint64 v = -1;
        if (sqlite3_step(versionStmt) == SQLITE_ROW) v = sqlite3_column_int64(versionStmt, 0);
        sqlite3_reset(versionStmt);
        return v;
    }

    // Callers name fields with the same few string constants over and over (a full scan reads
    // every field of every record), so the string that last named each field is kept: a shared
    // string cannot change under us, so the same data pointer means the same name.
    mutable QList<QString> namedBy;

    int fieldOf(const QString& name, const char* operation) const {
        if (namedBy.size() != fieldCount()) namedBy.resize(fieldCount());
        if (!name.isEmpty()) {
            for (int i = 0; i < fieldCount(); ++i) {
                const QString& seen = namedBy.at(i);
                if (seen.constData() == name.constData() && seen.size() == name.size()) return i;
            }
        }
        int found = -1;
        for (int i = 0; i < fieldCount() && found < 0; ++i)
            if (schema.at(i).name == name) found = i;
        for (int i = 0; i < fieldCount() && found < 0; ++i)
            if (schema.at(i).name.compare(name, Qt::CaseInsensitive) == 0) found = i;
        if (found >= 0) {
            namedBy[found] = name;
            return found;
        }
        qWarning("Table %s: %s of unknown field \"%s\"", qUtf8Printable(nativePath(path)),
                 operation, qUtf8Printable(name));
        return -1;
    }

    QVariant emptyValue(int f) const {
        switch (schema.at(f).type) {
            case FieldType::Integer:
                return 0;
            case FieldType::DateTime:
                return QDateTime();
            case FieldType::Blob:
                return QByteArray();
            case FieldType::Text:
                break;
        }
        return QString();
    }

    Record emptyRecord() const {
        Record r;
        r.reserve(fieldCount());
        for (int f = 0; f < fieldCount(); ++f) r.append(emptyValue(f));
        return r;
    }

    // The value exactly as it will read back.
    QVariant normalize(int f, const QVariant& v) const {
        const Field& field = schema.at(f);
        switch (field.type) {
            case FieldType::Integer: {
                const qint64 i = v.toLongLong();
                return int(std::clamp<qint64>(i, INT32_MIN, INT32_MAX));
            }
            case FieldType::DateTime: {
                const QDateTime dt = v.toDateTime();
                return dt.isValid() ? dt.toLocalTime() : QDateTime();
            }
            case FieldType::Blob:
                return v.toByteArray();
            case FieldType::Text:
                break;
        }
        const QString s = v.toString();
        // No UTF-16 unit takes more than two GBK bytes, so most values need no encoding at all.
        if (s.size() * 2 <= field.maxLength) return s;
        return gbk::truncate(s, field.maxLength);
    }

    static QByteArray dateText(const QDateTime& dt) {
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1()
                            : QByteArray();
    }

    static QDateTime parseDate(const char* data, int size) {
        if (size <= 0) return {};
        // Our own "yyyy-MM-ddTHH:mm:ss.zzz" is read directly: a long list reads thousands of
        // dates, and the general ISO parser costs several times more per value.
        if (size == 23) {
            auto digits = [data](int at, int count) {
                int v = 0;
                for (int i = at; i < at + count; ++i) {
                    if (data[i] < '0' || data[i] > '9') return -1;
                    v = v * 10 + (data[i] - '0');
                }
                return v;
            };
            if (data[4] == '-' && data[7] == '-' && data[10] == 'T' && data[13] == ':' &&
                data[16] == ':' && data[19] == '.') {
                const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
                const QTime time(digits(11, 2), digits(14, 2), digits(17, 2), digits(20, 3));
                if (date.isValid() && time.isValid()) return QDateTime(date, time);
            }
        }
        return QDateTime::fromString(QString::fromLatin1(data, size), Qt::ISODateWithMs);
    }

    // Date and time are kept as local wall-clock text: a memo set for 9:00 stays at 9:00 whatever
    // happens to the machine's time zone.
    QByteArray sealingData(int f, qint64 id) const {
        return recordBound ? recordData(f + 1, id) : fieldData(quint32(f + 1));
    }

    // `id`: the record the value belongs to (only sealed values use it).
    Stored toStored(int f, const QVariant& value, const Key* k, qint64 id) const {
        const FieldType type = schema.at(f).type;
        Stored s;
        if (!k) {
            switch (type) {
                case FieldType::Integer:
                    s.kind = Stored::Int;
                    s.i = value.toInt();
                    break;
                case FieldType::DateTime:
                    s.bytes = dateText(value.toDateTime());
                    s.kind = s.bytes.isEmpty() ? Stored::Null : Stored::Text;
                    break;
                case FieldType::Text:
                    s.kind = Stored::Text;
                    s.bytes = value.toString().toUtf8();
                    break;
                case FieldType::Blob:
                    s.kind = Stored::Blob;
                    s.bytes = value.toByteArray();
                    break;
            }
            return s;
        }
        QByteArray plain;
        switch (type) {
            case FieldType::Integer:
                plain.resize(4);
                qToLittleEndian<qint32>(value.toInt(), plain.data());
                break;
            case FieldType::DateTime:
                plain = dateText(value.toDateTime());
                break;
            case FieldType::Text:
                plain = value.toString().toUtf8();
                break;
            case FieldType::Blob:
                plain = value.toByteArray();
                break;
        }
        s.kind = Stored::Blob;
        s.bytes = seal(*k, plain, sealingData(f, id));
        if (type != FieldType::Blob) wipe(plain);
        return s;
    }

    static QByteArray assemble(const QByteArrayView* views, int n) {
        qsizetype total = qsizetype(n + 1) * 4;
        for (int f = 0; f < n; ++f) total += views[f].size();
        QByteArray out(total, Qt::Uninitialized);
        char* p = out.data();
        qint32 offset = (n + 1) * 4;
        for (int f = 0; f < n; ++f) {
            qToLittleEndian<qint32>(offset, p + 4 * f);
            if (!views[f].isEmpty()) std::memcpy(p + offset, views[f].data(), views[f].size());
            offset += qint32(views[f].size());
        }
        qToLittleEndian<qint32>(offset, p + 4 * n);
        return out;
    }

    // Canonical values (see normalize) to a record block.
    QByteArray pack(const Record& values) const {
        const int n = fieldCount();
        QVarLengthArray<QByteArrayView, 32> views(n);
        std::fill(views.begin(), views.end(), QByteArrayView());  // not initialised by Qt
        QVarLengthArray<QByteArray, 32> owned(n);
        QVarLengthArray<std::array<char, 8>, 32> small(n);
        for (int f = 0; f < n; ++f) {
            const QVariant& v = values.at(f);
            switch (schema.at(f).type) {
                case FieldType::Integer:
                    qToLittleEndian<qint32>(v.toInt(), small[f].data());
                    views[f] = QByteArrayView(small[f].data(), 4);
                    break;
                case FieldType::DateTime: {
                    const QDateTime dt = v.toDateTime();
                    if (dt.isValid()) {
                        qToLittleEndian<qint64>(dt.toMSecsSinceEpoch(), small[f].data());
                        views[f] = QByteArrayView(small[f].data(), 8);
                    }
                    break;
                }
                case FieldType::Text:
                    owned[f] = v.toString().toUtf8();
                    views[f] = owned[f];
                    break;
                case FieldType::Blob:
                    owned[f] = v.toByteArray();
                    views[f] = owned[f];
                    break;
            }
        }
        return assemble(views.data(), n);
    }

    // UTF-8 text cut to maxBytes GBK bytes at a whole character, as a write would have cut it. A
    // file changed by other means may hold a value of any length; the lists that show it are not
    // made for megabytes. No character takes more than four UTF-8 bytes or fewer than one GBK
    // byte, so only the first 4 * maxBytes bytes (back to the start of a character) can matter.
    static bool surelyFits(QByteArrayView utf8, int maxBytes) {
        if (utf8.size() <= maxBytes) return true;  // no character has more GBK bytes than UTF-8
        qsizetype characters = 0;                  // and none more than two GBK bytes
        for (char c : utf8) characters += (uchar(c) & 0xC0) != 0x80;
        return characters * 2 <= maxBytes;
    }
    static QByteArray fitText(QByteArrayView utf8, int maxBytes) {
        qsizetype end = std::min<qsizetype>(utf8.size(), qsizetype(maxBytes) * 4);
        if (end < utf8.size())
            while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80) --end;
        return gbk::truncate(QString::fromUtf8(utf8.first(end)), maxBytes).toUtf8();
    }

    // The current row of a query over id, f1..fn (columns 0..n) to a record block. A value that
    // does not decrypt is damage; with `lost` it is only noted there (its field, from 0) and read
    // as empty.
    QByteArray packRow(sqlite3_stmt* st, QList<int>* lost = nullptr) const {
        const qint64 id = sqlite3_column_int64(st, 0);
        const int n = fieldCount();
        QVarLengthArray<QByteArrayView, 32> views(n);
        std::fill(views.begin(), views.end(), QByteArrayView());  // not initialised by Qt
        QVarLengthArray<QByteArray, 32> owned(n);
        QVarLengthArray<std::array<char, 8>, 32> small(n);
        QVarLengthArray<QByteArray, 32> fitted(n);
        for (int f = 0; f < n; ++f) {
            const int col = f + 1;
            const FieldType type = schema.at(f).type;
            const int ct = sqlite3_column_type(st, col);
            QByteArrayView stored;  // text of a date, 4 sealed bytes of an integer, or the value
            qint64 number = 0;
            if (key) {
                std::optional<QByteArray> plain;
                if (ct == SQLITE_BLOB)
                    plain = unseal(*key, static_cast<const char*>(sqlite3_column_blob(st, col)),
                                   sqlite3_column_bytes(st, col), sealingData(f, id));
                if (!plain) {
                    // Damage, not an empty value: load() fails, so nobody reads it as empty or
                    // writes the table back without it.
                    qWarning("Table %s: a value of field \"%s\" does not decrypt",
                             qUtf8Printable(nativePath(path)), qUtf8Printable(schema.at(f).name));
                    if (lost)
                        lost->append(f);
                    else
                        damaged = true;
                    plain = QByteArray();
                }
                owned[f] = std::move(*plain);
                stored = owned[f];
                if (type == FieldType::Integer && stored.size() == 4)
                    number = qFromLittleEndian<qint32>(stored.data());
            } else if (ct == SQLITE_BLOB && type != FieldType::Blob) {
                // A sealed value in a table without its protection data: not readable as text.
                qWarning("Table %s: a value of field \"%s\" is sealed, the table is not protected",
                         qUtf8Printable(nativePath(path)), qUtf8Printable(schema.at(f).name));
                if (lost)
                    lost->append(f);
                else
                    damaged = true;
            } else if (ct != SQLITE_NULL) {
                if (type == FieldType::Integer) {
                    number = sqlite3_column_int64(st, col);
                } else {
                    // Text as its raw bytes (the file is UTF-8, checked at open): asking for text
                    // would make SQLite copy every value just to add a terminating zero.
                    stored = QByteArrayView(static_cast<const char*>(sqlite3_column_blob(st, col)),
                                            sqlite3_column_bytes(st, col));
                }
            }
            switch (type) {
                case FieldType::Integer:
                    qToLittleEndian<qint32>(
                        qint32(std::clamp<qint64>(number, INT32_MIN, INT32_MAX)), small[f].data());
                    views[f] = QByteArrayView(small[f].data(), 4);
                    break;
                case FieldType::DateTime: {
                    const QByteArray key = QByteArray::fromRawData(stored.data(), stored.size());
                    auto known = msOfStoredDate.constFind(key);
                    if (known == msOfStoredDate.cend()) {
                        const QDateTime dt = parseDate(stored.data(), int(stored.size()));
                        if (!dt.isValid()) break;
                        known = msOfStoredDate.insert(QByteArray(stored.data(), stored.size()),
                                                      dt.toMSecsSinceEpoch());
                    }
                    qToLittleEndian<qint64>(*known, small[f].data());
                    views[f] = QByteArrayView(small[f].data(), 8);
                    break;
                }
                case FieldType::Text:
                    views[f] = stored;
                    if (!surelyFits(stored, schema.at(f).maxLength)) {
                        fitted[f] = fitText(stored, schema.at(f).maxLength);
                        views[f] = fitted[f];
                    }
                    break;
                case FieldType::Blob:
                    views[f] = stored;
                    break;
            }
        }
        QByteArray out = assemble(views.data(), n);
        if (key)
            for (QByteArray& plain : owned) wipe(plain);
        return out;
    }

    static QByteArrayView cellView(const QByteArray& row, int f) {
        const char* p = row.constData();
        const qint32 begin = qFromLittleEndian<qint32>(p + 4 * f);
        const qint32 end = qFromLittleEndian<qint32>(p + 4 * (f + 1));
        return QByteArrayView(p + begin, end - begin);
    }

    QVariant unpack(const QByteArray& row, int f) const {
        const QByteArrayView v = cellView(row, f);
        switch (schema.at(f).type) {
            case FieldType::Integer:
                return qFromLittleEndian<qint32>(v.data());
            case FieldType::DateTime: {
                if (v.size() != 8) return QDateTime();
                const qint64 ms = qFromLittleEndian<qint64>(v.data());
                auto known = dateOfMs.constFind(ms);
                if (known == dateOfMs.cend())
                    known = dateOfMs.insert(ms, QDateTime::fromMSecsSinceEpoch(ms));
                return *known;
            }
            case FieldType::Text:
                return QString::fromUtf8(v);
            case FieldType::Blob:
                break;
        }
        return v.toByteArray();
    }

    Record unpackAll(const QByteArray& row) const {
        Record r;
        r.reserve(fieldCount());
        for (int f = 0; f < fieldCount(); ++f) r.append(unpack(row, f));
        return r;
    }

    // The columns as a full scan reads them: as stored. SQLite reads a text value whole even to
    // measure or cut it (length() counts characters), so cutting it in SQL would only cost every
    // scan a copy of every value; packRow cuts what is too long.
    QByteArray readColumns() const { return columnList(fieldCount()); }

    // Reads every record in one query. Inside a write transaction it reads that transaction's
    // state; otherwise it opens a read transaction of its own so ids, values and the data version
    // belong together.
    bool load() const {
        const bool ownTransaction = sqlite3_get_autocommit(db);
        if (ownTransaction && !exec("BEGIN")) return false;
        const qint64 version = readDataVersion();
        Statement st(db, "SELECT id," + readColumns() + " FROM records ORDER BY id");
        QList<qint64> newIds;
        QList<QByteArray> newRows;
        int rc = SQLITE_ERROR;
        if (st.ok()) {
            while ((rc = st.step()) == SQLITE_ROW) {
                newIds.append(sqlite3_column_int64(st.get(), 0));
                newRows.append(packRow(st.get()));
            }
        }
        if (rc != SQLITE_DONE) warn("reading the records");
        if (ownTransaction) exec("COMMIT");
        if (rc != SQLITE_DONE || version < 0 || damaged) {
            loaded = false;
            return false;
        }
        ids = std::move(newIds);
        rows = std::move(newRows);
        dataVersion = version;
        loaded = true;
        return true;
    }

    // Brings the in-memory records up to date with commits of other connections.
    bool refresh() const {
        if (loaded && readDataVersion() == dataVersion) return true;
        return load();
    }

    bool ensureLoaded() const { return loaded || load(); }

    bool inRange(int record) const { return record >= 1 && record <= ids.size(); }

    // The block of a record, or nullptr where there is none (or no such field: *f < 0).
    const QByteArray* rowOf(int record, const QString& field, const char* operation, int* f) const {
        *f = fieldOf(field, operation);
        if (*f < 0 || !ensureLoaded() || !inRange(record)) return nullptr;
        return &rows.at(record - 1);
    }

    // The first id a new record of a protected table may take: above every id it has now and every
    // one it ever handed out. 0 when it cannot be read.
    qint64 firstFreeId() const {
        Statement st(db,
                     "SELECT max(coalesce((SELECT max(id) FROM records), 0) + 1,"
                     " coalesce((SELECT value FROM meta WHERE key='next_id'), 1))");
        return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    }

    // Inserts records at the end; the new rows' ids and blocks go to *outIds and *outRows (the
    // blocks only when asked for: a table nobody has read yet need not hold them).
    bool insertAll(const QList<Record>& records, QList<qint64>* outIds, QList<QByteArray>* outRows,
                   bool keepRows) const {
        const Impl& d = *this;
        const int n = d.fieldCount();
        // Sealed values are bound to their record's id, so it is chosen before the values are.
        const bool ownIds = d.key && d.recordBound;
        qint64 id = ownIds ? d.firstFreeId() : 0;
        if (ownIds && id <= 0) return false;
        Statement st(d.db, "INSERT INTO records(" + columnList(n) + (ownIds ? ",id" : "") +
                               ") VALUES(" + placeholders(n + (ownIds ? 1 : 0)) + ")");
        if (!st.ok()) return false;
        outIds->reserve(outIds->size() + records.size());
        if (keepRows) outRows->reserve(outRows->size() + records.size());
        for (const Record& values : records) {
            Record r;
            r.reserve(n);
            for (int f = 0; f < n; ++f) {
                r.append(f < values.size() ? d.normalize(f, values.at(f)) : d.emptyValue(f));
                if (bind(st.get(), f + 1, d.toStored(f, r.last(), d.key.get(), id)) != SQLITE_OK)
                    return false;
            }
            if (ownIds && sqlite3_bind_int64(st.get(), n + 1, id) != SQLITE_OK) return false;
            if (st.step() != SQLITE_DONE) return false;
            st.reset();
            outIds->append(sqlite3_last_insert_rowid(d.db));
            if (ownIds) ++id;
            if (keepRows) outRows->append(d.pack(r));
        }
        return !ownIds || records.isEmpty() || writeMeta(d.db, "next_id", storedInt(id));
    }

    // Seals every value anew bound to its record (see the file layout); in one transaction, with
    // the key the table was opened with. False (and nothing changed) when a value does not
    // decrypt or the file cannot be written.
    bool bindToRecords();
    // Writes every record in memory back sealed under `k` (inside a write transaction).
    bool resealAll(const Key* k) const;

    bool tooManyValues(const QList<Record>& records) const {
        const Impl& d = *this;
        for (const Record& r : records) {
            if (r.size() > d.fieldCount()) {
                qWarning("Table %s: %d values for %d fields", qUtf8Printable(nativePath(d.path)),
                         int(r.size()), d.fieldCount());
                return true;
            }
        }
        return false;
    }

    // One write transaction. It takes the write lock first, so positions are resolved against the
    // table as it is now, not as another connection left it before.
    class WriteTransaction {
    public:
        WriteTransaction(const Impl& d, bool needRecords) : m_d(d) {
            m_active = d.exec("BEGIN IMMEDIATE");
            if (!m_active) return;
            m_version = d.readDataVersion();
            if (d.loaded && m_version != d.dataVersion) d.loaded = false;
            if (needRecords && !d.loaded && !d.load()) rollback();
        }
        ~WriteTransaction() { rollback(); }
        WriteTransaction(const WriteTransaction&) = delete;
        WriteTransaction& operator=(const WriteTransaction&) = delete;

        bool ok() const { return m_active; }
        qint64 version() const { return m_version; }
        bool commit() {
            if (!m_active) return false;
            m_active = false;
            if (m_d.exec("COMMIT")) return true;
            execSql(m_d.db, "ROLLBACK");
            return false;
        }

    private:
        void rollback() {
            if (!m_active) return;
            m_active = false;
            execSql(m_d.db, "ROLLBACK");
        }

        const Impl& m_d;
        bool m_active = false;
        qint64 m_version = -1;
    };
};
