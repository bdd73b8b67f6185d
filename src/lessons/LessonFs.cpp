#include "lessons/LessonFs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include "base/FsHelpers.h"
#include "base/Trash.h"

namespace lessonfs {

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

bool present(const QFileInfo& fi) {
    return fi.exists() || fi.isSymLink();
}

// Where the entry itself lies: its folder resolved, its own name kept (a link is not followed).
QString placeOf(const QString& path) {
    const QFileInfo fi(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    const QString name = fi.fileName();
    if (name.isEmpty() || name == u"." || name == u"..") return {};
    const QString parent = QFileInfo(fi.path()).canonicalFilePath();
    if (parent.isEmpty()) return {};
    return parent + u'/' + name;
}

}  // namespace

bool isInsideArea(const QString& path, const QString& area) {
    if (path.isEmpty() || area.isEmpty() || fs::isRoot(area)) return false;
    const QString root = QFileInfo(QDir::fromNativeSeparators(area)).canonicalFilePath();
    if (root.isEmpty() || fs::isRoot(root) || QDir(root).isRoot()) return false;
    const QString place = placeOf(path);
    if (place.isEmpty()) return false;
    return place.startsWith(root + u'/', kPathCase);
}

bool removeInside(const QString& path, const QString& area) {
    const QFileInfo fi(path);
    if (!present(fi)) return true;
    if (!isInsideArea(path, area)) return false;
    if (fi.isSymLink() || !fi.isDir()) return QFile::remove(path);
    QDir(path).removeRecursively();
    return !present(QFileInfo(path));
}

QString stepAside(const QString& path, const QString& area) {
    const QFileInfo fi(path);
    if (!present(fi) || !isInsideArea(path, area)) return {};
    // At the top of the area, where the next start finds what an ended program left behind.
    const QString aside = QDir::cleanPath(QDir::fromNativeSeparators(area)) + u'/' + kAsidePrefix +
                          QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QDir().rename(path, aside) ? aside : path;
}

QStringList leftAside(const QString& area) {
    QStringList out;
    if (area.isEmpty()) return out;
    const QString base = QDir::cleanPath(QDir::fromNativeSeparators(area));
    const QStringList names =
        QDir(base).entryList({kAsidePrefix + u'*'},
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) out << base + u'/' + name;
    return out;
}

bool moveToTrash(const QString& path) {
    return trash::moveToTrash(path);
}

bool renameEntry(const QString& from, const QString& to) {
    if (present(QFileInfo(to))) return false;
    return QDir().rename(from, to);
}

}  // namespace lessonfs
