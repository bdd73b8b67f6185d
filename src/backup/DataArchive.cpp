/*
 * Packs a snapshot folder into one zip file and unpacks such a file back into a new snapshot,
 * using minizip for writing and the workbook zip reader for reading. Writing goes through a
 * QSaveFile wrapped in minizip's I/O callbacks, so a failed export discards the partial file and
 * leaves any existing target as it was. Reading checks the whole archive before any byte reaches
 * the disk: entry names, a single top folder, known paths, duplicates, sizes against fixed limits
 * and against the manifest. Only then are the entries written into a hidden temporary folder. The
 * manifest is rewritten as an imported snapshot, the folder verified and then renamed into the
 * backup folder.
 */
#include "backup/DataArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include "backup/BackupSet.h"
#include "backup/MinizipLib.h"
#include "backup/Snapshot.h"
#include "base/FsHelpers.h"
#include "workbook/ZipArchive.h"

namespace backup {
namespace {

// Far above what a teacher's records come to (tens of megabytes), far below what fills a disk.
constexpr qint64 kMaxEntryBytes = qint64(1) << 30;
// The declared sizes of all entries together may reach 4 GiB, one entry 1 GiB, and the archive may
// hold up to 100000 entries; kChunk, 256 KiB, is the step of every copy loop.
constexpr qint64 kMaxTotalBytes = qint64(4) << 30;
constexpr int kMaxEntries = 100000;
constexpr qint64 kChunk = 256 * 1024;

// ---- minizip on a QSaveFile: Unicode paths on every system, and the archive replaces an existing
// file only once it is complete.
voidpf zOpen(voidpf, const void* file, int) {
    // The QSaveFile pointer given to zipOpen2_64 comes back as the stream of every other callback;
    // the mode is ignored because the file is already open.
    return const_cast<void*>(file);
}
uLong zRead(voidpf, voidpf stream, void* buf, uLong size) {
    const qint64 n = static_cast<QSaveFile*>(stream)->read(static_cast<char*>(buf), qint64(size));
    // A read error reaches minizip as zero bytes read.
    return n < 0 ? 0 : uLong(n);
}
uLong zWrite(voidpf, voidpf stream, const void* buf, uLong size) {
    const qint64 n =
        static_cast<QSaveFile*>(stream)->write(static_cast<const char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}
ZPOS64_T zTell(voidpf, voidpf stream) {
    return ZPOS64_T(static_cast<QSaveFile*>(stream)->pos());
}
// Turns the origin into an absolute position: SEEK_CUR adds the current position, SEEK_END adds
// the size, and SEEK_SET keeps the offset as it is.
long zSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<QSaveFile*>(stream);
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) to += f->pos();
    if (origin == ZLIB_FILEFUNC_SEEK_END) to += f->size();
    return f->seek(to) ? 0 : -1;
}
int zClose(voidpf, voidpf) {
    return 0;  // committed or cancelled by the writer
}
// Any QFileDevice error maps to 1, none to 0.
int zError(voidpf, voidpf stream) {
    return static_cast<QSaveFile*>(stream)->error() == QFileDevice::NoError ? 0 : 1;
}

// The file's modification time in minizip's layout: the month counts from 0, so month 3 gives
// tm_mon 2, and the year is stored in full.
zip_fileinfo infoFor(const QFileInfo& file) {
    zip_fileinfo zi{};
    const QDateTime t = file.lastModified();
    zi.tmz_date.tm_sec = uInt(t.time().second());
    zi.tmz_date.tm_min = uInt(t.time().minute());
    zi.tmz_date.tm_hour = uInt(t.time().hour());
    zi.tmz_date.tm_mday = uInt(t.date().day());
    zi.tmz_date.tm_mon = uInt(t.date().month() - 1);
    zi.tmz_date.tm_year = uInt(t.date().year());
    return zi;
}

// The text of every refusal of an import, naming the file and the reason.
QString fileFault(const QString& zipPath, const QString& why) {
    return QStringLiteral("“%1”不是可以导入的数据文件：%2。没有改动任何数据。")
        .arg(QDir::toNativeSeparators(zipPath), why);
}

// A name as the archive holds it to a relative path below the archive's folder; empty when it is
// not a safe one.
bool splitName(const QByteArray& raw, QString* top, QString* relative, QString* shown) {
    // A stateless decoder, so each name is decoded on its own; invalid UTF-8 sets hasError. shown
    // is filled before the checks so that a refusal can quote the name.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8(raw);
    *shown = name;
    // Refuses backslashes, NUL, a leading '/' and a drive prefix such as "C:".
    if (utf8.hasError() || name.isEmpty() || name.contains(u'\\') || name.contains(QChar(0)) ||
        name.startsWith(u'/') || (name.size() > 1 && name.at(1) == u':'))
        return false;
    const QStringList parts = name.split(u'/');
    // Each component must be non-empty and not "." or "..". The one exception is the empty part
    // after a trailing '/': "snap/class/" splits into "snap", "class" and "", and passes with
    // relative "class/", which marks a folder entry.
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        const bool lastOfFolder = i == parts.size() - 1 && p.isEmpty() && i > 0;
        if (lastOfFolder) continue;
        if (p.isEmpty() || p == u'.' || p == QStringLiteral("..")) return false;
    }
    *top = parts.first();
    *relative = parts.mid(1).join(u'/');
    return true;
}

}  // namespace

