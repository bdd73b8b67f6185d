/*
 * Builds, reads and checks snapshot folders. takeSnapshot copies every collected item into a
 * hidden temporary folder below the backup root: tables through SQLite's online backup, other
 * files byte for byte. It hashes each copy into a JSON manifest, syncs the files, and only then
 * renames the folder to its time-and-reason name. readSnapshot and listSnapshots parse names and
 * manifests back, and verify checks each listed file's size and SHA-256 and refuses any unlisted
 * file. Temporary and discarded folders share the .tmp- prefix, so removeLeftovers can clear what
 * an interrupted run left behind.
 */
#include "backup/Snapshot.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include "base/FsHelpers.h"
#include "workspace/Workspace.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef ZEVRIN_VERSION
#define ZEVRIN_VERSION "2.1"
#endif

namespace backup {
namespace {

constexpr int kManifestFormat = 1;
constexpr qint64 kMaxManifestBytes = 16 * 1024 * 1024;
// Used twice: as SQLite's busy timeout on each connection, and as the retry budget of the backup
// step in copyTable.
constexpr int kBusyWaitMs = 10000;  // a write in progress ends long before this
const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString kTempPrefix = QStringLiteral(".tmp-");

const QRegularExpression& namePattern() {
    // Matches "time-reason" or "time-reason_n": group 1 is the 15-character time, group 2 the
    // lowercase reason word, and the optional _n separates snapshots named in the same second.
    // Names beginning with ".tmp-" never match.
    static const QRegularExpression re(QStringLiteral("^(\\d{8}-\\d{6})-([a-z-]+)(_\\d+)?$"));
    return re;
}

QString sqliteError(sqlite3* db, int rc) {
    // The low byte of an extended result code is its primary code, so every SQLITE_FULL variant
    // gets the full-disk text. Without a handle, the generic text for the code is used instead.
    if ((rc & 0xFF) == SQLITE_FULL) return QStringLiteral("磁盘已满");
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// One connection, closed however the copy ends.
struct Connection {
    sqlite3* db = nullptr;
    int rc = SQLITE_ERROR;
    // sqlite3_open_v2 can hand back a handle even when it fails; the destructor closes it either
    // way. The busy timeout lets a writer's lock be waited out.
    Connection(const QString& path, int flags) {
        rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
        if (db) sqlite3_busy_timeout(db, kBusyWaitMs);
    }
    ~Connection() { sqlite3_close_v2(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// A folder that does not exist counts as removed.
bool removeTree(const QString& folder) {
    return !QFileInfo::exists(folder) || QDir(folder).removeRecursively();
}

QString writeFailure(const QString& folder, const QString& why) {
    return QStringLiteral("备份没有完成：无法写入备份目录“%1”（%2）。较早的备份都还在。")
        .arg(QDir::toNativeSeparators(folder), why);
}

}  // namespace

// ---- Manifest
// ------------------------------------------------------------------------------------

QByteArray Manifest::toJson() const {
    // Sizes and counts go out as JSON numbers. records is written only when it was counted (>= 0),
    // so fromJson reads a missing one back as -1.
    QJsonArray list;
    for (const ManifestEntry& e : entries) {
        QJsonObject o{{QStringLiteral("path"), e.path},
                      {QStringLiteral("bytes"), double(e.bytes)},
                      {QStringLiteral("sha256"), QString::fromLatin1(e.sha256)}};
        if (e.records >= 0) o.insert(QStringLiteral("records"), double(e.records));
        list.append(o);
    }
    const QJsonObject root{{QStringLiteral("format"), kManifestFormat},
                           {QStringLiteral("time"), time.toString(Qt::ISODate)},
                           {QStringLiteral("reason"), reason},
                           {QStringLiteral("program"), program},
                           {QStringLiteral("tables"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<Manifest> Manifest::fromJson(const QByteArray& json, QString* why) {
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return std::nullopt;
    };
    // The size is checked before parsing, so an oversized manifest is never parsed.
    if (json.size() > kMaxManifestBytes) return fail(QStringLiteral("清单过大"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject()) return fail(QStringLiteral("清单无法读取"));
    const QJsonObject root = doc.object();
    // A missing format reads as 0, and any value other than kManifestFormat is refused.
    if (root.value(QStringLiteral("format")).toInt() != kManifestFormat)
        return fail(QStringLiteral("清单的格式不认识"));
    Manifest m;
    m.time = QDateTime::fromString(root.value(QStringLiteral("time")).toString(), Qt::ISODate);
    m.reason = root.value(QStringLiteral("reason")).toString();
    m.program = root.value(QStringLiteral("program")).toString();
    if (!m.time.isValid() || !reasonFromWord(m.reason, nullptr))
        return fail(QStringLiteral("清单缺少时间或原因"));
    QSet<QString> seen;
    for (const QJsonValue& v : root.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject o = v.toObject();
        ManifestEntry e;
        e.path = o.value(QStringLiteral("path")).toString();
        // A missing or non-numeric bytes value becomes -1 and is refused below; records may stay
        // -1, meaning not counted.
        e.bytes = qint64(o.value(QStringLiteral("bytes")).toDouble(-1));
        e.records = qint64(o.value(QStringLiteral("records")).toDouble(-1));
        e.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
        // Each path must be one a backup may hold and may appear only once. The 64-character
        // sha256 matches the hex form that fileSha256 produces.
        if (!isKnownPath(e.path))
            return fail(QStringLiteral("清单中有不认识的数据表“%1”").arg(e.path));
        if (seen.contains(e.path)) return fail(QStringLiteral("清单中“%1”出现了两次").arg(e.path));
        if (e.bytes < 0 || e.sha256.size() != 64)
            return fail(QStringLiteral("清单中“%1”的大小或校验值不对").arg(e.path));
        seen.insert(e.path);
        m.entries.append(e);
    }
    return m;
}

// A linear search. The returned pointer stays valid only while `entries` is not changed.
const ManifestEntry* Manifest::find(const QString& path) const {
    for (const ManifestEntry& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

// ---- Copies
// ---------------------------------------------------------------------------------------

QByteArray fileSha256(const QString& path, qint64* bytes) {
    QFile f(path);
    // An empty result means the file could not be opened or read, and every caller treats it as
    // failure. *bytes is set only on success.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    if (bytes) *bytes = f.size();
    return hash.result().toHex();
}

qint64 folderSize(const QString& folder) {
    qint64 total = 0;
    // Hidden files count too, and the manifest is included in the total.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Copies a live table into a fresh file with SQLite's backup API, then counts the copy's `records`
// rows. *targetFault tells the caller whether the writing side failed, so takeSnapshot can blame
// either the backup folder or the table.
bool copyTable(const QString& from, const QString& to, qint64* records, QString* why,
               bool* targetFault) {
    *records = -1;
    bool ignored = false;
    if (!targetFault) targetFault = &ignored;
    *targetFault = false;
    // Read-write, never written: a journal left by a crash is rolled back first, as any opening
    // of the table would, instead of the copy taking the half-written state.
    Connection source(from, SQLITE_OPEN_READWRITE);
    if (source.rc != SQLITE_OK) {
        *why = sqliteError(source.db, source.rc);
        return false;
    }
    // Any file left at `to` is removed first, so the backup starts from an empty database.
    QFile::remove(to);
    Connection target(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (target.rc != SQLITE_OK) {
        *targetFault = true;
        *why = sqliteError(target.db, target.rc);
        return false;
    }
    // The copy needs no journal of its own (a copy cut short is thrown away with its folder), and
    // it is synced with the others once all are written (syncFile).
    sqlite3_exec(target.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_backup* b = sqlite3_backup_init(target.db, "main", source.db, "main");
    if (!b) {
        *targetFault = true;
        *why = sqliteError(target.db, sqlite3_errcode(target.db));
        return false;
    }
    // All pages in one step: one read transaction on the source, so the copy is one state of it.
    int rc = SQLITE_OK;
    // -1 copies every page in one step. While the source is busy or locked it retries every 20 ms;
    // with kBusyWaitMs = 10000 that means at most 500 sleeps before giving up.
    for (int waited = 0;;) {
        rc = sqlite3_backup_step(b, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= kBusyWaitMs) break;
        sqlite3_sleep(20);
        waited += 20;
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        // Reading a table fails as "not a database" or "damaged"; what else fails is the writing
        // of the copy (a full disk, an error of the backup's disk).
        const int primary = rc & 0xFF;
        // BUSY here means the source stayed locked for the whole wait, so it counts as a reading
        // failure, like a file that is not a database.
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_BUSY) {
            *why = primary == SQLITE_BUSY ? QStringLiteral("一直被占用")
                                          : QStringLiteral("不是可用的数据表");
        } else {
            *targetFault = true;
            *why = sqliteError(nullptr, rc);
        }
        return false;
    }
    // A copy without a `records` table, or a count that fails, leaves *records at -1; the manifest
    // then omits it and contentsLines counts it as 0.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(target.db, "SELECT count(*) FROM records", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        *records = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return true;
}

bool syncFile(const QString& path) {
    QFile f(path);
    // The file is opened only to get an OS handle, whose data is then flushed to the disk. A file
    // that cannot be opened counts as a failed sync.
    if (!f.open(QIODevice::ReadWrite)) return false;
#ifdef Q_OS_WIN
    return _commit(f.handle()) == 0;
#else
    return ::fsync(f.handle()) == 0;
#endif
}

// ---- Taking -------------------------------------------------------------------------------------

QString backupFolder(const Workspace& ws) {
    return ws.program(kBackupFolderName);
}

QDateTime timeOfName(const QString& name) {
    const QRegularExpressionMatch m = namePattern().match(name);
    // Names that are not snapshot names give an invalid QDateTime.
    if (!m.hasMatch()) return {};
    return QDateTime::fromString(m.captured(1), kTimeFormat);
}

void removeLeftovers(const QString& backupRoot) {
    const QDir root(backupRoot);
    // Catches both unfinished snapshots and folders that discardSnapshot renamed but did not
    // finish removing, since both begin with kTempPrefix.
    for (const QString& name : root.entryList({kTempPrefix + u'*'}, QDir::Dirs | QDir::Hidden))
        removeTree(root.filePath(name));
}

TakeResult takeSnapshot(const Workspace& ws, const QDateTime& now, Reason reason,
                        const QString& backupRoot) {
    TakeResult result;
    const QString root = backupRoot.isEmpty() ? backupFolder(ws) : backupRoot;
    if (!QDir().mkpath(root)) {
        result.error = writeFailure(root, QStringLiteral("无法建立目录"));
        return result;
    }
    const QString word = reasonWord(reason);
    QString name = now.toString(kTimeFormat) + u'-' + word;
    // If the name is taken, the suffixes _2, _3, … are tried until one is free. The temporary
    // folder adds random hex, so a leftover from an interrupted run does not clash with it.
    for (int n = 2; QFileInfo::exists(QDir(root).filePath(name)); ++n)
        name = now.toString(kTimeFormat) + u'-' + word + u'_' + QString::number(n);
    const QString temp = QDir(root).filePath(
        kTempPrefix + name + u'-' + QString::number(QRandomGenerator::global()->generate(), 16));
    const QString final = QDir(root).filePath(name);

    // Every failure removes the temporary folder, so a failed run leaves nothing under a snapshot
    // name.
    auto fail = [&](const QString& error) {
        removeTree(temp);
        result.error = error;
        return result;
    };
    if (!QDir().mkpath(temp)) return fail(writeFailure(root, QStringLiteral("无法建立目录")));

    Manifest manifest;
    manifest.time = now;
    manifest.reason = word;
    manifest.program = QStringLiteral(ZEVRIN_VERSION);
    for (const Item& item : collect(ws)) {
        const QString from = ws.program(item.path);
        const QString to = temp + u'/' + item.path;
        if (!QDir().mkpath(QFileInfo(to).absolutePath()))
            return fail(writeFailure(root, QStringLiteral("无法建立目录")));
        ManifestEntry entry;
        entry.path = item.path;
        if (item.table) {
            QString why;
            bool targetFault = false;
            if (!copyTable(from, to, &entry.records, &why, &targetFault)) {
                // targetFault picks the message: a writing failure blames the backup folder, while
                // a reading failure names the table and points to the earlier backups.
                if (targetFault) return fail(writeFailure(root, why));
                return fail(
                    QStringLiteral("备份没有完成：数据表“%1”无法读取（%2）。较早的备份都还在，"
                                   "可以从中恢复这张表。")
                        .arg(QDir::toNativeSeparators(from), why));
            }
        } else {
            QFile f(from);
            if (!f.open(QIODevice::ReadOnly))
                return fail(
                    QStringLiteral("备份没有完成：文件“%1”无法读取（%2）。较早的备份都还在。")
                        .arg(QDir::toNativeSeparators(from), f.errorString()));
            QFile out(to);
            const QByteArray bytes = f.readAll();
            // The whole file is read into memory and written in one call; a short write or a
            // failed flush ends the snapshot.
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
                return fail(writeFailure(root, QStringLiteral("写入失败，可能磁盘已满")));
        }
        // The hash and size are taken from the copy, not from the source, so verify later compares
        // against exactly what was written.
        entry.sha256 = fileSha256(to, &entry.bytes);
        if (entry.sha256.isEmpty())
            return fail(writeFailure(root, QStringLiteral("写入的副本无法读回")));
        manifest.entries.append(entry);
    }
    if (!fs::writeBytes(temp + u'/' + kManifestName, manifest.toJson()))
        return fail(writeFailure(root, QStringLiteral("写入失败，可能磁盘已满")));
    // Every byte on the disk before the folder takes the name that makes it a snapshot. Written
    // one after another and synced together, the disk commits them in one go.
    for (const ManifestEntry& e : manifest.entries)
        if (!syncFile(temp + u'/' + e.path))
            return fail(writeFailure(root, QStringLiteral("写入失败，可能磁盘已满")));
    // The rename is what makes the snapshot visible: until then the .tmp- name keeps it out of
    // listSnapshots.
    if (!QDir().rename(temp, final))
        return fail(writeFailure(root, QStringLiteral("无法改名为“%1”").arg(name)));
    result.ok = true;
    result.folder = final;
    return result;
}

bool discardSnapshot(const QString& folder) {
    const QFileInfo info(folder);
    const QString hidden =
        info.dir().filePath(kTempPrefix + info.fileName() + QStringLiteral("-old-") +
                            QString::number(QRandomGenerator::global()->generate(), 16));
    // The folder is renamed to a .tmp- name first, so a removal cut short leaves a folder that
    // listSnapshots ignores and removeLeftovers clears, never a half-deleted snapshot.
    if (!QDir().rename(folder, hidden)) return false;
    return removeTree(hidden);
}

QStringList contentsLines(const Manifest& manifest) {
    static const QRegularExpression semester(
        QStringLiteral("^class/(\\d{4}(?:上期|下期))/\\1(花名册|请假管理)\\.edb$"));
    QStringList students;
    qint64 leave = 0, sections = 0;
    // An entry that is missing, or whose records were not counted (-1), counts as 0.
    auto count = [&manifest](const char16_t* path) -> qint64 {
        const ManifestEntry* e = manifest.find(QString::fromUtf16(path));
        return e ? std::max<qint64>(e->records, 0) : 0;
    };
    for (const ManifestEntry& e : manifest.entries) {
        const QRegularExpressionMatch m = semester.match(e.path);
        if (!m.hasMatch()) continue;
        if (m.captured(2) == QStringLiteral("花名册"))
            students.append(
                QStringLiteral("%1 %2 人").arg(m.captured(1)).arg(std::max<qint64>(e.records, 0)));
        else
            leave += std::max<qint64>(e.records, 0);
    }
    sections = count(u"备课管理/备课_节名.edb");
    QStringList lines;
    lines << QStringLiteral("学生：%1")
                 .arg(students.isEmpty() ? QStringLiteral("无")
                                         : students.join(QStringLiteral("，")));
    lines << QStringLiteral("请假记录 %1 条，加班 %2 条，备忘 %3 条，密码箱 %4 条")
                 .arg(leave)
                 .arg(count(u"个人资源/加班/加班数据库.edb"))
                 .arg(count(u"个人资源/备忘/备忘数据库.edb"))
                 .arg(count(u"个人资源/密码箱/密码箱数据库.edb"));
    lines << QStringLiteral("书本 %1 本，章 %2 章，节 %3 节，工具 %4 项")
                 .arg(count(u"备课管理/备课_书名.edb"))
                 .arg(count(u"备课管理/备课_章名.edb"))
                 .arg(sections)
                 .arg(count(u"tools/我的工具_列表框文件.edb"));
    return lines;
}

// ---- Reading ------------------------------------------------------------------------------------

SnapshotInfo readSnapshot(const QString& folder) {
    SnapshotInfo info;
    info.folder = folder;
    info.name = QFileInfo(folder).fileName();
    // The size is measured before the manifest is read, so a damaged snapshot still shows its
    // size.
    info.size = folderSize(folder);
    QFile f(folder + u'/' + kManifestName);
    if (!f.open(QIODevice::ReadOnly)) {
        info.problem = QStringLiteral("没有清单");
        return info;
    }
    // The size is checked before readAll, so an oversized manifest is never loaded into memory.
    if (f.size() > kMaxManifestBytes) {
        info.problem = QStringLiteral("清单过大");
        return info;
    }
    if (auto m = Manifest::fromJson(f.readAll(), &info.problem)) {
        info.manifest = std::move(*m);
        info.manifestOk = true;
    }
    return info;
}

QList<SnapshotInfo> listSnapshots(const QString& backupRoot) {
    QStringList names = QDir(backupRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Drops every folder not named like a snapshot, including the .tmp- ones.
    names.removeIf([](const QString& n) { return !namePattern().match(n).hasMatch(); });
    // The name begins with the time, so the newest sort last; of two in one second the later
    // one has the number.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // left(15) is the time part. Newer times come first; within one second the longer name
        // comes first, so a numbered one such as …_2 sorts ahead of the plain one, and otherwise
        // the greater text wins.
        const QString ta = a.left(15), tb = b.left(15);
        if (ta != tb) return ta > tb;
        return a.size() != b.size() ? a.size() > b.size() : a > b;
    });
    QList<SnapshotInfo> list;
    for (const QString& n : names) list.append(readSnapshot(QDir(backupRoot).filePath(n)));
    return list;
}

bool verify(const QString& folder, QString* why) {
    const SnapshotInfo info = readSnapshot(folder);
    if (!info.manifestOk) {
        *why = info.problem;
        return false;
    }
    // The manifest is the only file allowed that it does not list itself.
    QSet<QString> listed{kManifestName};
    for (const ManifestEntry& e : info.manifest.entries) {
        listed.insert(e.path);
        const QString path = folder + u'/' + e.path;
        qint64 bytes = -1;
        // A missing or unreadable file gives an empty sum and bytes left at -1.
        const QByteArray sum = fileSha256(path, &bytes);
        if (sum.isEmpty()) {
            *why = QStringLiteral("缺少“%1”").arg(e.path);
            return false;
        }
        if (bytes != e.bytes || sum != e.sha256) {
            *why = QStringLiteral("“%1”与清单不符（校验值不对）").arg(e.path);
            return false;
        }
    }
    // Every file under the folder, hidden ones included, must be listed. The relative path uses
    // '/', the same form as the manifest paths.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(it.next());
        if (!listed.contains(relative)) {
            *why = QStringLiteral("多出了清单中没有的“%1”").arg(relative);
            return false;
        }
    }
    return true;
}

}  // namespace backup
