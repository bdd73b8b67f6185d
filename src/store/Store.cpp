#include "store/Store.h"

#include <sodium.h>
#include <sqlite3.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "base/GbkText.h"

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
// the field position as associated data. A sealed known text makes a wrong password fail at open.
// secure_delete keeps replaced values from lingering in free space of the file.

namespace {

constexpr int kApplicationId = 0x5A454442;  // "ZEDB"
constexpr int kFormatVersion = 1;
// Field names are measured in GBK bytes, as text values are, and validateSchema refuses longer
// names.
constexpr int kMaxNameBytes = 16;
// The largest maxLength a text field may declare. validateSchema accepts limits from 1 up to this
// value.
constexpr int kMaxTextBytes = 1024;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES;
// Associated data for the verifier. Field values use their position plus one as their tag, so the
// verifier's tag stays apart from theirs.
constexpr quint32 kVerifierTag = 0xFFFFFFFFu;
constexpr char kVerifierText[] = "Zevrin2.1 table key check";
// How long a connection waits for another connection's lock before a statement fails as busy.
constexpr int kBusyTimeoutMs = 3000;

// sodium_init runs only once, through the static local. Both 0 (just initialised) and 1 (already
// initialised) count as ready.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only converts UTF-8 source text to a QString. No translation lookup takes place.
QString tr(const char* text) {
    return QString::fromUtf8(text);
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Key material lives only here and is wiped when the table closes or the key changes.
struct Key {
    // The key has no copy constructor or assignment, so its bytes exist in one place only. The
    // destructor zeroes them when the owning unique_ptr releases them.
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

std::unique_ptr<Key> deriveKey(const QString& password, const KdfParams& p) {
    auto key = std::make_unique<Key>();
    QByteArray pw = password.toUtf8();
    // Argon2id runs over the UTF-8 bytes of the password with the salt and limits given. The
    // temporary UTF-8 copy is zeroed right after, whether or not derivation succeeded.
    const int rc = crypto_pwhash(key->bytes, kKeyBytes, pw.constData(), quint64(pw.size()),
                                 reinterpret_cast<const unsigned char*>(p.salt.constData()),
                                 quint64(p.ops), size_t(p.mem), crypto_pwhash_ALG_ARGON2ID13);
    if (!pw.isEmpty()) sodium_memzero(pw.data(), size_t(pw.size()));
    // A failed derivation returns nullptr. Callers treat that as "no key" and report the failure.
    if (rc != 0) return nullptr;
    return key;
}

QByteArray seal(const Key& key, const QByteArray& plain, quint32 tag) {
    // The sealed layout is nonce, then ciphertext, then authentication tag. A 5-byte plaintext
    // becomes 24 + 5 + 16 = 45 bytes. The nonce is random for every call, so sealing the same
    // value twice gives different bytes.
    QByteArray out(qsizetype(kNonceBytes + size_t(plain.size()) + kTagBytes), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned char ad[4];
    // The tag is authenticated as 4 little-endian bytes. A sealed value moved into another field,
    // or used as the verifier, fails to decrypt.
    qToLittleEndian(tag, ad);
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
        quint64(plain.size()), ad, sizeof ad, nullptr, nonce, key.bytes);
    return out;
}

std::optional<QByteArray> unseal(const Key& key, const char* data, int size, quint32 tag) {
    // Anything shorter than nonce plus tag cannot be a sealed value and is refused before
    // decryption. A 45-byte input yields a 5-byte plaintext buffer.
    if (size < int(kNonceBytes + kTagBytes)) return std::nullopt;
    QByteArray plain(qsizetype(size_t(size) - kNonceBytes - kTagBytes), Qt::Uninitialized);
    unsigned char ad[4];
    qToLittleEndian(tag, ad);
    const auto* nonce = reinterpret_cast<const unsigned char*>(data);
    unsigned long long len = 0;
    // Decryption reads from just after the nonce, and the authentication tag is counted in its
    // input length. A wrong key, a wrong tag or altered bytes all give nullopt.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr, nonce + kNonceBytes,
            quint64(size) - kNonceBytes, ad, sizeof ad, nonce, key.bytes) != 0)
        return std::nullopt;
    return plain;
}

// Clears a plaintext buffer we own; one shared with a caller is the caller's to keep.
void wipe(QByteArray& bytes) {
    // Zeroing is done only when this QByteArray is the only holder of its data. If the buffer is
    // shared, for example with a caller's QVariant, zeroing it would change the caller's value.
    if (!bytes.isEmpty() && bytes.isDetached()) sodium_memzero(bytes.data(), size_t(bytes.size()));
}

// why must not be null. It is written on every failure, with the first problem found.
bool validateSchema(const Schema& schema, QString* why) {
    if (schema.isEmpty()) {
        *why = tr("没有字段");
        return false;
    }
    QSet<QString> seen;
    for (const Field& f : schema) {
        if (f.name.isEmpty()) {
            *why = tr("字段名为空");
            return false;
        }
        if (gbk::byteLength(f.name) > kMaxNameBytes) {
            *why = tr("字段名“%1”超过%2字节").arg(f.name).arg(kMaxNameBytes);
            return false;
        }
        // Names are compared case-folded because fieldOf and fieldIndex fall back to
        // case-insensitive matching. "Name" and "name" in one schema are refused so such a lookup
        // cannot be ambiguous.
        const QString folded = f.name.toCaseFolded();
        if (seen.contains(folded)) {
            *why = tr("字段名“%1”重复").arg(f.name);
            return false;
        }
        seen.insert(folded);
        switch (f.type) {
            case FieldType::Integer:
            case FieldType::DateTime:
            case FieldType::Blob:
                break;
            case FieldType::Text:
                if (f.maxLength < 1 || f.maxLength > kMaxTextBytes) {
                    *why = tr("字段“%1”的文本长度%2不在1到%3之间")
                               .arg(f.name)
                               .arg(f.maxLength)
                               .arg(kMaxTextBytes);
                    return false;
                }
                break;
            // Catches a type code read from a file that is outside the enum.
            default:
                *why = tr("字段“%1”的类型代码%2无效").arg(f.name).arg(int(f.type));
                return false;
        }
    }
    return true;
}

// A value as it goes into a column.
struct Stored {
    // Null, a 64-bit integer, or bytes that go in as text or as a blob, depending on kind.
    enum Kind { Null, Int, Text, Blob } kind = Null;
    qint64 i = 0;
    QByteArray bytes;
};

int bind(sqlite3_stmt* st, int index, const Stored& v) {
    switch (v.kind) {
        case Stored::Null:
            return sqlite3_bind_null(st, index);
        case Stored::Int:
            return sqlite3_bind_int64(st, index, v.i);
        case Stored::Text:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Stored value may be destroyed
            // before the statement steps.
            return sqlite3_bind_text(st, index, v.bytes.constData(), int(v.bytes.size()),
                                     SQLITE_TRANSIENT);
        case Stored::Blob:
            // An empty block is bound as a zero-length blob, so the column holds a blob and not
            // NULL.
            if (v.bytes.isEmpty()) return sqlite3_bind_zeroblob(st, index, 0);
            return sqlite3_bind_blob(st, index, v.bytes.constData(), int(v.bytes.size()),
                                     SQLITE_TRANSIENT);
    }
    return SQLITE_MISUSE;
}

class Statement {
public:
    // A failed prepare leaves ok() false. The destructor still finalizes, which is harmless on a
    // null statement.
    Statement(sqlite3* db, const QByteArray& sql) {
        m_rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK && m_st; }
    sqlite3_stmt* get() const { return m_st; }
    int step() { return sqlite3_step(m_st); }
    // Clearing the bindings as well as resetting stops a reused statement from carrying values
    // into the next row.
    void reset() {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_rc = SQLITE_ERROR;
};

// columnList(3) gives "f1,f2,f3", placeholders(3) gives "?,?,?" and assignments(2) gives
// "f1=?,f2=?". Together they build every statement over the numbered record columns.
QByteArray columnList(int n) {
    QByteArray out;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += ',';
        out += 'f' + QByteArray::number(i);
    }
    return out;
}

QByteArray placeholders(int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i) out += i ? ",?" : "?";
    return out;
}

