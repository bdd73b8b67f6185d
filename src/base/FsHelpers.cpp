#include "base/FsHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "platform/Shortcut.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace fs {

namespace {

QString slashes(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(u'/') && !isRoot(path)) path.chop(1);
    return path;
}

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

// Anything at the path, a dangling symbolic link included. Qt takes every name ending in .lnk on
// Windows for a shortcut, whether or not there is a file of that name, so Windows itself is asked.
bool entryExists(const QString& path) {
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    return !native.isEmpty() &&
           GetFileAttributesW(reinterpret_cast<const wchar_t*>(native.utf16())) !=
               INVALID_FILE_ATTRIBUTES;
#else
    const QFileInfo info(path);
    return info.exists() || info.isSymbolicLink();
#endif
}

// A shortcut is listed and copied as a file, whatever it points to: a .lnk file on Windows, and
// here a symbolic link named *.lnk.
bool isShortcutLink(const QFileInfo& info) {
#ifdef Q_OS_WIN
    return info.isShortcut();
#else
    return info.isSymbolicLink() &&
           info.fileName().endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive);
#endif
}

// A linked folder is never walked into: it may lead back up the tree or out of it.
bool isLinkedFolder(const QFileInfo& info) {
    return info.isSymbolicLink() || info.isJunction();
}

bool isRealFolder(const QFileInfo& info) {
    return info.isDir() && !isLinkedFolder(info) && !isShortcutLink(info);
}

bool listedAsFolder(const QFileInfo& info) {
    return info.isDir() && !isShortcutLink(info);
}

// "*.*" and "*" mean every name, as the Windows file finder reads them.
bool matchesEverything(const QString& pattern) {
    return pattern.isEmpty() || pattern == QLatin1String("*.*") || pattern == QLatin1String("*");
}

void collectFiles(const QString& folder, const QString& pattern, bool fullPath, bool recursive,
                  QStringList& out) {
    QDir dir(folder);
    const QDir::Filters filters =
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QFileInfoList entries = dir.entryInfoList(filters, QDir::Unsorted);
    const bool everything = matchesEverything(pattern);
    const QRegularExpression re(
        everything ? QString() : QRegularExpression::wildcardToRegularExpression(pattern),
        QRegularExpression::CaseInsensitiveOption);
    QStringList subFolders;
    const QString base = withoutTrailingSlash(slashes(folder));
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    for (const QFileInfo& info : entries) {
        if (listedAsFolder(info)) {
            if (recursive && !isLinkedFolder(info)) subFolders << info.fileName();
            continue;
        }
        if (!everything && !re.match(info.fileName()).hasMatch()) continue;
        out << (fullPath ? prefix + info.fileName() : info.fileName());
    }
    for (const QString& sub : subFolders) collectFiles(prefix + sub, pattern, fullPath, true, out);
}

// Writes the link anew at destination, pointing where source points.
bool copyLink(const QFileInfo& source, const QString& destination) {
    if (entryExists(destination) && !QFile::remove(destination)) return false;
    return QFile::link(source.symLinkTarget(), destination);
}

