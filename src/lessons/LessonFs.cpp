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

bool present(const QFileInfo& fi) {
    return fi.exists() || fi.isSymLink();
}

}  // namespace

bool isInsideArea(const QString& path, const QString& area) {
    // A whole drive or "/" is never an area, not even through a link: a damaged configuration
    // must not make it one.
    if (area.isEmpty() || fs::isRoot(area)) return false;
    const QString real = QFileInfo(QDir::fromNativeSeparators(area)).canonicalFilePath();
    return !real.isEmpty() && !fs::isRoot(real) && fs::liesInside(path, area);
}

bool removeInside(const QString& path, const QString& area) {
    if (!present(QFileInfo(path))) return true;
    if (!isInsideArea(path, area)) return false;
    fs::removeEntry(path);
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