QByteArray assignments(int n) {
    QByteArray out;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += ',';
        out += 'f' + QByteArray::number(i) + "=?";
    }
    return out;
}

// Dates are declared TEXT because an unprotected table stores them as text. Sealed values are
// bound as blobs, which column affinity leaves as blobs.
const char* declaredType(FieldType t) {
    switch (t) {
        case FieldType::Integer:
            return "INTEGER";
        case FieldType::DateTime:
        case FieldType::Text:
            return "TEXT";
        case FieldType::Blob:
            break;
    }
    return "BLOB";
}

bool execSql(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    // The error text from sqlite3_exec is freed unread. Callers that report a failure read
    // sqlite3_errmsg instead.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    return rc == SQLITE_OK;
}

void configure(sqlite3* db) {
    // Extended result codes are on, so code that needs the primary code must mask with 0xff, as
    // open's sqlFailure does.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file is outside input: never let its schema run anything of ours or write where it
    // should not.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // synchronous=FULL syncs at each commit, secure_delete overwrites freed content, and
    // cell_size_check makes SQLite check page cells as it reads them.
    execSql(db, "PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; PRAGMA cell_size_check=ON;");
}

// Our header before SQLite sees the file: another file is refused without being opened for
// writing by SQLite at all.
bool looksLikeOurs(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Reads the 100-byte SQLite header. An empty or shorter file is refused.
    const QByteArray h = f.read(100);
    if (h.size() < 100) return false;
    // The magic string is 16 bytes long, its final zero byte included.
    if (!h.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return false;
    if (h.at(18) != 1 || h.at(19) != 1) return false;  // rollback journal, never a WAL file
    return qFromBigEndian<qint32>(h.constData() + 68) == kApplicationId;
}

bool renameOver(const QString& from, const QString& to) {
    std::error_code ec;
    // std::filesystem::rename replaces an existing target file. Paths go through UTF-16 so names
    // that are not ASCII survive on every platform.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    // On POSIX, fsyncing the folder makes a rename that has just happened durable. Elsewhere
    // nothing is done.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

void removeSidecars(const QString& path) {
    // Removes every journal and log file SQLite may have left next to the path. Files that do not
    // exist are ignored.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(path + suffix);
}

}  // namespace

struct Table::Impl {
    sqlite3* db = nullptr;
    QString path;
    Schema schema;
    std::unique_ptr<Key> key;  // set while the table is protected
    sqlite3_stmt* versionStmt = nullptr;

    // The cache is mutable so that const reads can fill it. ids[i] is the SQLite id of the record
    // at position i + 1. While loaded is true, ids and rows have the same length.
    mutable bool loaded = false;
    mutable qint64 dataVersion = -1;
    mutable QList<qint64> ids;
    // A record in memory is one block: n + 1 offsets (4 bytes each) of the fields' bytes, then the
    // bytes. Integer: 4 bytes; date and time: 8 bytes of milliseconds since the epoch, none for no
    // date; text: UTF-8; byte block: as is. One allocation per record keeps loading and dropping a
    // table of thousands of records cheap; a read decodes only the field it asks for.
    mutable QList<QByteArray> rows;

    ~Impl() {
        sqlite3_finalize(versionStmt);
        // sqlite3_close_v2 also accepts the handle of a failed open, so an Impl dropped halfway
        // through open releases its handle here.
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

    // A lookup uses the remembered strings first, then an exact name comparison, then a
    // case-insensitive one, and the matching string is remembered for that field. An unknown name
    // gives a warning and -1. With a field named "姓名" and a caller passing the same QStringLiteral
    // each time, only the first call compares names.
    int fieldOf(const QString& name, const char* operation) const {
        if (namedBy.size() != fieldCount()) namedBy.resize(fieldCount());
        // Unset slots of namedBy are empty strings, so an empty name is kept out of the pointer
        // comparison, where it could match one of those slots.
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

    // What a missing value reads as: 0, an invalid date, an empty byte block or an empty string,
    // by field type.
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
                // Integers are kept to 32 bits. For example, 3000000000 is stored and read back as
                // 2147483647.
                return int(std::clamp<qint64>(i, INT32_MIN, INT32_MAX));
            }
            case FieldType::DateTime: {
                const QDateTime dt = v.toDateTime();
                // Valid dates are held in local time, and an invalid date stays invalid, which
                // later stores as NULL or as no bytes.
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
        // Over-long text is cut to the field's GBK byte limit. The fast check above skips encoding
        // whenever twice the length already fits, for example 10 units in a 20-byte field.
        return gbk::truncate(s, field.maxLength);
    }

    static QByteArray dateText(const QDateTime& dt) {
        // Millisecond precision with no zone: parseDate reads the same format back, and an invalid
        // date gives empty bytes.
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1()
                            : QByteArray();
    }

    static QDateTime parseDate(const char* data, int size) {
        // An empty or NULL cell reads as an invalid date.
        if (size <= 0) return {};
        return QDateTime::fromString(QString::fromLatin1(data, size), Qt::ISODateWithMs);
    }

    // Date and time are kept as local wall-clock text: a memo set for 9:00 stays at 9:00 whatever
    // happens to the machine's time zone.
    Stored toStored(int f, const QVariant& value, const Key* k) const {
        const FieldType type = schema.at(f).type;
        Stored s;
        // Without a key, values keep the SQLite types declared for their columns. An invalid date
        // becomes NULL, not empty text.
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
        // With a key, every value, integers included, becomes one sealed blob. An integer is first
        // written as 4 little-endian bytes. The tag is the column number f + 1, which packRow
        // passes back as col.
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
        s.bytes = seal(*k, plain, quint32(f + 1));
        // A Blob plaintext may share its data with the caller's QVariant, so only plaintexts
        // converted here are wiped.
        if (type != FieldType::Blob) wipe(plain);
        return s;
    }

    // Worked layout for an integer 7 and the text "ab": 3 offsets take 12 bytes, then the 4
    // integer bytes, then "ab". The offsets read 12, 16 and 18, and the block is 18 bytes long.
    // Field f spans from offset f to offset f + 1, so the final offset marks the end.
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
        // values must hold one entry per field. small gives each integer or date 8 bytes of
        // scratch, and owned keeps the converted text and blocks alive until assemble copies them.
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
                    // An invalid date gets no bytes at all, which unpack reads back as an invalid
                    // date.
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

    // The current row of a query over f1..fn (columns 1..n) to a record block.
    QByteArray packRow(sqlite3_stmt* st) const {
        const int n = fieldCount();
        QVarLengthArray<QByteArrayView, 32> views(n);
        std::fill(views.begin(), views.end(), QByteArrayView());  // not initialised by Qt
        QVarLengthArray<QByteArray, 32> owned(n);
        QVarLengthArray<std::array<char, 8>, 32> small(n);
        for (int f = 0; f < n; ++f) {
            const int col = f + 1;
            const FieldType type = schema.at(f).type;
            const int ct = sqlite3_column_type(st, col);
            QByteArrayView stored;  // text of a date, 4 sealed bytes of an integer, or the value
            qint64 number = 0;
            // In a protected table each column must be a blob that unseals under its own column
            // tag. Otherwise a warning is logged and the field is treated as empty bytes: an
            // integer then reads as 0 and a date as invalid.
            if (key) {
                std::optional<QByteArray> plain;
                if (ct == SQLITE_BLOB)
                    plain = unseal(*key, static_cast<const char*>(sqlite3_column_blob(st, col)),
                                   sqlite3_column_bytes(st, col), quint32(col));
                if (!plain) {
                    qWarning("Table %s: a value of field \"%s\" does not decrypt",
                             qUtf8Printable(nativePath(path)), qUtf8Printable(schema.at(f).name));
                    plain = QByteArray();
                }
                owned[f] = std::move(*plain);
                stored = owned[f];
                if (type == FieldType::Integer && stored.size() == 4)
                    number = qFromLittleEndian<qint32>(stored.data());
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
                    // Date text from the file is turned into milliseconds in the block. Text that
                    // does not parse gives no bytes, as a NULL does.
                    const QDateTime dt = parseDate(stored.data(), int(stored.size()));
                    if (dt.isValid()) {
                        qToLittleEndian<qint64>(dt.toMSecsSinceEpoch(), small[f].data());
                        views[f] = QByteArrayView(small[f].data(), 8);
                    }
                    break;
                }
                case FieldType::Text:
                case FieldType::Blob:
                    views[f] = stored;
                    break;
            }
        }
        QByteArray out = assemble(views.data(), n);
        // The decrypted plaintexts are zeroed once assemble has copied them into the block.
        if (key)
            for (QByteArray& plain : owned) wipe(plain);
        return out;
    }

    // There is no bounds check: f must be a valid field index for a block built by assemble.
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
            case FieldType::DateTime:
                // A date is only valid with exactly 8 bytes, and it comes back in local time from
                // its milliseconds.
                return v.size() == 8
                           ? QDateTime::fromMSecsSinceEpoch(qFromLittleEndian<qint64>(v.data()))
                           : QDateTime();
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

    // Reads every record in one query. Inside a write transaction it reads that transaction's
    // state; otherwise it opens a read transaction of its own so ids, values and the data version
    // belong together.
    bool load() const {
        // Autocommit means no transaction is open, so load opens its own. Inside a
        // WriteTransaction it reads through that transaction instead.
        const bool ownTransaction = sqlite3_get_autocommit(db);
        if (ownTransaction && !exec("BEGIN")) return false;
        const qint64 version = readDataVersion();
        Statement st(db, "SELECT id," + columnList(fieldCount()) + " FROM records ORDER BY id");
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
        // On failure loaded becomes false and the old cache is kept unused, so the next read tries
        // a full load again.
        if (rc != SQLITE_DONE || version < 0) {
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
        // Only readAll calls this. Every other read serves the cache as it stands.
        if (loaded && readDataVersion() == dataVersion) return true;
        return load();
    }

    // Loads once and then trusts the cache. count, read and the other single reads go through here
    // and do not see commits by other connections until a write or readAll notices them.
    bool ensureLoaded() const { return loaded || load(); }

    // Positions are 1-based, so a table with 3 records accepts 1 to 3 only.
    bool inRange(int record) const { return record >= 1 && record <= ids.size(); }

    // The block of a record, or nullptr where there is none (or no such field: *f < 0).
    const QByteArray* rowOf(int record, const QString& field, const char* operation, int* f) const {
        *f = fieldOf(field, operation);
        if (*f < 0 || !ensureLoaded() || !inRange(record)) return nullptr;
        return &rows.at(record - 1);
    }

    // Inserts records at the end; the new rows' ids and blocks go to *outIds and *outRows (the
    // blocks only when asked for: a table nobody has read yet need not hold them).
    bool insertAll(const QList<Record>& records, QList<qint64>* outIds, QList<QByteArray>* outRows,
                   bool keepRows) const {
        const Impl& d = *this;
        const int n = d.fieldCount();
        Statement st(d.db,
                     "INSERT INTO records(" + columnList(n) + ") VALUES(" + placeholders(n) + ")");
        if (!st.ok()) return false;
        outIds->reserve(outIds->size() + records.size());
        if (keepRows) outRows->reserve(outRows->size() + records.size());
        for (const Record& values : records) {
            Record r;
            r.reserve(n);
            for (int f = 0; f < n; ++f) {
                // Short records are filled with empty values. Each value is normalised before it
                // is bound, so the cached block matches what a read of the file would give.
                r.append(f < values.size() ? d.normalize(f, values.at(f)) : d.emptyValue(f));
                // Any failure returns at once with outIds partly filled. The caller's transaction
                // then rolls back and the partial lists are not used.
                if (bind(st.get(), f + 1, d.toStored(f, r.last(), d.key.get())) != SQLITE_OK)
                    return false;
            }
            if (st.step() != SQLITE_DONE) return false;
            st.reset();
            outIds->append(sqlite3_last_insert_rowid(d.db));
            // keepRows is false when the cache is not loaded, since a later load reads these rows
            // from the file anyway.
            if (keepRows) outRows->append(d.pack(r));
        }
        return true;
    }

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
            // BEGIN IMMEDIATE takes the write lock up front, so no other connection can commit
            // between checking the cache and writing.
            m_active = d.exec("BEGIN IMMEDIATE");
            if (!m_active) return;
            m_version = d.readDataVersion();
            // A changed data version means another connection committed, so the cache is dropped.
            // With needRecords it is reloaded inside this transaction, and a failed reload rolls
            // back, leaving ok() false.
            if (d.loaded && m_version != d.dataVersion) d.loaded = false;
            if (needRecords && !d.loaded && !d.load()) rollback();
        }
        // A transaction that was never committed is rolled back when it leaves scope, so every
        // early return in a write undoes its partial changes.
        ~WriteTransaction() { rollback(); }
        WriteTransaction(const WriteTransaction&) = delete;
        WriteTransaction& operator=(const WriteTransaction&) = delete;

        bool ok() const { return m_active; }
        // The data version seen at the start. This connection's own commit does not change it, so
        // replaceAll can store it as the version of the new cache.
        qint64 version() const { return m_version; }
        bool commit() {
            if (!m_active) return false;
            m_active = false;
            if (m_d.exec("COMMIT")) return true;
            // A failed COMMIT can leave the transaction open, so it is rolled back explicitly.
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

namespace {

bool readMeta(sqlite3* db, QHash<QString, QVariant>* meta) {
    Statement st(db, "SELECT key, value FROM meta");
    if (!st.ok()) return false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const QString k =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        QVariant v;
        // Each value is typed by its SQLite storage class. REAL and NULL values become invalid
        // QVariants.
        switch (sqlite3_column_type(st.get(), 1)) {
            case SQLITE_INTEGER:
                v = qint64(sqlite3_column_int64(st.get(), 1));
                break;
            case SQLITE_BLOB:
                v = QByteArray(static_cast<const char*>(sqlite3_column_blob(st.get(), 1)),
                               sqlite3_column_bytes(st.get(), 1));
                break;
            case SQLITE_TEXT:
                v = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
                break;
            default:
                break;
        }
        meta->insert(k, v);
    }
    return rc == SQLITE_DONE;
}

bool writeMeta(sqlite3* db, const char* key, const Stored& value) {
    Statement st(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    if (!st.ok()) return false;
    // Keys are string literals that outlive the statement, so SQLITE_STATIC spares the copy.
    // INSERT OR REPLACE overwrites a key that already exists.
    sqlite3_bind_text(st.get(), 1, key, -1, SQLITE_STATIC);
    bind(st.get(), 2, value);
    return st.step() == SQLITE_DONE;
}

Stored storedInt(qint64 i) {
    Stored s;
    s.kind = Stored::Int;
    s.i = i;
    return s;
}

Stored storedBlob(const QByteArray& b) {
    Stored s;
    s.kind = Stored::Blob;
    s.bytes = b;
    return s;
}

// New protection for a password: fresh salt, key and verifier.
struct Protection {
    KdfParams kdf;
    std::unique_ptr<Key> key;
    QByteArray verifier;
};

// Every call draws a new salt, so setting the same password again still gives a new key.
// Interactive limits keep open fast, and they lie within the range open accepts.
std::optional<Protection> newProtection(const QString& password) {
    Protection p;
    p.kdf.salt.resize(kSaltBytes);
    randombytes_buf(p.kdf.salt.data(), kSaltBytes);
    p.kdf.ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    p.kdf.mem = qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE);
    p.key = deriveKey(password, p.kdf);
    if (!p.key) return std::nullopt;
    p.verifier = seal(*p.key, QByteArray(kVerifierText), kVerifierTag);
    return p;
}

bool storeProtection(sqlite3* db, const Protection* p) {
    // The old protection entries are always removed first. With no new protection, the table is
    // left without a salt, and open treats that as unprotected.
    if (!execSql(db, "DELETE FROM meta WHERE key IN ('salt','kdf_ops','kdf_mem','verifier')"))
        return false;
    if (!p) return true;
    return writeMeta(db, "salt", storedBlob(p->kdf.salt)) &&
           writeMeta(db, "kdf_ops", storedInt(p->kdf.ops)) &&
           writeMeta(db, "kdf_mem", storedInt(p->kdf.mem)) &&
           writeMeta(db, "verifier", storedBlob(p->verifier));
}

}  // namespace

Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Table::~Table() = default;

// Creating a table at a path that already holds one replaces it with an empty table of the given
// schema, and the old records are gone.
bool Table::create(const QString& path, const Schema& schema, QString* error) {
    QString why;
    if (!validateSchema(schema, &why)) {
        setError(error, tr("表结构无效：%1").arg(why));
        return false;
    }
    const QFileInfo target(path);
    const QString absolute = target.absoluteFilePath();
    const QString folder = target.absolutePath();
    if (path.isEmpty() || !QFileInfo(folder).isDir()) {
        setError(error, tr("文件夹不存在：%1").arg(nativePath(folder)));
        return false;
    }
    if (target.exists() && !target.isFile()) {
        setError(error, tr("“%1”不是文件").arg(nativePath(absolute)));
        return false;
    }

    // The new table is built beside the old one and moved over it in one step, so the user's
    // file is either the old table or the new one, never half of either.
    QString temp;
    // The temporary name is the target's name, 8 random hex digits and .tmp. NewOnly refuses a
    // name that already exists, and up to 16 names are tried. The empty file made here lets SQLite
    // open it below without SQLITE_OPEN_CREATE.
    for (int attempt = 0; attempt < 16 && temp.isEmpty(); ++attempt) {
        const QString candidate =
            QStringLiteral("%1.%2.tmp").arg(absolute).arg(randombytes_random(), 8, 16, QChar('0'));
        QFile f(candidate);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) temp = candidate;
    }
    if (temp.isEmpty()) {
        setError(error, tr("无法在文件夹中写入：%1").arg(nativePath(folder)));
        return false;
    }

    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(temp.toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    if (ok) {
        configure(db);
        QByteArray ddl =
            "BEGIN;"
            "PRAGMA application_id=" +
            QByteArray::number(kApplicationId) +
            ";"
            "PRAGMA user_version=" +
            QByteArray::number(kFormatVersion) +
            ";"
            "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value);"
            "CREATE TABLE fields(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "type INTEGER NOT NULL, max_length INTEGER NOT NULL);"
            "CREATE TABLE records(id INTEGER PRIMARY KEY";
        for (int i = 0; i < schema.size(); ++i)
            ddl += ",f" + QByteArray::number(i + 1) + ' ' + declaredType(schema.at(i).type);
        ddl += ");";
        ok = execSql(db, ddl.constData()) && writeMeta(db, "format", storedInt(kFormatVersion));
        if (ok) {
            Statement st(db, "INSERT INTO fields(pos, name, type, max_length) VALUES(?,?,?,?)");
            ok = st.ok();
            for (int i = 0; ok && i < schema.size(); ++i) {
                const Field& f = schema.at(i);
                const QByteArray name = f.name.toUtf8();
                sqlite3_bind_int(st.get(), 1, i + 1);
                sqlite3_bind_text(st.get(), 2, name.constData(), int(name.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int(st.get(), 3, int(f.type));
                // Non-text fields store a limit of 0, whatever maxLength the caller gave.
                sqlite3_bind_int(st.get(), 4, f.type == FieldType::Text ? f.maxLength : 0);
                ok = st.step() == SQLITE_DONE;
                st.reset();
            }
        }
        ok = ok && execSql(db, "COMMIT");
        if (!ok) why = QString::fromUtf8(sqlite3_errmsg(db));
    } else if (db) {
        why = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Closing must succeed before the file is moved. A close that fails leaves the build counted
    // as failed.
    if (sqlite3_close(db) != SQLITE_OK) ok = false;

    if (ok) {
        // A journal left by a crash of the old table must not be played back into the new one.
        removeSidecars(absolute);
        ok = renameOver(temp, absolute);
        if (!ok) why = tr("无法替换原文件");
    }
    // On any failure the temporary file and its journal are removed, and an existing table at the
    // path is left as it was.
    if (!ok) {
        QFile::remove(temp);
        removeSidecars(temp);
        setError(error, tr("无法建立数据表“%1”：%2").arg(nativePath(absolute), why));
        return false;
    }
    // The rename is made durable before create reports success.
    syncFolder(folder);
    return true;
}

std::unique_ptr<Table> Table::open(const QString& path, const QString& password, QString* error) {
    if (!sodiumReady()) {
        setError(error, tr("加密库无法初始化"));
        return nullptr;
    }
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    const QString shown = nativePath(absolute);
    if (path.isEmpty() || !info.isFile()) {
        setError(error, tr("数据表文件不存在：%1").arg(shown));
        return nullptr;
    }
    const QString notOurs = tr("不是本程序的数据表：%1").arg(shown);
    // The application id never changes after create, so even a table with a crash journal beside
    // it shows it; a foreign file is refused before SQLite might play a journal back into it.
    if (!looksLikeOurs(absolute)) {
        setError(error, notOurs);
        return nullptr;
    }

    auto d = std::make_unique<Impl>();
    d->path = path;
    // On failure d->db may still hold a handle. It is closed when d is destroyed on return.
    if (sqlite3_open_v2(absolute.toUtf8().constData(), &d->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        setError(error,
                 tr("无法打开数据表“%1”：%2").arg(shown, QString::fromUtf8(sqlite3_errmsg(d->db))));
        return nullptr;
    }
    configure(d->db);

    auto sqlFailure = [&]() {
        // Extended codes are masked to their primary code. NOTADB maps to "not ours", CORRUPT to
        // "damaged", and anything else to SQLite's own message.
        const int rc = sqlite3_errcode(d->db) & 0xff;
        if (rc == SQLITE_NOTADB) return notOurs;
        if (rc == SQLITE_CORRUPT) return tr("数据表已损坏：%1").arg(shown);
        return tr("无法打开数据表“%1”：%2").arg(shown, QString::fromUtf8(sqlite3_errmsg(d->db)));
    };
    auto pragmaInt = [&](const char* sql, bool* ok) -> qint64 {
        Statement st(d->db, sql);
        *ok = st.ok() && st.step() == SQLITE_ROW;
        return *ok ? sqlite3_column_int64(st.get(), 0) : 0;
    };

    bool ok = false;
    // The application id is read again through SQLite itself, after the header check done on the
    // raw file.
    const qint64 appId = pragmaInt("PRAGMA application_id", &ok);
    if (!ok) {
        setError(error, sqlFailure());
        return nullptr;
    }
    if (appId != kApplicationId) {
        setError(error, notOurs);
        return nullptr;
    }
    {
        Statement st(d->db, "PRAGMA encoding");
        // packRow reads text as raw bytes and takes them for UTF-8, so a database in a UTF-16
        // encoding is refused.
        if (!st.ok() || st.step() != SQLITE_ROW ||
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)), "UTF-8") !=
                0) {
            setError(error, notOurs);
            return nullptr;
        }
    }
    const qint64 version = pragmaInt("PRAGMA user_version", &ok);
    if (!ok) {
        setError(error, sqlFailure());
        return nullptr;
    }
    if (version != kFormatVersion) {
        setError(error, tr("数据表“%1”的格式版本%2不受支持").arg(shown).arg(version));
        return nullptr;
    }

    // Exactly our objects: a trigger or view planted in the file never runs on our writes.
    {
        Statement st(d->db, "SELECT type, name FROM sqlite_schema");
        int rc = SQLITE_ERROR;
        QStringList objects;
        if (st.ok()) {
            while ((rc = st.step()) == SQLITE_ROW)
                objects << QString::fromUtf8(
                               reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))) +
                               ' ' +
                               QString::fromUtf8(
                                   reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
        }
        if (rc != SQLITE_DONE) {
            setError(error, sqlFailure());
            return nullptr;
        }
        objects.sort();
        // The sorted list must be exactly these four objects. The only index is the automatic one
        // for meta's text primary key, because integer primary keys of fields and records use the
        // rowid.
        if (objects != QStringList{QStringLiteral("index sqlite_autoindex_meta_1"),
                                   QStringLiteral("table fields"), QStringLiteral("table meta"),
                                   QStringLiteral("table records")}) {
            setError(error, notOurs);
            return nullptr;
        }
    }

    QHash<QString, QVariant> meta;
    if (!readMeta(d->db, &meta)) {
        setError(error, sqlFailure());
        return nullptr;
    }
    if (meta.value(QStringLiteral("format")).toLongLong() != kFormatVersion) {
        setError(error, tr("数据表“%1”的格式版本不受支持").arg(shown));
        return nullptr;
    }

    const QString damaged = tr("数据表已损坏：%1").arg(shown);
    {
        Statement st(d->db, "SELECT pos, name, type, max_length FROM fields ORDER BY pos");
        int rc = SQLITE_ERROR;
        if (st.ok()) {
            while ((rc = st.step()) == SQLITE_ROW) {
                // Positions must run 1, 2, 3 and so on with no gap. A stray row is reported as
                // damage.
                if (sqlite3_column_int64(st.get(), 0) != d->schema.size() + 1) {
                    rc = SQLITE_CORRUPT;
                    break;
                }
                Field f;
                f.name = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
                f.type = FieldType(sqlite3_column_int(st.get(), 2));
                f.maxLength = sqlite3_column_int(st.get(), 3);
                d->schema.append(f);
            }
        }
        QString why;
        // A field list that create could not have written, such as duplicate names or a bad text
        // limit, counts as damage.
        if (rc == SQLITE_CORRUPT || (rc == SQLITE_DONE && !validateSchema(d->schema, &why))) {
            setError(error, damaged);
            return nullptr;
        }
        if (rc != SQLITE_DONE) {
            setError(error, sqlFailure());
            return nullptr;
        }
    }
    {
        Statement st(d->db, "SELECT name FROM pragma_table_info('records') ORDER BY cid");
        QStringList columns;
        int rc = SQLITE_ERROR;
        if (st.ok())
            while ((rc = st.step()) == SQLITE_ROW)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        QStringList expected{QStringLiteral("id")};
        for (int i = 1; i <= d->schema.size(); ++i) expected << QStringLiteral("f%1").arg(i);
        // The records columns must be id followed by f1 to fn, one for each field, in that order,
        // because every statement addresses them by number.
        if (rc != SQLITE_DONE || columns != expected) {
            setError(error, rc == SQLITE_DONE ? damaged : sqlFailure());
            return nullptr;
        }
    }

    // Only a salt in meta marks a protected table. For a table without one, a password given to
    // open is ignored and the table opens unprotected.
    if (meta.contains(QStringLiteral("salt"))) {
        KdfParams kdf;
        kdf.salt = meta.value(QStringLiteral("salt")).toByteArray();
        kdf.ops = meta.value(QStringLiteral("kdf_ops")).toLongLong();
        kdf.mem = meta.value(QStringLiteral("kdf_mem")).toLongLong();
        const QByteArray verifier = meta.value(QStringLiteral("verifier")).toByteArray();
        // Limits come from the file: keep a doctored one from making open take minutes or
        // gigabytes.
        if (kdf.salt.size() != qsizetype(kSaltBytes) ||
            kdf.ops < qint64(crypto_pwhash_OPSLIMIT_MIN) ||
            kdf.ops > qint64(crypto_pwhash_OPSLIMIT_SENSITIVE) ||
            kdf.mem < qint64(crypto_pwhash_MEMLIMIT_MIN) ||
            kdf.mem > qint64(crypto_pwhash_MEMLIMIT_MODERATE) || verifier.isEmpty()) {
            setError(error, damaged);
            return nullptr;
        }
        // The password is checked as empty only after the stored limits pass, so a damaged file is
        // reported as damaged first.
        if (password.isEmpty()) {
            setError(error, tr("数据表“%1”需要密码").arg(shown));
            return nullptr;
        }
        d->key = deriveKey(password, kdf);
        if (!d->key) {
            setError(error, tr("无法由密码生成密钥"));
            return nullptr;
        }
        std::optional<QByteArray> check =
            unseal(*d->key, verifier.constData(), int(verifier.size()), kVerifierTag);
        // A wrong password makes decryption fail or gives other text, and both are reported as a
        // wrong password before any record is read.
        if (!check || *check != QByteArray(kVerifierText)) {
            setError(error, tr("数据表“%1”的密码错误").arg(shown));
            return nullptr;
        }
    }

    if (sqlite3_prepare_v2(d->db, "PRAGMA data_version", -1, &d->versionStmt, nullptr) !=
        SQLITE_OK) {
        setError(error, sqlFailure());
        return nullptr;
    }
    return std::unique_ptr<Table>(new Table(std::move(d)));
}

const Schema& Table::schema() const {
    return d->schema;
}
QString Table::path() const {
    return d->path;
}
bool Table::isProtected() const {
    return d->key != nullptr;
}

// Asking SQLite whether another connection committed takes a file lock, far more than a read from
// memory; callers that count on every turn of a loop must not pay that for each record.
int Table::count() const {
    // A failed load reports 0 records.
    return d->ensureLoaded() ? int(d->ids.size()) : 0;
}

// Returns the first case-insensitive match without a warning or a cache, unlike fieldOf, which
// prefers an exact match. An unknown name gives -1.
int Table::fieldIndex(const QString& name) const {
    for (int i = 0; i < d->fieldCount(); ++i)
        if (d->schema.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Table::read(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    // An unknown field gives an invalid QVariant. A known field at a missing position gives that
    // field's empty value.
    return row ? d->unpack(*row, f) : f < 0 ? QVariant() : d->emptyValue(f);
}

QString Table::text(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    if (!row) return {};
    // Text is decoded straight from the block. Other types are converted, so an integer 7 reads as
    // "7".
    if (d->schema.at(f).type == FieldType::Text) return QString::fromUtf8(d->cellView(*row, f));
    return d->unpack(*row, f).toString();
}

int Table::integer(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    if (!row) return 0;
    // An integer field is read directly from its 4 bytes. Other fields are converted through
    // QVariant::toInt.
    if (d->schema.at(f).type == FieldType::Integer)
        return qFromLittleEndian<qint32>(d->cellView(*row, f).data());
    return d->unpack(*row, f).toInt();
}

QDateTime Table::dateTime(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    return row ? d->unpack(*row, f).toDateTime() : QDateTime();
}

Record Table::record(int record) const {
    // A bad position or a failed load gives a record of empty values, not an error.
    if (!d->ensureLoaded() || !d->inRange(record)) return d->emptyRecord();
    return d->unpackAll(d->rows.at(record - 1));
}

QList<Record> Table::readAll() const {
    QList<Record> all;
    // readAll alone checks for commits by other connections before it answers. If that check or
    // the reload fails, the list is empty.
    if (!d->refresh()) return all;
    all.reserve(d->rows.size());
    for (const QByteArray& row : std::as_const(d->rows)) all.append(d->unpackAll(row));
    return all;
}

bool Table::write(int record, const QString& field, const QVariant& value) {
    // The field is resolved before any lock is taken, so an unknown name writes nothing and opens
    // no transaction.
    const int f = d->fieldOf(field, "write");
    if (f < 0) return false;
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(record)) return false;
    const QVariant v = d->normalize(f, value);
    Statement st(d->db, "UPDATE records SET f" + QByteArray::number(f + 1) + "=? WHERE id=?");
    if (!st.ok() || bind(st.get(), 1, d->toStored(f, v, d->key.get())) != SQLITE_OK ||
        sqlite3_bind_int64(st.get(), 2, d->ids.at(record - 1)) != SQLITE_OK ||
        st.step() != SQLITE_DONE || !t.commit()) {
        d->warn("write");
        return false;
    }
    // The cache is updated only after the commit, with the normalised value, so it holds exactly
    // what the file now holds.
    Record row = d->unpackAll(d->rows.at(record - 1));
    row[f] = v;
    d->rows[record - 1] = d->pack(row);
    return true;
}

bool Table::writeRecord(int record, const Record& values) {
    const int n = int(values.size());
    if (n > d->fieldCount()) {
        qWarning("Table %s: %d values for %d fields", qUtf8Printable(nativePath(d->path)), n,
                 d->fieldCount());
        return false;
    }
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(record)) return false;
    // A call with no values still checks the position but writes nothing. With 3 values for a
    // 15-field table, only f1 to f3 change and the other fields keep their values.
    if (n == 0) return true;
    Record normalized;
    Statement st(d->db, "UPDATE records SET " + assignments(n) + " WHERE id=?");
    bool ok = st.ok();
    for (int f = 0; ok && f < n; ++f) {
        normalized.append(d->normalize(f, values.at(f)));
        ok = bind(st.get(), f + 1, d->toStored(f, normalized.last(), d->key.get())) == SQLITE_OK;
    }
    ok = ok && sqlite3_bind_int64(st.get(), n + 1, d->ids.at(record - 1)) == SQLITE_OK &&
         st.step() == SQLITE_DONE && t.commit();
    if (!ok) {
        d->warn("writeRecord");
        return false;
    }
    Record row = d->unpackAll(d->rows.at(record - 1));
    for (int f = 0; f < n; ++f) row[f] = normalized.at(f);
    d->rows[record - 1] = d->pack(row);
    return true;
}

bool Table::append(const Record& values) {
    return appendMany({values});
}

bool Table::appendMany(const QList<Record>& records) {
    if (d->tooManyValues(records)) return false;
    // An empty list succeeds without taking the write lock.
    if (records.isEmpty()) return true;
    Impl::WriteTransaction t(*d, false);
    QList<qint64> newIds;
    QList<QByteArray> newRows;
    if (!t.ok() || !d->insertAll(records, &newIds, &newRows, d->loaded) || !t.commit()) {
        d->warn("append");
        return false;
    }
    // The cache is extended only while it is loaded. If the transaction dropped it because of
    // another connection's commit, the next read loads everything, new rows included.
    if (d->loaded) {
        d->ids += newIds;
        d->rows += newRows;
    }
    return true;
}

bool Table::replaceAll(const QList<Record>& records) {
    if (d->tooManyValues(records)) return false;
    Impl::WriteTransaction t(*d, false);
    QList<qint64> newIds;
    QList<QByteArray> newRows;
    // Deleting and inserting share one transaction, so a failure leaves the old content in place.
    if (!t.ok() || !d->exec("DELETE FROM records") ||
        !d->insertAll(records, &newIds, &newRows, true) || !t.commit()) {
        d->warn("replaceAll");
        return false;
    }
    // The whole content is known now: no need to read it back.
    d->ids = std::move(newIds);
    d->rows = std::move(newRows);
    // The cache is marked current at the version seen when the transaction began, because this
    // connection's commit does not change data_version.
    d->dataVersion = t.version();
    d->loaded = true;
    return true;
}

bool Table::clear() {
    return replaceAll({});
}

bool Table::remove(int record) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(record)) return false;
    Statement st(d->db, "DELETE FROM records WHERE id=?");
    if (!st.ok() || sqlite3_bind_int64(st.get(), 1, d->ids.at(record - 1)) != SQLITE_OK ||
        st.step() != SQLITE_DONE || !t.commit()) {
        d->warn("remove");
        return false;
    }
    // Records after the removed one move down one position.
    d->ids.removeAt(record - 1);
    d->rows.removeAt(record - 1);
    return true;
}

