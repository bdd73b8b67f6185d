#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Program-wide state owned by the main window and shared with the pages. Pages never reach into
// each other: what one page changes and another page follows lives here, and the signals tell the
// followers when it changed.
struct MainState : QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString currentToolTab;      // caption of the selected tool tab
    QString currentFolder;       // the folder the visible page works on
    QString currentListTable;    // full path of the table behind the visible list
    QString rosterWorkbookPath;  // <班级管理_目录>/花名册/<S>/<S>花名册.xlsx, or empty
    QString startupSemester;  // selected in the roster semester box at start-up; fixed for the run
    QStringList currentSemesterNames;  // names of the current-semester roster, in roster order
    QStringList bookNames;             // outline books in table order
    bool residentClosed = false;       // the resident window was destroyed through the tray

    // The label the roster's semester box shows right now: the leave register works on that
    // semester's leave table, wherever the leave is entered.
    QString rosterSemester;
    // The label the leave tab's own semester box shows: only the folder of the leave workbook.
    QString leaveSemester;
    // The records the last leave entry appended: the leave list selects them and scrolls them
    // into view when it shows that table next.
    struct EnteredLeave {
        QString table;
        int first = 0;  // 1-based position of the first one
        int count = 0;
    } enteredLeave;

signals:
    // Students were added, modified, deleted or imported: the leave page offers the names again.
    void rosterChanged();
    // Leave was written into the leave table of `rosterSemester`: the leave list is shown again
    // and the main window comes forward.
    void leaveEntered();
    // The access password was changed on the settings page: an open vault locks at once.
    void accessPasswordChanged();
    // The duty rota of a semester was stored: the resident window shows today's group again.
    void dutyRotaChanged();
    // "随机点名" on the roster page or the resident window: the picker's window comes up.
    void pickRequested();
};
