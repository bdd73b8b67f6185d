#pragma once

#include <QList>
#include <array>
#include <optional>

#include "frame/ResidentPage.h"
#include "resident/OvertimeRules.h"

struct AppContext;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;
class OvertimeListModel;
class TodayDateBoxes;

// The "加班" page of the resident window: the teacher's extra lessons, listed in full or for one
// month, deleted one by one or all at once, and exported to a workbook.
class OvertimePage : public ResidentPage {
    Q_OBJECT
public:
    explicit OvertimePage(AppContext& ctx, QWidget* parent = nullptr);

    // The window's creation: the first type, then the full list.
    void startUp() override;
    // The date box follows the day.
    void pageShown() override;

    void refresh_overtime_list();
    void add_overtime();
    void month_view();
    void delete_overtime();
    void clear_overtime();
    void export_overtime();

    // The list's pop-up menu "加班".
    QMenu* menu() const { return m_menu; }
    QTreeView* list() const { return m_list; }
    OvertimeListModel* rows() const { return m_rows; }

private:
    QString tablePath() const;
    int selectedRow() const;
    void resetEntry();
    // The table's records, or nothing after telling the user that they cannot be read.
    std::optional<QList<Record>> readTable();
    void reportUnwritable(const QString& what);

    AppContext& m_ctx;
    QDateEdit* m_date = nullptr;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_students = nullptr;
    QLineEdit* m_remark = nullptr;
    std::array<QCheckBox*, overtime::kPeriodCount> m_periods{};
    QPushButton* m_add = nullptr;
    QTreeView* m_list = nullptr;
    OvertimeListModel* m_rows = nullptr;
    QMenu* m_menu = nullptr;
    TodayDateBoxes* m_today = nullptr;
};