// Positions name the records as they are before the call. Positions where there is no record
// change nothing (and make the result false); the others are removed all the same.
bool Table::removeMany(QList<int> records) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok()) return false;
    // Positions are sorted and duplicates dropped. Every deletion goes by id, so the positions
    // keep meaning the records as they were before the call. With 5 records, {3, 1, 3, 9} removes
    // records 1 and 3, returns false for 9, and leaves the old 2, 4 and 5 at positions 1 to 3.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    bool allInRange = true;
    QList<bool> doomed(d->ids.size(), false);
    Statement st(d->db, "DELETE FROM records WHERE id=?");
    bool ok = st.ok();
    for (int r : records) {
        if (!d->inRange(r)) {
            allInRange = false;
            continue;
        }
        doomed[r - 1] = true;
        ok = ok && sqlite3_bind_int64(st.get(), 1, d->ids.at(r - 1)) == SQLITE_OK &&
             st.step() == SQLITE_DONE;
        st.reset();
    }
    if (!ok || !t.commit()) {
        d->warn("removeMany");
        return false;
    }
    // The cache is rebuilt by dropping the marked entries from the old lists, in their order.
    QList<qint64> keptIds;
    QList<QByteArray> keptRows;
    for (qsizetype i = 0; i < doomed.size(); ++i) {
        if (doomed.at(i)) continue;
        keptIds.append(d->ids.at(i));
        keptRows.append(d->rows.at(i));
    }
    d->ids = std::move(keptIds);
    d->rows = std::move(keptRows);
    return allInRange;
}

