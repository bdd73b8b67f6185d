#pragma once

#include <QString>
#include <QStringList>

// Program-wide state owned by the main window and shared with the pages.
struct MainState {
    QString currentToolTab;      // caption of the selected tool tab
    QString currentFolder;       // the folder the visible page works on
    QString currentListTable;    // full path of the table behind the visible list
    QString rosterWorkbookPath;  // <班级管理_目录>/花名册/<S>/<S>花名册.xlsx, or empty
    QString startupSemester;  // selected in the roster semester box at start-up; fixed for the run
    QStringList currentSemesterNames;  // names of the current-semester roster, in roster order
    QStringList bookNames;             // outline books in table order
    bool residentClosed = false;       // the resident window was destroyed through the tray
};
