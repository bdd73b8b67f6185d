#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "frame/FileCopyJobs.h"

class Prompter;
class ToolItems;

// Entries dropped onto a tool list. A drop runs in three steps so that the copying can leave the
// GUI thread: plan() asks the user (GUI thread), execute() touches only the file system (any
// thread), finish() brings the table up to date (GUI thread).
namespace tooldrop {

using filecopy::copyEntry;
using filecopy::CopyFn;
using filecopy::Job;
using filecopy::Outcome;
// The question asked before replacing, and the answer to "No".
using filecopy::renameFirstMessage;
using filecopy::replaceQuestion;

struct Plan {
    QList<Job> jobs;
    QString area;  // the tools area: no destination outside it (through a link) is touched
};

// filecopy::planDrop into the tab folder, seeing what is in it now; after "No" to replacing, the
// user is told to rename the entry first.
Plan plan(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter);

// filecopy::executeInside the plan's area.
Outcome execute(const Plan& plan, const std::function<void(int done, int total)>& progress = {},
                const CopyFn& copy = copyEntry);

// Replaced entries move to the end of the tab's list; the table is synced with the folder.
void finish(const ToolItems& items, const Outcome& outcome);

// plan, execute and finish in one go, on the calling thread.
Outcome drop(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter,
             const CopyFn& copy = copyEntry);

}  // namespace tooldrop