bool Table::swap(int a, int b) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(a) || !d->inRange(b)) return false;
    // Two equal in-range positions succeed without touching the file.
    if (a == b) return true;
    const int n = d->fieldCount();
    // The stored values change places as they are, sealed or not: each stays in its own field.
    Statement get(d->db, "SELECT " + columnList(n) + " FROM records WHERE id=?");
    Statement put(d->db, "UPDATE records SET " + assignments(n) + " WHERE id=?");
    bool ok = get.ok() && put.ok();
    QList<sqlite3_value*> values[2];
    const qint64 ids[2] = {d->ids.at(a - 1), d->ids.at(b - 1)};
    for (int i = 0; ok && i < 2; ++i) {
        sqlite3_bind_int64(get.get(), 1, ids[i]);
        ok = get.step() == SQLITE_ROW;
        for (int c = 0; ok && c < n; ++c) {
            // Values are duplicated because a column value becomes invalid once the statement is
            // reset. The copies are freed below on every path.
            values[i].append(sqlite3_value_dup(sqlite3_column_value(get.get(), c)));
            ok = values[i].last() != nullptr;
        }
        get.reset();
    }
    for (int i = 0; ok && i < 2; ++i) {
        for (int c = 0; ok && c < n; ++c)
            ok = sqlite3_bind_value(put.get(), c + 1, values[1 - i].at(c)) == SQLITE_OK;
        ok = ok && sqlite3_bind_int64(put.get(), n + 1, ids[i]) == SQLITE_OK &&
             put.step() == SQLITE_DONE;
        put.reset();
    }
    for (auto& list : values)
        for (sqlite3_value* v : list) sqlite3_value_free(v);
    if (!ok || !t.commit()) {
        d->warn("swap");
        return false;
    }
    // Only the row blocks are swapped. The id at each position stays the same, matching the file.
    d->rows.swapItemsAt(a - 1, b - 1);
    return true;
}

