#include "lessons/LessonFs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "base/FsHelpers.h"
#include "base/Trash.h"

namespace lessonfs {

namespace {

bool present(const QFileInfo& fi) {
    return fs::presentOnDisk(fi.filePath());
}

}  // namespace

bool isInsideArea(const QString& path, const QString& area) {
    // A whole drive or "/" is never an area, not even through a link: a damaged configuration
    // must not make it one.
    if (area.isEmpty() || fs::isRoot(area)) return false;
    // An area folder that is itself a link leads somewhere else entirely: nothing is removed or
    // replaced through it.
    if (fs::isLink(area)) return false;
    const QString real = QFileInfo(QDir::fromNativeSeparators(area)).canonicalFilePath();
    return !real.isEmpty() && !fs::isRoot(real) && fs::liesInside(path, area);
}

bool removeInside(const QString& path, const QString& area) {
    if (!present(QFileInfo(path))) return true;
    if (!isInsideArea(path, area)) return false;
    fs::removeEntry(path);
    return !present(QFileInfo(path));
}

QStringList stepAside(const QString& path, const QString& area) {
    const QFileInfo fi(path);
    if (!present(fi) || !isInsideArea(path, area)) return {};
    const QString aside = trash::setAside(path, area);
    if (aside.isEmpty()) return {path, area};
    return {aside, trash::asideFolder(area)};
}

QStringList leftAside(const QString& area, const QStringList& names) {
    QStringList out;
    if (area.isEmpty()) return out;
    const QString folder = trash::asideFolder(area);
    for (const QString& path : trash::leftAside(area)) out << path << folder;
    // Older versions set entries aside at the top of the area itself, under this exact form.
    static const QRegularExpression older(QStringLiteral(
        "^\\.~deleted-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString base = QDir::cleanPath(QDir::fromNativeSeparators(area));
    const QStringList found =
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : found)
        if (older.match(name).hasMatch() && !names.contains(name))
            out << base + u'/' + name << area;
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
