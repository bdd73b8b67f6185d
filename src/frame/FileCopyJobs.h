#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class Prompter;

// Copies of entries into a page's folder (a drop) or out of it (to the desktop). Three steps, so
// that the copying can leave the GUI thread: a plan asks the user (GUI thread), execute() touches
// only the file system (any thread), and the page then brings its list up to date.
namespace filecopy {

struct Job {
    enum class Kind { File, Folder, Shortcut };
    Kind kind = Kind::File;
    QString source;
    QString destination;
};

struct Outcome {
    QStringList done;      // destinations written
    QStringList replaced;  // destinations whose old entry was replaced
    QStringList failed;    // sources that could not be brought over (an old entry stays)
};

// Copies `source` to `destination` (which does not exist yet); false on failure. Tests put a
// failing one in to show that a failed replacement keeps the old entry.
using CopyFn =
    std::function<bool(Job::Kind kind, const QString& source, const QString& destination)>;
// A File job copies a file's bytes, or a link as the link; a pipe or a device is never opened (a
// read from it may wait for ever).
bool copyEntry(Job::Kind kind, const QString& source, const QString& destination);

// The question asked before an entry of that name is replaced, and what the tool page says to
// "No".
QString replaceQuestion(const QString& name);
QString renameFirstMessage(const QString& name);

// Where a drop goes and how the page speaks of it.
struct DropTarget {
    QString folder;        // the entries land directly inside it
    QSet<QString> listed;  // names the page lists now: one of them asks as an entry on disk does
    QString place;         // "此节": the warning about a folder that holds this one names it so
    bool renameFirstOnNo = false;  // after "No", tell the user to rename the entry first
};

// With ctrl: a shortcut "<name>.lnk" per path (a folder keeps its whole name), replacing one of
// that name. Otherwise a copy per path; when the target lists or holds an entry of that name, or
// the drop brings two, the user is asked and "No" skips it. An entry dragged out of the folder
// itself and a folder that holds the target folder (with a warning) are never copied.
QList<Job> planDrop(const QStringList& paths, bool ctrl, const DropTarget& target,
                    Prompter& prompter);

// The entries at `paths` to `folder` (the desktop); an entry of the same name there is replaced
// only when the user agrees. A folder that holds `folder` is left out.
QList<Job> planCopyTo(const QStringList& paths, const QString& folder, Prompter& prompter);

// Copies into a temporary name beside the destination first and moves it into place only when the
// copy is whole, so a failed copy never costs the entry that was there.
Outcome execute(const QList<Job>& jobs,
                const std::function<void(int done, int total)>& progress = {},
                const CopyFn& copy = copyEntry);
// The same, but no destination outside `area` (through a link) is written, replaced or removed:
// such a job fails. An empty area admits nothing.
Outcome executeInside(const QString& area, const QList<Job>& jobs,
                      const std::function<void(int done, int total)>& progress = {},
                      const CopyFn& copy = copyEntry);

}  // namespace filecopy