bool Table::setPassword(const QString& password) {
    // The records must be loaded, because every record is sealed again from the plaintext in the
    // cache. Key derivation below runs while the write lock is held.
    Impl::WriteTransaction t(*d, true);
    if (!t.ok()) return false;
    std::optional<Protection> protection;
    if (!password.isEmpty()) {
        protection = newProtection(password);
        if (!protection) {
            qWarning("Table %s: key derivation failed", qUtf8Printable(nativePath(d->path)));
            return false;
        }
    }
    const Key* newKey = protection ? protection->key.get() : nullptr;
    const int n = d->fieldCount();
    Statement st(d->db, "UPDATE records SET " + assignments(n) + " WHERE id=?");
    bool ok = st.ok();
    for (qsizetype r = 0; ok && r < d->ids.size(); ++r) {
        const Record values = d->unpackAll(d->rows.at(r));
        for (int f = 0; ok && f < n; ++f)
            ok = bind(st.get(), f + 1, d->toStored(f, values.at(f), newKey)) == SQLITE_OK;
        ok = ok && sqlite3_bind_int64(st.get(), n + 1, d->ids.at(r)) == SQLITE_OK &&
             st.step() == SQLITE_DONE;
        st.reset();
    }
    // The new protection entries are written in the same transaction as the records, so the file
    // never holds records sealed under one key and a verifier of another.
    ok = ok && storeProtection(d->db, protection ? &*protection : nullptr) && t.commit();
    if (!ok) {
        d->warn("setPassword");
        return false;
    }
    // The key changes only after the commit. The old Key is destroyed here, which zeroes its
    // bytes. Cached blocks hold plaintext, so they need no change.
    d->key = protection ? std::move(protection->key) : nullptr;
    return true;
}