// Every byte on the disk before the temporary file takes the target's place. A buffered write
// learns of a full disk only at the last flush, which the commit does not check; the rename would
// then put an empty or cut file where a whole one was. So the file is written unbuffered (each
// write reports its own failure) and synced with the result checked.
bool openForReplace(QSaveFile& file) {
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool syncedToDisk(QSaveFile& file) {
    if (!file.flush() || file.error() != QFileDevice::NoError) return false;
    const int fd = file.handle();
    if (fd < 0) return true;  // no descriptor to sync through: the checked writes must do
#ifdef Q_OS_WIN
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
#else
    // A file system that cannot sync (some network and special ones) says so; that is no failure.
    return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
#endif
}

bool commitSynced(QSaveFile& file) {
    if (!syncedToDisk(file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Streams source into a temporary file beside destination and renames it into place, so an
// interrupted copy never leaves half a file where a whole one was.
bool copyContents(const QString& source, const QString& destination) {
#ifdef Q_OS_WIN
    // Qt's save file takes a name ending in .lnk for a shortcut to write through, and finds no file
    // to write where there is none yet: a shortcut is copied under a name of its own and moved
    // into place.
    if (destination.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) {
        const QString temp = destination + QStringLiteral(".copying");
        if (!copyContents(source, temp)) return false;
        const QString from = QDir::toNativeSeparators(temp);
        const QString to = QDir::toNativeSeparators(destination);
        if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                        reinterpret_cast<const wchar_t*>(to.utf16()),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        QFile::remove(temp);
        return false;
    }
#endif
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(destination);
    if (!openForReplace(out)) return false;
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) break;
        if (out.write(buffer) != buffer.size()) break;
    }
    if (!in.atEnd() || in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    // Closed before the rename: Windows does not replace a file that is still open.
    const QFileDevice::Permissions permissions = in.permissions();
    in.close();
    if (!commitSynced(out)) return false;
    QFile::setPermissions(destination, permissions);
    return true;
}

bool copyOneFile(const QFileInfo& source, const QString& destination) {
    if (source.isSymbolicLink() && (isShortcutLink(source) || !source.exists())) {
        return copyLink(source, destination);
    }
    const QFileInfo target(destination);
    if (isRealFolder(target)) return false;
    if (target.isSymbolicLink() && !QFile::remove(destination)) return false;
    return copyContents(source.absoluteFilePath(), destination);
}

bool samePath(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

bool isInside(const QString& path, const QString& folder) {
    const QString f = folder.endsWith(u'/') ? folder : folder + u'/';
#ifdef Q_OS_WIN
    return path.startsWith(f, Qt::CaseInsensitive) ||
           path.compare(folder, Qt::CaseInsensitive) == 0;
#else
    return path.startsWith(f) || path == folder;
#endif
}

bool copyTree(const QString& source, const QString& destination, const QString& skip) {
    if (!QDir().mkpath(destination)) return false;
    bool ok = true;
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        const QString from = info.absoluteFilePath();
        const QString to = destination + u'/' + info.fileName();
        if (!skip.isEmpty() && isInside(QFileInfo(from).canonicalFilePath(), skip)) continue;
        if (isRealFolder(info)) {
            ok = copyTree(from, to, skip) && ok;
        } else if (info.isDir() && info.isSymbolicLink() && !isShortcutLink(info)) {
            ok = copyLink(info, to) && ok;
        } else {
            ok = copyOneFile(info, to) && ok;
        }
    }
    return ok;
}

}  // namespace

bool hasForbiddenChar(const QString& name) {
    static const QString forbidden = QStringLiteral("?/\\<>*|:\"");
    for (QChar c : name) {
        if (forbidden.contains(c)) return true;
    }
    return false;
}

bool isSafeName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (hasForbiddenChar(name)) return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20) return false;
    }
    return true;
}

QStringList listFolders(const QString& folder, bool fullPath) {
    QStringList out;
    const QString base = withoutTrailingSlash(slashes(folder));
    if (base.isEmpty()) return out;
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    const QFileInfoList entries = QDir(base).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        if (!listedAsFolder(info)) continue;
        out << (fullPath ? prefix + info.fileName() : info.fileName());
    }
    return out;
}

QStringList listFiles(const QString& folder, const QString& pattern, bool fullPath,
                      bool recursive) {
    QStringList out;
    if (folder.isEmpty()) return out;
    collectFiles(slashes(folder), pattern, fullPath, recursive, out);
    return out;
}

QString fileName(const QString& path, bool keepExtension) {
    const QString name = path.mid(lastSeparator(path) + 1);
    if (keepExtension) return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString extension(const QString& path) {
    const QString name = path.mid(lastSeparator(path) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString parentFolder(const QString& path) {
    const qsizetype sep = lastSeparator(path);
    return sep < 0 ? QString() : slashes(path.left(sep + 1));
}

bool makePath(const QString& path) {
    if (path.isEmpty()) return false;
    return QDir().mkpath(slashes(path));
}

bool isWindowsDrivePath(const QString& path, bool excludeRoot) {
    QString p = path;
    while (p.contains(QLatin1String("\\\\"))) p.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    while (p.contains(QLatin1String("//"))) p.replace(QLatin1String("//"), QLatin1String("/"));
    if (p.isEmpty()) return false;
    const QChar first = p.at(0).toUpper();
    if (first < u'A' || first > u'Z') return false;
    if (!p.contains(QLatin1String(":\\")) && !p.contains(QLatin1String(":/"))) return false;
    if (excludeRoot && (p.size() == 3 || isRoot(p))) return false;
    return true;
}

bool isDrivePath(const QString& path, bool excludeRoot) {
#ifdef Q_OS_WIN
    return isWindowsDrivePath(path, excludeRoot);
#else
    const QString p = slashes(path);
    if (!p.startsWith(u'/')) return false;
    if (excludeRoot && isRoot(p)) return false;
    return true;
#endif
}

bool isRoot(const QString& path) {
    if (path.isEmpty()) return false;
    // Resolved by text, the same on every system: "C:\a\.." and "C:\..\.." name the root as
    // much as "C:\" does, since nothing lies above a root.
    const QString p = slashes(path);
    QString prefix;
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter() && p[0].unicode() < 0x80) {
        prefix = p.left(2);
    } else if (!p.startsWith(u'/')) {
        return false;  // relative: not a root, and not something we can resolve
    }
    int depth = 0;
    const QStringList parts = p.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("..")) {
            depth = std::max(0, depth - 1);
        } else if (part != QLatin1String(".")) {
            ++depth;
        }
    }
    return depth == 0;
}

