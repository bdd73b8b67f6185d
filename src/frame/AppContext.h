#pragma once

class Workspace;
class Prompter;
class Clock;
class Shell;
class WorkbookQueue;
namespace backup {
class Backups;
}

// The services every page works with, made in main() and passed down. Tests build one from their
// own seams.
struct AppContext {
    Workspace& workspace;
    Prompter& prompter;
    Clock& clock;
    Shell& shell;
    WorkbookQueue& workbooks;
    // The program's backups; none in tests that do not need them.
    backup::Backups* backups = nullptr;
};
