#pragma once

#include <QWidget>

class QComboBox;
class QMenu;
class LeaveListModel;
class QTreeView;
struct AppContext;
struct MainState;

// The main window's "请假管理" tab: the leave records of the semester the roster box shows, with
// 销假, 删除 and 导出到桌面 on the list's menu. The tab's own semester box only names the folder
// the leave page copies the leave workbook into.
class LeaveList : public QWidget {
    Q_OBJECT
public:
    LeaveList(AppContext& ctx, MainState& state, QWidget* parent = nullptr);

    // The offered leave semesters; the running one is selected.
    void startUp();
    // The tab was selected: the semester's table is made when missing, then the list is shown.
    void pageSelected();
    // Rebuilds the list from the leave table of the roster box's semester.
    void showList();

    // The list's menu commands on the selected row.
    void returnFromLeave();
    void deleteLeave();
    void exportList();

    QTreeView* list() const { return m_list; }
    LeaveListModel* model() const { return m_model; }
    QMenu* menu() const { return m_menu; }

private:
    QString tablePath() const;
    int selectedRow() const;
    void selectRow(int row);
    // Selects rows first .. first + count - 1 (0-based) and scrolls them into view once the list
    // is laid out.
    void revealRows(int first, int count);
    void reportUnreadable();

    AppContext& m_ctx;
    MainState& m_state;
    QComboBox* m_semesters = nullptr;
    QTreeView* m_list = nullptr;
    LeaveListModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
};
