#pragma once

#include <QStringList>

#include "frame/ResidentPage.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class TodayDateBoxes;
struct AppContext;
struct MainState;

namespace leave {
struct Entry;
}

// The resident window's "请假" page: the teacher picks students of the current roster, a reason,
// the period and the ways the parents were told, and "请  假" writes one leave record per student
// into the leave table of the semester the roster box shows.
class LeavePage : public ResidentPage {
    Q_OBJECT
public:
    LeavePage(AppContext& ctx, MainState& state, QWidget* parent = nullptr);

    // Refresh, then "普通感冒" as the reason.
    void startUp() override;
    // The date boxes follow the day.
    void pageShown() override;

    // The students offered again from the current roster, the boxes set to the time of now,
    // "办公室电话" ticked and the semester's leave workbook copied from the template when missing.
    // The chosen students, the dates, the reason and the other boxes stay as they are, and so do
    // hour and minute boxes the teacher has typed into since the page last set them.
    void refresh();
    // What a refresh does outside the page: the window goes above the main window and the leave
    // semester's workbook is copied from the template when it has none.
    static void prepareWindowAndWorkbook(AppContext& ctx, const MainState& state, QWidget* window);
    // The student list's selected name joins the chosen students unless it is there already.
    void chooseStudent();
    // The chosen-students list's selected row goes.
    void unchooseStudent();
    // "请  假".
    void enterLeave();

private:
    leave::Entry entry() const;

    AppContext& m_ctx;
    MainState& m_state;
    QTreeWidget* m_students = nullptr;
    QTreeWidget* m_chosen = nullptr;
    QMenu* m_chosenMenu = nullptr;
    QComboBox* m_reason = nullptr;
    QCheckBox* m_office = nullptr;
    QCheckBox* m_teacher = nullptr;
    QCheckBox* m_wechat = nullptr;
    QCheckBox* m_studentPhone = nullptr;
    QDateEdit* m_startDate = nullptr;
    QLineEdit* m_startHour = nullptr;
    QLineEdit* m_startMinute = nullptr;
    QDateEdit* m_endDate = nullptr;
    QLineEdit* m_endHour = nullptr;
    QLineEdit* m_endMinute = nullptr;
    QLineEdit* m_remarks = nullptr;
    QPushButton* m_enter = nullptr;
    TodayDateBoxes* m_today = nullptr;
    // What refresh() last put into the start hour, start minute, end hour and end minute boxes.
    QStringList m_offeredTime;
};
