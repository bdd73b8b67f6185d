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

// Entries in the order the file system gives them; hidden and system entries included. A shortcut
// is a file, whatever it points to.
QStringList listFolders(const QString& folder, bool fullPath);
// Pattern "*.*" (or "*") means every name, as on Windows; anything else is a wildcard matched
// without regard to case. Recursive: each sub-folder's files follow those of its parent; linked
// folders are not walked into.
QStringList listFiles(const QString& folder, const QString& pattern, bool fullPath, bool recursive);

QString fileName(const QString& path, bool keepExtension);  // empty when path ends in a separator
QString extension(const QString& path);                     // ".gz"; empty when none
// Up to and including the last separator, with '/': "C:\a\b.txt" gives "C:/a/".
QString parentFolder(const QString& path);
bool makePath(const QString& path);  // every missing folder

// On Windows: a drive path (letter, then ":\" or ":/"), after doubled separators are folded. On
// other systems: an absolute path. With excludeRoot, a root ("C:\", "/") is refused.
bool isDrivePath(const QString& path, bool excludeRoot);
// The Windows rule on its own, on every system (a work folder typed as "D:\Zevrin2.1").
bool isWindowsDrivePath(const QString& path, bool excludeRoot);
// "/", "C:", "C:\" and anything that resolves to them, such as "C:\a\.." or "/tmp/..".
bool isRoot(const QString& path);

// Deletes everything inside the folder; the folder stays. Refuses roots (also one reached
// through ".."), relative paths and anything that is not an existing folder.
bool emptyFolder(const QString& folder);
// Makes destination (the folder itself, not a parent) a copy of the source tree, hidden files
// included, replacing existing files. A destination inside the source is not copied into itself.
bool copyFolder(const QString& source, const QString& destination);
// Replaces an existing destination through a temporary file, unless failIfExists.
bool copyFile(const QString& source, const QString& destination, bool failIfExists);
// Creates the parent folders and the file, then sets its length (0 truncates).
bool createFileOfLength(const QString& path, qint64 length);
// Written to a temporary file beside the target and renamed into place only when every byte is on
// the disk (copyFile and copyFolder replace files the same way): a full disk fails the write and
// the old file stays whole. With ownerOnly the file is private (see makePrivate) from its first
// byte on.
bool writeBytes(const QString& path, const QByteArray& bytes, bool ownerOnly = false);
// Renames only when the new path is valid, its name is not empty and has no forbidden character,
// and no entry of that name exists.
bool validatedRename(const QString& oldPath, const QString& newPath);
bool changeExtension(const QString& path, const QString& templatePath);

// The path itself is a symbolic link or a junction (what it leads to is not looked at).
bool isLink(const QString& path);
// Something is at the path: an entry, or a link whose target is gone.
bool presentOnDisk(const QString& path);
// The same entry: the same path, or two present paths that resolve to the same real one.
bool sameEntry(const QString& a, const QString& b);
// True when `folder` is the folder `ancestor` or lies somewhere below it, links resolved: copying
// the ancestor into the folder would copy the copy again and again.
bool folderHolds(const QString& ancestor, const QString& folder);

// True when the entry `path` lies inside the folder `area` once links are resolved: the real folder
// that holds the entry is the real area folder or lies below it. The entry itself is not resolved,
// since a link is removed, renamed or replaced as the link. Ask this before every delete, rename,
// replace or copy-over of a user's entry: a folder on the way that was replaced by a link to
// somewhere else (or a damaged path with "..") then never leads the operation outside the area.
bool liesInside(const QString& path, const QString& area);
// Removes one entry as what it is on the disk: a link (or junction) as the link, never what it
// points to; a folder with everything inside it, without following any link in it.
bool removeEntry(const QString& path);

// Files only their owner can read or change, as a password manager keeps its own: the program's
// configuration, its tables and whatever holds personal data. On Linux a file gets mode 0600 and a
// folder 0700; a link is never followed (its target is not ours to change). Windows keeps the
// access its folders give (a user's profile is private already): there these do nothing but say
// yes.
bool makePrivate(const QString& path);
// Like makePath, and every folder made here is private; folders that were there stay as they are.
bool makePrivatePath(const QString& path);
// Creates a new, empty private file; false when anything is at the path already (a file, a link,
// a left-over temporary of someone else). Every temporary file the program writes is made so.
bool createPrivateFile(const QString& path);
// The folder and everything below it made private; links are neither changed nor followed.
void makePrivateTree(const QString& folder);

// Windows: a shell link (.lnk). Elsewhere: a symbolic link at the .lnk path.
bool createShortcut(const QString& shortcutPath, const QString& target);
QString shortcutTarget(const QString& shortcutPath);

}  // namespace fs
