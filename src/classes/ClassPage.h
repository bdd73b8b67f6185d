#pragma once

#include "frame/MainPage.h"

class DutyRotaTab;
class LeaveList;
class Prompter;
class QComboBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
struct AppContext;
struct MainState;

// Page 1 of the main window, "班级管理": the tab control with the student roster (花名册), the
// leave register (请假管理) and the duty rota (值日安排). The roster page lists the students of the semester in its box, opens
// the record editor, imports a filled template and exports the list.
class ClassPage : public MainPage {
    Q_OBJECT
public:
    ClassPage(AppContext& ctx, MainState& state, QWidget* parent = nullptr);

    // The offered semesters, the start-up semester and its roster.
    void startUp() override;
    // Back to the roster tab; the state points at the semester in the box.
    void pageShown() override;

    // The semester the box shows: every roster operation works on it.
    QString semester() const;
    // Rebuilds the list numbered by position; refills the current-semester names when the box
    // shows the start-up semester.
    void showRoster();
    // Rebuilds the list numbered by the stored 序号 (the user picked a semester).
    void selectSemester();

    // The "请假管理" tab: the leave register's list.
    LeaveList* leaveList() const { return m_leave; }
    // The "值日安排" tab.
    DutyRotaTab* dutyRota() const { return m_duty; }

    // The start-up step while the page is not made yet: the state the other pages read (the
    // start-up, roster and leave semesters, the current-semester names), from the same tables.
    static void startUpWithoutPage(AppContext& ctx, MainState& state);
    // Leave was entered: the main window shows this page with the leave list.
    void showEnteredLeave();

signals:
    // The roster changed; the leave page of the resident window offers the current names again.
    void rosterChanged();

private:
    // The roster table is there but could not be read: the list stays empty and nothing is
    // written to the table.
    void reportUnreadable(const QString& table);
    static void reportUnreadable(Prompter& prompter, const QString& table);
    QWidget* buildRosterTab();
    void setRosterColumns();
    void fillList(const QList<QStringList>& rows);
    // Widens the roster's columns to their titles and values (never below the set widths).
    void fitRosterColumns(const QList<QStringList>& rows);
    void selectRow(int row);
    int selectedRow() const;
    QString tablePath() const;

    void openEditor(bool adding);
    void deleteStudent();
    void downloadTemplate();
    void importRoster();
    void exportRoster();
    void openFolder();

    AppContext& m_ctx;
    MainState& m_state;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_semesters = nullptr;
    QTreeWidget* m_list = nullptr;
    QMenu* m_menu = nullptr;
    QPushButton* m_import = nullptr;
    LeaveList* m_leave = nullptr;
    DutyRotaTab* m_duty = nullptr;
};
