#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Path, folder and file operations shared by the feature pages. Paths use '/' inside the program;
// '\\' is accepted as a separator as well. None of them shows a message: the result tells.
namespace fs {

// The nine characters a file or folder name may not hold: ? / \ < > * | : "
bool hasForbiddenChar(const QString& name);
// A name typed by the user that becomes one path component: not empty, no forbidden character,
// not "." or "..". (Callers trim where they should before asking.)
bool isSafeName(const QString& name);

QStringList listFolders(const QString& folder, bool fullPath);
QStringList listFiles(const QString& folder, const QString& pattern, bool fullPath, bool recursive);

QString fileName(const QString& path, bool keepExtension);  // empty when path ends in a separator
QString extension(const QString& path);                     // ".gz"; empty when none
QString parentFolder(const QString& path);                  // up to and including the last separator
bool makePath(const QString& path);                         // every missing folder

// On Windows: a drive path (letter, then ":\" or ":/"), after doubled separators are folded. On
// other systems: an absolute path. With excludeRoot, a root ("C:\", "/") is refused.
bool isDrivePath(const QString& path, bool excludeRoot);
bool isRoot(const QString& path);

// Deletes the folder with everything in it and creates it again empty. Refuses roots, relative
// paths and anything that is not an existing folder.
bool emptyFolder(const QString& folder);
// Copies the whole tree (hidden files included), replacing existing files.
bool copyFolder(const QString& source, const QString& destination);
bool copyFile(const QString& source, const QString& destination, bool failIfExists);
bool createFileOfLength(const QString& path, qint64 length);
// Written to a temporary file beside the target and renamed into place.
bool writeBytes(const QString& path, const QByteArray& bytes);
// Renames only when the new path is valid, its name is not empty and has no forbidden character,
// and no entry of that name exists.
bool validatedRename(const QString& oldPath, const QString& newPath);
bool changeExtension(const QString& path, const QString& templatePath);

// Windows: a shell link (.lnk). Elsewhere: a symbolic link at the .lnk path.
bool createShortcut(const QString& shortcutPath, const QString& target);
QString shortcutTarget(const QString& shortcutPath);

}  // namespace fs