bool emptyFolder(const QString& folder) {
    if (!isDrivePath(folder, true)) return false;
    const QFileInfo info(slashes(folder));
    if (!isRealFolder(info)) return false;
    // What the path really names: "/tmp/link/" may stand for "/".
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || isRoot(canonical) || QDir(canonical).isRoot()) return false;
    // The contents go, the folder itself stays: a folder held open elsewhere is still emptied, and
    // its permissions and owner stay as they were.
    QDir dir(canonical);
    bool ok = true;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (isRealFolder(entry)) {
            ok = QDir(entry.absoluteFilePath()).removeRecursively() && ok;
        } else {
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
        }
    }
    return ok;
}

bool copyFolder(const QString& source, const QString& destination) {
    const QFileInfo from(withoutTrailingSlash(slashes(source)));
    if (!from.isDir() || destination.isEmpty()) return false;
    const QString src = from.canonicalFilePath();
    const QString dst = QFileInfo(withoutTrailingSlash(slashes(destination))).absoluteFilePath();
    // A link at the destination would take the copy wherever it points.
    if (isLinkedFolder(QFileInfo(dst)) || QFileInfo(dst).isSymLink()) return false;
    if (!QDir().mkpath(dst)) return false;
    const QString dstCanonical = QFileInfo(dst).canonicalFilePath();
    if (samePath(src, dstCanonical)) return true;  // the tree is already there
    // A destination inside the source is left out of the walk, or the copy would copy itself.
    const QString skip = isInside(dstCanonical, src) ? dstCanonical : QString();
    return copyTree(src, dst, skip);
}

bool copyFile(const QString& source, const QString& destination, bool failIfExists) {
    const QFileInfo from(slashes(source));
    const QString to = slashes(destination);
    if (!entryExists(from.filePath()) || (from.isDir() && !isShortcutLink(from))) return false;
    if (entryExists(to)) {
        if (failIfExists) return false;
        // Onto itself: the file is already what the copy would make.
        if (samePath(from.canonicalFilePath(), QFileInfo(to).canonicalFilePath())) return true;
    }
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) return false;
    return copyOneFile(from, to);
}

bool createFileOfLength(const QString& path, qint64 length) {
    const QString p = slashes(path);
    if (p.isEmpty() || length < 0) return false;
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile file(p);
    const bool existed = file.exists();
    if (file.open(QIODevice::ReadWrite) && file.resize(length)) {
        file.close();
        return true;
    }
    file.close();
    if (!existed) QFile::remove(p);
    return false;
}

bool writeBytes(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    const QString p = slashes(path);
    if (p.isEmpty()) return false;
    QDir().mkpath(QFileInfo(p).absolutePath());
    QSaveFile file(p);
    if (!openForReplace(file)) return false;
    // Set on the open temporary file, before a byte is in it: the content is never readable by
    // others, not even for the moment between the write and a later change of mode.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitSynced(file);
}

bool validatedRename(const QString& oldPath, const QString& newPath) {
    const QString from = slashes(oldPath);
    const QString to = slashes(newPath);
    if (!isDrivePath(to, false)) return false;
    if (!isSafeName(fileName(newPath, true))) return false;
    if (!entryExists(from)) return false;
    if (entryExists(to)) {
        // Only a change of letter case on a file system that ignores case names the same entry.
        const QString a = QFileInfo(from).canonicalFilePath();
        if (a.isEmpty() || a != QFileInfo(to).canonicalFilePath() || from == to) return false;
    }
    return QDir().rename(from, to);
}

bool changeExtension(const QString& path, const QString& templatePath) {
    const QString ext = extension(templatePath);
    if (ext.size() < 2) return false;
    const QString parent = parentFolder(path);
    return validatedRename(path, parent + fileName(path, false) + ext);
}

bool isLink(const QString& path) {
    if (path.isEmpty()) return false;
    return isLinkedFolder(QFileInfo(withoutTrailingSlash(QDir::cleanPath(slashes(path)))));
}

