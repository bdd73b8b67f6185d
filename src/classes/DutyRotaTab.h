#pragma once

#include <QStringList>
#include <QWidget>

#include "calendar/DutyRota.h"

class GroupTree;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
struct AppContext;
struct MainState;

// The "值日安排" tab of 班级管理: the semester's duty groups made from its roster (names dragged
// between groups, or "自动分组" into N groups in roster order), the day the rota starts, today's
// group and a month of the rota, which exports to a workbook. Every change is stored at once.
class DutyRotaTab : public QWidget {
    Q_OBJECT
public:
    DutyRotaTab(AppContext& ctx, MainState& state, QWidget* parent = nullptr);

    // Shows the rota of `semester` with the names of its roster (read again each time).
    void showSemester(const QString& semester);
    const QString& semester() const { return m_semester; }
    const duty::Rota& rota() const { return m_rota; }

    // Moves name items into `group` (a group item of the list) before position `row` (-1: at
    // the end), then stores the rota. What a drop of dragged names does.
    void moveNames(const QList<QTreeWidgetItem*>& names, QTreeWidgetItem* group, int row);
    // "自动分组": asks before replacing groups that hold anyone.
    void autoGroup();
    void addGroup();
    // The selected group (or the group of the selected name) goes; its members become ungrouped.
    void removeGroup();
    void exportMonth();

signals:
    // The rota was stored: the resident window shows today's group again.
    void rotaChanged();

private:
    void fillGroups();
    void fillMonth();
    void showToday();
    // Reads the groups back from the list after a move.
    void takeGroupsFromList();
    bool store();
    // Stores the changed rota and shows it; when it cannot be stored the rota is `before` again.
    void storeOrRestore(const duty::Rota& before);
    void showRota();
    duty::IsSchoolDay schoolDays() const;
    QTreeWidgetItem* groupOf(QTreeWidgetItem* item) const;

    AppContext& m_ctx;
    MainState& m_state;
    QString m_semester;
    QStringList m_roster;
    duty::Rota m_rota;
    bool m_writable = false;  // false while the stored rota could not be read

    QDateEdit* m_start = nullptr;
    QSpinBox* m_groups = nullptr;
    QPushButton* m_auto = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    GroupTree* m_tree = nullptr;
    QLabel* m_today = nullptr;
    QDateEdit* m_month = nullptr;
    QTreeWidget* m_days = nullptr;
    QPushButton* m_export = nullptr;
};
