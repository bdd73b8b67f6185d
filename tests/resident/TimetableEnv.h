/*
 * Sets up a throwaway work folder for timetable tests. It holds a temporary workspace, test
 * versions of the prompter, clock, shell and workbook queue, and an AppContext bound to all of
 * them. The constructor points the workspace's areas at the temporary work folder and creates the
 * two "课表设置" subfolders, so the paths returned by timetableFolder(), timetable() and schedule()
 * point into folders that already exist. setting() and setSetting() read and write the "课表"
 * section of the workspace's config file.
 */
#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>

#include "TimetableFixtures.h"
#include "base/ProfileFile.h"
#include "frame/AppContext.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

namespace fixtures {

// A work folder with the timetable's settings folders, and the seams a timetable page runs on.
struct TimetableEnv {
    TempWorkspace tmp;
    Workspace workspace{tmp.programDir()};
    TestPrompter prompter;
    TestClock clock;
    TestShell shell;
    WorkbookQueue queue;
    // Members are built in declaration order, so workspace (built from tmp) and the five seams
    // must come before ctx, which takes references to them. Moving ctx up would bind it to objects
    // not yet built.
    AppContext ctx{workspace, prompter, clock, shell, queue};

    // The clock is built at the given time, and the folders are created before any page reads
    // them.
    explicit TimetableEnv(const QDateTime& now) : clock(now) {
        workspace.setAreasFromWorkFolder(tmp.workDir());
        QDir().mkpath(timetableFolder());
        QDir().mkpath(workspace.settingsArea() + QStringLiteral("/课表设置/作息"));
    }
    QString timetableFolder() const {
        return workspace.settingsArea() + QStringLiteral("/课表设置/课表");
    }
    QString timetable(const QString& name) const {
        return timetableFolder() + u'/' + name + QStringLiteral(".xlsx");
    }
    QString schedule() const {
        return workspace.settingsArea() + QStringLiteral("/课表设置/作息/作息时间.xlsx");
    }
    QString setting(const QString& key) const {
        return profile::read(workspace.configFile(), QStringLiteral("课表"), key);
    }
    bool setSetting(const QString& key, const QString& value) {
        return profile::write(workspace.configFile(), QStringLiteral("课表"), key, value);
    }
    // The filled schedule and the timetable 一班 (lessons tagged 甲).
    bool writeScheduleAndFirstClass() {
        // The && stops early: if the schedule workbook cannot be written, the timetable 一班 is
        // never attempted.
        return writeWorkbook(schedule(), scheduleCells()) &&
               writeWorkbook(timetable(QStringLiteral("一班")),
                             timetableCells(QStringLiteral("甲")));
    }
};

}  // namespace fixtures