bool presentOnDisk(const QString& path) {
    return entryExists(path);
}

namespace {
QString resolvedOrClean(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}
}  // namespace

bool sameEntry(const QString& a, const QString& b) {
    if (samePath(QDir::cleanPath(a), QDir::cleanPath(b))) return true;
    return presentOnDisk(a) && presentOnDisk(b) && samePath(resolvedOrClean(a), resolvedOrClean(b));
}

bool folderHolds(const QString& ancestor, const QString& folder) {
    if (!QFileInfo(ancestor).isDir()) return false;
    return isInside(resolvedOrClean(folder), resolvedOrClean(ancestor));
}

bool liesInside(const QString& path, const QString& area) {
    if (path.isEmpty() || area.isEmpty()) return false;
    const QString clean = QDir::cleanPath(slashes(path));
    const QFileInfo entry(clean);
    const QString name = entry.fileName();
    if (name.isEmpty() || name == u"." || name == u".." || isRoot(clean)) return false;
    const QString holder = QFileInfo(entry.path()).canonicalFilePath();
    const QString real = QFileInfo(QDir::cleanPath(slashes(area))).canonicalFilePath();
    if (holder.isEmpty() || real.isEmpty()) return false;
    return isInside(holder, real);
}

bool removeEntry(const QString& path) {
    const QFileInfo fi(path);
    if (isLinkedFolder(fi)) {
        // A folder link goes as a link: a symbolic link is a file to the system, a junction an
        // empty folder.
        return QFile::remove(path) || QDir().rmdir(path);
    }
    if (!fi.isDir() || fi.isSymLink()) {
        if (!fi.exists() && !fi.isSymLink()) return false;
        if (QFile::remove(path)) return true;
        // A read-only file (Windows) goes too, as the file browser would remove it.
        QFile::setPermissions(path, fi.permissions() | QFileDevice::WriteUser);
        return QFile::remove(path);
    }
    bool ok = true;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& e : entries) ok = removeEntry(e.absoluteFilePath()) && ok;
    return QDir().rmdir(path) && ok;
}

namespace {
#ifndef Q_OS_WIN
bool setMode(const QString& path, mode_t mode, bool wantFolder) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0) return false;
    if (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 07777) == mode) return true;
    // Only what the user owns can be changed; anything else says no, as it should.
    return ::chmod(native.constData(), mode) == 0;
}
#endif
}  // namespace

bool makePrivate(const QString& path) {
    if (path.isEmpty()) return false;
#ifdef Q_OS_WIN
    return presentOnDisk(path);
#else
    const QString p = slashes(path);
    const QFileInfo fi(p);
    if (fi.isSymLink()) return false;
    if (fi.isDir()) return setMode(p, 0700, true);
    if (fi.isFile()) return setMode(p, 0600, false);
    return false;
#endif
}

bool makePrivatePath(const QString& path) {
    if (path.isEmpty()) return false;
    const QString p = withoutTrailingSlash(QDir::cleanPath(slashes(path)));
    // The folders that are missing, from the top down, so each is private before anything goes in.
    QStringList missing;
    for (QString at = p; !at.isEmpty() && !QFileInfo(at).exists() && !isRoot(at);
         at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at) break;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir()) return false;
        makePrivate(folder);
    }
    return QFileInfo(p).isDir();
}

bool createPrivateFile(const QString& path) {
    if (path.isEmpty()) return false;
#ifdef Q_OS_WIN
    QFile file(slashes(path));
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#else
    // O_EXCL: a link planted at the name is never followed, and nothing there is ever truncated.
    const int fd = ::open(QFile::encodeName(slashes(path)).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#endif
}

void makePrivateTree(const QString& folder) {
    const QString base = slashes(folder);
    const QFileInfo top(base);
    if (!isRealFolder(top)) return;
    makePrivate(base);
    const QFileInfoList entries = QDir(base).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink() || e.isJunction()) continue;
        if (e.isDir())
            makePrivateTree(e.absoluteFilePath());
        else
            makePrivate(e.absoluteFilePath());
    }
}

bool createShortcut(const QString& shortcutPath, const QString& target) {
    if (shortcutPath.isEmpty() || target.isEmpty()) return false;
    return platform::createShortcut(slashes(shortcutPath), slashes(target));
}

QString shortcutTarget(const QString& shortcutPath) {
    if (shortcutPath.isEmpty()) return {};
    return platform::shortcutTarget(slashes(shortcutPath));
}

}  // namespace fs
