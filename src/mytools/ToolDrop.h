#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Prompter;
class ToolItems;

// Entries dropped onto a tool list. A drop runs in three steps so that the copying can leave the
// GUI thread: plan() asks the user (GUI thread), execute() touches only the file system (any
// thread), finish() brings the table up to date (GUI thread).
namespace tooldrop {

struct Job {
    enum class Kind { File, Folder, Shortcut };
    Kind kind = Kind::File;
    QString source;
    QString destination;    // inside the tab folder
    bool replaces = false;  // an entry of that name is there and the user agreed to replace it
};

struct Plan {
    QList<Job> jobs;
    QString area;  // the tools area: no destination outside it (through a link) is touched
};

struct Outcome {
    QStringList done;      // destinations written
    QStringList replaced;  // destinations whose old entry was replaced
    QStringList failed;    // sources that could not be brought in (the old entry, if any, stays)
};

// Copies `source` to `destination` (which does not exist yet); false on failure. Tests put a
// failing one in to show that a failed replacement keeps the old entry.
using CopyFn =
    std::function<bool(Job::Kind kind, const QString& source, const QString& destination)>;
bool copyEntry(Job::Kind kind, const QString& source, const QString& destination);

// With ctrl: a shortcut "<name>.lnk" per path. Otherwise a copy per path; when the tab already
// holds an entry of that name the user is asked whether to replace it. Entries that already are
// the destination (dragged out of the tab folder itself) and folders that hold the tab folder are
// left out.
Plan plan(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter);

// Copies into a temporary name beside the destination first and moves it into place only when the
// copy succeeded, so a failed copy never costs the entry that was there.
Outcome execute(const Plan& plan, const std::function<void(int done, int total)>& progress = {},
                const CopyFn& copy = copyEntry);

// Replaced entries move to the end of the tab's list; the table is synced with the folder.
void finish(const ToolItems& items, const Outcome& outcome);

// plan, execute and finish in one go, on the calling thread.
Outcome drop(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter,
             const CopyFn& copy = copyEntry);

// The question asked before replacing, and the answer to "No".
QString replaceQuestion(const QString& name);
QString renameFirstMessage(const QString& name);

}  // namespace tooldrop
