/*
 * Creates and opens table files, each an SQLite database with three tables: meta for key-value
 * settings, fields for the schema, and records with one column per field. createFile validates the
 * schema and builds the whole database in a private temporary file in one transaction. It then
 * renames that file over the target, so the path holds either the old table or the new one.
 * openChecked reads the header bytes before SQLite touches the file, then checks application id,
 * encoding, format version, the exact set of schema objects, the stored fields and the record
 * columns. Last come the protection rows: it derives or takes a key and checks it against the
 * verifier.
 */
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <filesystem>

#include "base/FsHelpers.h"
#include "store/StoreInternal.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

// The file: creating and opening a table, checking that a file is ours, durability.

namespace store_detail {

// Returns the UTF-8 text as it is; there is no translation lookup.
QString tr(const char* text) {
    return QString::fromUtf8(text);
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// why must be non-null. Names are compared case-folded, so 'Name' and 'NAME' count as one. The
// default branch rejects a type code read from a file that is none of the four types, since
// openChecked builds FieldType from a stored integer.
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
            default:
                *why = tr("字段“%1”的类型代码%2无效").arg(f.name).arg(int(f.type));
                return false;
        }
    }
    return true;
}

// DateTime is kept in a TEXT column; Blob and any other code fall through to BLOB.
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

// Only success or failure comes back; SQLite's message is freed unread, and callers fetch it with
// sqlite3_errmsg when needed.
bool execSql(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    return rc == SQLITE_OK;
}

void configure(sqlite3* db) {
    // Extended result codes are on, which is why openChecked masks with 0xff to get the primary
    // code. The busy timeout makes a connection wait for another connection's lock instead of
    // failing at once.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file is outside input: never let its schema run anything of ours or write where it
    // should not.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // Each commit is fully synced to disk, deleted content is overwritten with zeros, and cell
    // sizes are checked on read, so a damaged page is reported instead of read.
    execSql(db, "PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; PRAGMA cell_size_check=ON;");
}

