#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Prompter;

// Deleting a user's files so they can be got back: entries go to the system's trash (the Recycle
// Bin on Windows, the desktop trash on Linux). Where there is no trash, or it will not take an
// entry, the user is asked before that entry is deleted for good.
//
// Two ways to use it:
// - removeEntries(): everything on the calling thread (trash, question, delete).
// - In steps, so that a slow delete can leave the GUI thread: moveEntriesToTrash() (fast: the
//   trash is a rename), then confirm() on the GUI thread with what is left, then deleteForGood()
//   on any thread.
// Every step touches only entries that lie inside `area` once links are resolved
// (fs::liesInside); the others are refused and left alone.
namespace trash {

// Moves one entry to the trash; a link goes as the link. False where there is no trash or it would
// not take the entry.
bool moveToTrash(const QString& path);

using TrashFn = std::function<bool(const QString& path)>;
// Asked with the entries the trash did not take; true deletes them for good.
using ConfirmFn = std::function<bool(const QStringList& paths)>;

struct Outcome {
    QStringList trashed;  // in the trash now
    QStringList deleted;  // deleted for good after the user agreed
    QStringList kept;     // still there: not taken by the trash and not agreed, or not removable
    QStringList refused;  // not inside the area: never touched
};

// Step 1: each entry to the trash. What the trash did not take goes to `kept`.
Outcome moveEntriesToTrash(const QStringList& paths, const QString& area,
                           const TrashFn& toTrash = moveToTrash);
// Step 3: deletes the entries for good (each checked against the area again). Gives those that
// could not be removed.
QStringList deleteForGood(const QStringList& paths, const QString& area);

// All steps on the calling thread; `confirm` is asked once, only when the trash left something.
Outcome removeEntries(const QStringList& paths, const QString& area, const ConfirmFn& confirm,
                      const TrashFn& toTrash = moveToTrash);

// Entries set aside to be deleted later (a big folder takes its time, and its name must be free at
// once) wait in a hidden folder of the program's own beside the area, in the folder that holds the
// area: outside every folder whose entries the user names, so no book, chapter, section or tab can
// ever be taken for one of them.
QString asideFolder(const QString& area);
// Moves the entry (inside `area`) into asideFolder(area) under a new name. Gives the new path, or
// empty text when the entry is not inside the area, is missing, or could not be moved (another
// disk): the caller then removes it where it is.
QString setAside(const QString& path, const QString& area);
// What an ended run set aside and did not finish removing: the entries of asideFolder(area).
QStringList leftAside(const QString& area);

// The question before deleting for good, through the prompter; "否" is the default button.
bool confirmWith(Prompter& prompter, const QStringList& paths);
ConfirmFn askWith(Prompter& prompter);
QString permanentDeleteQuestion(const QStringList& paths);

}  // namespace trash