// Returns early, with nothing written, when minizip::functions gives none or the snapshot fails
// verify.
ArchiveResult writeArchive(const QString& snapshotFolder, const QString& zipPath) {
    ArchiveResult result;
    QString why;
    const minizip::Functions* z = minizip::functions(&why);
    if (!z) {
        result.message = QStringLiteral("无法导出：%1。").arg(why);
        return result;
    }
    if (!verify(snapshotFolder, &why)) {
        result.message = QStringLiteral("无法导出：备份已损坏（%1）。").arg(why);
        return result;
    }
    const SnapshotInfo info = readSnapshot(snapshotFolder);
    QSaveFile out(zipPath);
    if (!out.open(QIODevice::WriteOnly)) {
        result.message = QStringLiteral("无法写入“%1”：%2。")
                             .arg(QDir::toNativeSeparators(zipPath), out.errorString());
        return result;
    }
    // The opaque field is unused; zOpen receives &out as its file argument and hands it back as
    // the stream.
    zlib_filefunc64_def io{zOpen, zRead, zWrite, zTell, zSeek, zClose, zError, nullptr};
    zipFile zf = z->zipOpen2_64(&out, APPEND_STATUS_CREATE, nullptr, &io);
    bool ok = zf != nullptr;
    // The manifest goes first, then each entry the manifest lists, in manifest order; files in the
    // folder that the manifest does not list are left out.
    QStringList files{kManifestName};
    for (const ManifestEntry& e : info.manifest.entries) files.append(e.path);
    for (const QString& relative : files) {
        // Once a step fails the loop stops, though an entry already opened is still closed below.
        if (!ok) break;
        const QString path = snapshotFolder + u'/' + relative;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        // Every name starts with the snapshot's folder name, the single top folder that
        // readArchive requires; bit 11 below needs these bytes to be UTF-8.
        const QByteArray name = (info.name + u'/' + relative).toUtf8();
        // The call below asks for zip64 only for files of 0xFFFFFFFF bytes or more, and uses
        // level-6 deflate with a raw window (-MAX_WBITS).
        const zip_fileinfo zi = infoFor(QFileInfo(path));
        // Bit 11: the names are UTF-8.
        ok =
            z->zipOpenNewFileInZip4_64(zf, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, 6, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                                       0, 0, 1u << 11, in.size() >= 0xFFFFFFFFll) == ZIP_OK;
        while (ok) {
            const QByteArray chunk = in.read(kChunk);
            // An empty read means end of file or an error; the error case is caught by in.error()
            // after the loop.
            if (chunk.isEmpty()) break;
            ok = z->zipWriteInFileInZip(zf, chunk.constData(), unsigned(chunk.size())) == ZIP_OK;
        }
        ok = ok && in.error() == QFileDevice::NoError;
        // Closed even after a failed write, so minizip finishes the entry before zipClose.
        if (z->zipCloseFileInZip(zf) != ZIP_OK) ok = false;
    }
    if (zf && z->zipClose(zf, nullptr) != ZIP_OK) ok = false;
    // On any failure cancelWriting drops the partial file, and a file already at zipPath stays as
    // it was.
    if (!ok || out.error() != QFileDevice::NoError) {
        const QString error = out.errorString();
        out.cancelWriting();
        result.message = QStringLiteral("导出没有完成：无法写入“%1”（%2），可能磁盘已满。")
                             .arg(QDir::toNativeSeparators(zipPath), error);
        return result;
    }
    // commit can still fail; the message then carries the QSaveFile's own error text.
    if (!out.commit()) {
        result.message = QStringLiteral("导出没有完成：无法写入“%1”（%2），可能磁盘已满。")
                             .arg(QDir::toNativeSeparators(zipPath), out.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

// Returns ok with the new snapshot's folder, or a message. A refusal before the unpack leaves the
// backup folder untouched, and a later failure removes the temporary folder.
ArchiveResult readArchive(const QString& zipPath, const QString& backupRoot, const QDateTime& now) {
    ArchiveResult result;
    // Fills the message and returns a copy of result, so each check can end with "return
    // refuse(...)".
    auto refuse = [&](const QString& why) {
        result.message = fileFault(zipPath, why);
        return result;
    };
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("无法打开（%1）").arg(file.errorString()));
    workbook::zip::Archive archive;
    QString why;
    if (!archive.open(&file, &why)) return refuse(why);
    // Checked on the entry count before any name is read.
    if (archive.count() > kMaxEntries) return refuse(QStringLiteral("条目多得不合理"));

    // Names first: one folder, nothing outside it, nothing unknown.
    QString top;
    QHash<QString, int> byPath;
    qint64 total = 0;
    for (int i = 0; i < archive.count(); ++i) {
        const workbook::zip::Entry& e = archive.entry(i);
        QString entryTop, relative, shown;
        if (!splitName(e.name, &entryTop, &relative, &shown))
            return refuse(QStringLiteral("其中的“%1”指向数据目录之外").arg(shown));
        // The first entry's top folder becomes the one every other entry must share; an entry with
        // nothing below it, such as "snap/", is refused.
        if (top.isEmpty()) top = entryTop;
        if (entryTop != top || relative.isEmpty())
            return refuse(QStringLiteral("其中的“%1”不在数据目录“%2”中").arg(shown, top));
        // Folder entries keep their trailing '/' from splitName; they are skipped before the
        // known-path test, which would refuse them.
        if (relative.endsWith(u'/')) continue;  // a folder entry
        if (relative != kManifestName && !isKnownPath(relative))
            return refuse(QStringLiteral("其中有不认识的数据表“%1”").arg(relative));
        // A duplicate path is refused outright, so the unpack never has to choose between two
        // entries.
        if (byPath.contains(relative))
            return refuse(QStringLiteral("“%1”出现了两次").arg(relative));
        // The sizes are the ones the archive declares, and total grows entry by entry. Five
        // entries of 900 MiB each pass the per-entry limit, but the fifth takes the total to 4500
        // MiB, above 4096, and is refused.
        if (e.size > quint64(kMaxEntryBytes) || (total += qint64(e.size)) > kMaxTotalBytes)
            return refuse(QStringLiteral("“%1”的大小不合理").arg(relative));
        byPath.insert(relative, i);
    }
    if (!byPath.contains(kManifestName)) return refuse(QStringLiteral("缺少清单 manifest.json"));

    // Streams one entry in kChunk steps into a device, a byte array, or both; it returns false
    // with why set on a read error or a short write.
    auto readEntry = [&archive](int index, QIODevice* to, QByteArray* into, QString* why) {
        workbook::zip::EntryReader reader(archive, index);
        if (!reader.start(why)) return false;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 n = reader.read(buffer.data(), buffer.size(), why);
            if (n < 0) return false;
            // Zero bytes read marks the end of the entry.
            if (n == 0) return true;
            if (into) into->append(buffer.constData(), n);
            if (to && to->write(buffer.constData(), n) != n) {
                *why = QStringLiteral("写入失败（%1），可能磁盘已满").arg(to->errorString());
                return false;
            }
        }
    };
    QByteArray json;
    if (!readEntry(byPath.value(kManifestName), nullptr, &json, &why))
        return refuse(QStringLiteral("清单无法读取（%1）").arg(why));
    auto manifest = Manifest::fromJson(json, &why);
    if (!manifest) return refuse(why);
    // Every file the archive holds must be in the manifest with the same byte count. The loop
    // below makes every manifest entry be in the archive, so the two sets are equal.
    for (auto it = byPath.cbegin(); it != byPath.cend(); ++it) {
        if (it.key() == kManifestName) continue;
        const ManifestEntry* m = manifest->find(it.key());
        if (!m) return refuse(QStringLiteral("“%1”不在清单中").arg(it.key()));
        if (qint64(archive.entry(it.value()).size) != m->bytes)
            return refuse(QStringLiteral("“%1”的大小与清单不符").arg(it.key()));
    }
    for (const ManifestEntry& m : manifest->entries)
        if (!byPath.contains(m.path)) return refuse(QStringLiteral("缺少清单中的“%1”").arg(m.path));

    // Unpacked under a hidden name, checked, then renamed into a snapshot of its own.
    const QString name =
        now.toString(QStringLiteral("yyyyMMdd-HHmmss-")) + reasonWord(Reason::Imported);
    // The time plus the word for "imported"; an existing folder of that name makes the loop try
    // _2, _3, and so on until a name is free.
    QString finalName = name;
    for (int n = 2; QFileInfo::exists(QDir(backupRoot).filePath(finalName)); ++n)
        finalName = name + u'_' + QString::number(n);
    // The random hexadecimal suffix keeps a leftover of an earlier attempt under the same name
    // from being reused.
    const QString temp = QDir(backupRoot)
                             .filePath(QStringLiteral(".tmp-") + finalName + u'-' +
                                       QString::number(QRandomGenerator::global()->generate(), 16));
    // Removes the partly unpacked folder before returning the message.
    auto fail = [&](const QString& text) {
        QDir(temp).removeRecursively();
        result.message = text;
        return result;
    };
    if (!QDir().mkpath(temp))
        return fail(QStringLiteral("无法建立目录“%1”。").arg(QDir::toNativeSeparators(temp)));
    // Only entries the manifest lists are unpacked, in manifest order; the archive's own manifest
    // is not copied but rewritten below.
    for (const ManifestEntry& m : manifest->entries) {
        const QString to = temp + u'/' + m.path;
        // Parent folders of nested tables are made here; a failure shows up when the file cannot
        // be opened.
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("无法写入“%1”（%2）。")
                            .arg(QDir::toNativeSeparators(to), out.errorString()));
        if (!readEntry(byPath.value(m.path), &out, nullptr, &why)) {
            out.close();
            return fail(fileFault(zipPath, QStringLiteral("“%1”无法读取（%2）").arg(m.path, why)));
        }
        // Flushed here, so a full disk is caught now rather than at close, where the error would
        // go unseen.
        if (!out.flush())
            return fail(
                QStringLiteral("无法写入“%1”，可能磁盘已满。").arg(QDir::toNativeSeparators(to)));
    }
    // The copy keeps the entries but takes the import's reason and time, so it lists as an
    // imported snapshot of now, not as the exported one.
    Manifest own = *manifest;
    own.reason = reasonWord(Reason::Imported);
    own.time = now;
    if (!fs::writeBytes(temp + u'/' + kManifestName, own.toJson()))
        return fail(QStringLiteral("无法写入备份目录，可能磁盘已满。"));
    // Verified while still under the temporary name, so a folder that fails never takes a
    // snapshot's name.
    if (!verify(temp, &why)) return fail(fileFault(zipPath, why));
    const QString final = QDir(backupRoot).filePath(finalName);
    // The rename is the last step; only after it does the snapshot exist under its final name.
    if (!QDir().rename(temp, final))
        return fail(QStringLiteral("无法建立备份“%1”。").arg(QDir::toNativeSeparators(final)));
    result.ok = true;
    result.folder = final;
    return result;
}

}  // namespace backup