// Our header before SQLite sees the file: another file is refused without being opened for
// writing by SQLite at all.
bool looksLikeOurs(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The first 100 bytes are the SQLite header: a 16-byte magic string, the write and read format
    // versions at offsets 18 and 19, and the application id as a big-endian integer at offset 68.
    const QByteArray h = f.read(100);
    if (h.size() < 100) return false;
    if (!h.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return false;
    if (h.at(18) != 1 || h.at(19) != 1) return false;  // rollback journal, never a WAL file
    return qFromBigEndian<qint32>(h.constData() + 68) == kApplicationId;
}

// std::filesystem::rename replaces an existing target. The UTF-16 paths keep non-ASCII names
// intact, and errors come back through ec instead of an exception.
bool renameOver(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

// On POSIX systems this fsyncs the folder so a finished rename survives a power loss; elsewhere it
// does nothing.
void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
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
    // A missing sidecar is no error; QFile::remove just returns false.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(path + suffix);
}

// NULL and REAL values become invalid QVariants, yet their key is still inserted, so openChecked's
// contains() still sees it. Returns false when the scan ends with an error.
bool readMeta(sqlite3* db, QHash<QString, QVariant>* meta) {
    Statement st(db, "SELECT key, value FROM meta");
    if (!st.ok()) return false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const QString k =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        QVariant v;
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
    // Because key is the meta table's primary key, OR REPLACE makes a second write of a key
    // overwrite its value.
    Statement st(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    if (!st.ok()) return false;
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

}  // namespace store_detail

Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
// Defaulted here, where Impl is complete, as std::unique_ptr<Impl> requires.
Table::~Table() = default;

bool Table::create(const QString& path, const Schema& schema, QString* error) {
    return createFile(path, schema, nullptr, error);
}

// A plain table opens with the default empty password and refuses a non-empty one. On a protected
// table the empty text is tried like any other password.
std::unique_ptr<Table> Table::open(const QString& path, const QString& password, QString* error) {
    return openChecked(path, &password, nullptr, error);
}

namespace store_detail {

// Nothing touches the target until the new database is complete and committed. On any failure the
// temporary file and its sidecars are removed, and the target is left as it was.
bool createFile(const QString& path, const Schema& schema, const Protection* protection,
                QString* error) {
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
    // Tries up to 16 random names, each the absolute path plus '.', 8 hex digits and '.tmp', e.g.
    // roster.edb.0a1b2c3d.tmp. A name createPrivateFile cannot make new just moves on to the next
    // attempt.
    for (int attempt = 0; attempt < 16 && temp.isEmpty(); ++attempt) {
        const QString candidate =
            QStringLiteral("%1.%2.tmp").arg(absolute).arg(randombytes_random(), 8, 16, QChar('0'));
        // Made new (never through a link or over a file that is there) and private to the user
        // before SQLite writes a byte: tables hold students' ID numbers, addresses and phones.
        if (fs::createPrivateFile(candidate)) temp = candidate;
    }
    if (temp.isEmpty()) {
        setError(error, tr("无法在文件夹中写入：%1").arg(nativePath(folder)));
        return false;
    }

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the open only uses the file just made. NOMUTEX leaves locking to
    // the caller, matching one thread per connection.
    bool ok = sqlite3_open_v2(temp.toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    if (ok) {
        configure(db);
        // Ids, version, the three tables and the field rows all commit in one transaction. For a
        // schema (Text, Integer) the last statement becomes CREATE TABLE records(id INTEGER
        // PRIMARY KEY,f1 TEXT,f2 INTEGER);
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
                // max_length is kept only for Text; other types store 0, which validateSchema
                // ignores for them.
                sqlite3_bind_int(st.get(), 4, f.type == FieldType::Text ? f.maxLength : 0);
                ok = st.step() == SQLITE_DONE;
                st.reset();
            }
        }
        // Protection rows go into the same transaction, so a protected table never exists without
        // them.
        if (protection) ok = ok && storeProtection(db, protection);
        ok = ok && execSql(db, "COMMIT");
        if (!ok) why = QString::fromUtf8(sqlite3_errmsg(db));
    } else if (db) {
        why = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // sqlite3_close accepts a null handle, and a failed close also fails the create.
    if (sqlite3_close(db) != SQLITE_OK) ok = false;

    if (ok) {
        // A journal left by a crash of the old table must not be played back into the new one.
        removeSidecars(absolute);
        ok = renameOver(temp, absolute);
        if (!ok) why = tr("无法替换原文件");
    }
    if (!ok) {
        QFile::remove(temp);
        removeSidecars(temp);
        setError(error, tr("无法建立数据表“%1”：%2").arg(nativePath(absolute), why));
        return false;
    }
    // Persists the directory entry that the rename changed.
    syncFolder(folder);
    return true;
}

}  // namespace store_detail

// `password` and `key` both null: opened only to look at its protection (protectionOf).
std::unique_ptr<Table> Table::openChecked(const QString& path, const QString* password,
                                          const TableKey* tableKey, QString* error) {
    // Sodium is initialised up front because both derivation and verification below need it.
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
    // Opened without SQLITE_OPEN_CREATE, so a file deleted since the check gives an error, not a
    // new empty database.
    if (sqlite3_open_v2(absolute.toUtf8().constData(), &d->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        setError(error,
                 tr("无法打开数据表“%1”：%2").arg(shown, QString::fromUtf8(sqlite3_errmsg(d->db))));
        return nullptr;
    }
    configure(d->db);

    // Maps the last error by its primary code: NOTADB means a foreign file, CORRUPT a damaged
    // table, and anything else comes with SQLite's own message.
    auto sqlFailure = [&]() {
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
    // Read again through SQLite, now that it owns the file, rather than relying on the header
    // bytes alone.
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
        // Text is read back with fromUtf8, so a database in a UTF-16 encoding is refused as not
        // ours.
        Statement st(d->db, "PRAGMA encoding");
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
        // The list is sorted, so the row order in sqlite_schema does not matter. meta's TEXT
        // primary key brings its automatic index, while the INTEGER PRIMARY KEY of fields and
        // records is the rowid and adds none.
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
    // Checked apart from user_version; both must equal kFormatVersion.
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
                // Positions must run 1, 2, 3 and so on without gaps. Rows 1, 2, 4 fail at the
                // third, which expects 3, and the table counts as damaged.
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
        // A stored schema that validateSchema rejects, such as a bad type code or a text length of
        // 0, is damage too; other SQL errors go through sqlFailure.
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
        // The records columns must be exactly id and then f1..fN in order, one per stored field.
        if (rc != SQLITE_DONE || columns != expected) {
            setError(error, rc == SQLITE_DONE ? damaged : sqlFailure());
            return nullptr;
        }
    }

    // A table made protected stays protected: protection data that is partly gone is damage, never
    // a reason to read and write the values as plain ones.
    const bool hasSalt = meta.contains(QStringLiteral("salt"));
    // Any one of these rows without a salt is damage; the salt alone decides that the file is
    // protected.
    const bool marked =
        meta.contains(QStringLiteral("protected")) || meta.contains(QStringLiteral("verifier")) ||
        meta.contains(QStringLiteral("kdf_ops")) || meta.contains(QStringLiteral("kdf_mem"));
    if (marked && !hasSalt) {
        setError(error, damaged);
        return nullptr;
    }
    d->protectedFile = hasSalt;
    const bool onlyLooking = !password && !tableKey;
    // A protectionOf call skips everything below, so no key is derived just to look.
    if (hasSalt && !onlyLooking) {
        KdfParams kdf;
        kdf.salt = meta.value(QStringLiteral("salt")).toByteArray();
        kdf.ops = meta.value(QStringLiteral("kdf_ops")).toLongLong();
        kdf.mem = meta.value(QStringLiteral("kdf_mem")).toLongLong();
        const QByteArray verifier = meta.value(QStringLiteral("verifier")).toByteArray();
        // KDF limits and the verifier come from the file, so they are checked before any
        // derivation.
        if (!acceptableKdf(kdf) || verifier.isEmpty()) {
            setError(error, damaged);
            return nullptr;
        }
        const QString wrong = tr("数据表“%1”的密码错误").arg(shown);
        if (tableKey) {
            // A key from before a password change no longer fits.
            const KdfParams& had = tableKey->d->kdf;
            // setPassword draws a new salt, so a key from before a change differs here and is
            // reported as a wrong password without running Argon2id.
            if (had.salt != kdf.salt || had.ops != kdf.ops || had.mem != kdf.mem) {
                setError(error, wrong);
                return nullptr;
            }
            d->key = std::make_unique<Key>();
            std::memcpy(d->key->bytes, tableKey->d->key.bytes, kKeyBytes);
        } else {
            d->key = store_detail::deriveKey(*password, kdf);
            if (!d->key) {
                setError(error, tr("无法由密码生成密钥"));
                return nullptr;
            }
        }
        d->kdf = kdf;
        // The 'bound' row tells whether values are sealed with their record ids; without it, the
        // binding is attempted at the end of this open.
        d->recordBound = meta.contains(QStringLiteral("bound"));
        std::optional<QByteArray> check =
            unseal(*d->key, verifier.constData(), int(verifier.size()), fieldData(kVerifierTag));
        // The password counts as right only when the verifier unseals to the known text, so a
        // damaged verifier reads as a wrong password.
        if (!check || *check != QByteArray(kVerifierText)) {
            setError(error, wrong);
            return nullptr;
        }
    } else if (!hasSalt && (tableKey || (password && !password->isEmpty()))) {
        // The caller expects protection: a table without it is not the one it protected.
        setError(error, tr("数据表“%1”没有密码保护").arg(shown));
        return nullptr;
    }

    // Prepared once and kept for the life of the Table; failing to prepare it fails the open.
    if (sqlite3_prepare_v2(d->db, "PRAGMA data_version", -1, &d->versionStmt, nullptr) !=
        SQLITE_OK) {
        setError(error, sqlFailure());
        return nullptr;
    }
    // A table sealed before values were bound to their records is sealed anew, bound, now that
    // the key is at hand. When that cannot be done (a read-only file, a damaged value) it is used
    // as it is.
    if (d->key && !d->recordBound && !d->bindToRecords())
        qWarning("Table %s: values left sealed in the earlier form", qUtf8Printable(shown));
    return std::unique_ptr<Table>(new Table(std::move(d)));
}
