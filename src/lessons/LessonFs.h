#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Disk operations of the lesson page that must never reach outside the area they work in: the
// lesson folder for the user's files and the outline table folder for the tables. A record or a
// table row can name anything (a damaged table, a name with ".." typed in an older version), so
// every removal is checked against the area it belongs to.
namespace lessonfs {

// True when `path` names an entry strictly below `area`. A link is judged by where it lies, not
// by where it points: removing it removes the link only.
bool isInsideArea(const QString& path, const QString& area);

// Removes the entry (a link as a link, a folder with everything in it) when it lies inside `area`.
// Gives whether nothing is left at the path.
bool removeInside(const QString& path, const QString& area);

// Moves the entry into the hidden folder of entries waiting for removal (trash::setAside), so that
// its name is free at once while the content goes away later. Gives {new path, the folder it is
// in now}, or {the old path, `area`} when it could not be moved (it is then removed where it is),
// or nothing when the path is not inside `area` or does not exist.
QStringList stepAside(const QString& path, const QString& area);

// Entries set aside whose removal an ended program did not finish, each followed by the folder it
// lies in (path, folder, path, folder, ...). `area` also gives up what older versions of the
// program left at its top ("." + "~deleted-" + a UUID), unless `names` (the outline's own entries)
// holds that very name.
QStringList leftAside(const QString& area, const QStringList& names = {});

// Moves a file or folder to the desktop's trash; false where there is none or the move failed.
using TrashFn = std::function<bool(const QString& path)>;
bool moveToTrash(const QString& path);

// Renames a file or folder; false when the target exists or the system refuses. Tests put a
// failing one in to stand for a file held open by another program.
using RenameFn = std::function<bool(const QString& from, const QString& to)>;
bool renameEntry(const QString& from, const QString& to);

}  // namespace lessonfs
