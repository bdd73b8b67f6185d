#pragma once

#include "TempWorkspace.h"
#include "TestClock.h"
#include "TestPrompter.h"
#include "TestShell.h"
#include "frame/AppContext.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

// The services a page or window works with, all of them test seams over a fresh temporary
// workspace (not set up yet: call setup::firstRunSetUp when the test needs one).
struct TestContext {
    TempWorkspace tw;
    Workspace workspace{tw.programDir()};
    TestPrompter prompter;
    TestClock clock;
    TestShell shell;
    WorkbookQueue workbooks;
    AppContext context{workspace, prompter, clock, shell, workbooks};
};
