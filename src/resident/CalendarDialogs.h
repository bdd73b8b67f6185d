#pragma once

#include <QDate>
#include <QDialog>

#include "calendar/SchoolCalendar.h"

struct AppContext;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// The small windows the timetable page opens from its "日程" menu: the schedule settings (season
// by date, rotating weeks), the 调课 list and the holiday list. Each writes through the calendar
// core and says so with `changed`, so the page shows the new day at once.

// "作息设置": the summer range and whether the season follows it, the rotation of the timetable.
class ScheduleSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ScheduleSettingsDialog(AppContext& ctx, const QDate& today, QWidget* parent = nullptr);

    // What the controls say now (also before 确定).
    calendar::SeasonRule seasonRule() const;
    calendar::Rotation rotation() const;

signals:
    void changed();

private:
    void updatePreview();
    void save();

    AppContext& m_ctx;
    QDate m_today;
    calendar::SeasonRule m_stored;
    QCheckBox* m_byDate = nullptr;
    QDateEdit* m_summerFrom = nullptr;
    QDateEdit* m_summerTo = nullptr;
    QSpinBox* m_weeks = nullptr;
    QDateEdit* m_week1 = nullptr;
    QLabel* m_preview = nullptr;
};

// "调课": the swaps from today on, sorted by date; a form to add one, 删除 for the chosen one.
class SwapListDialog : public QDialog {
    Q_OBJECT
public:
    SwapListDialog(AppContext& ctx, const QDate& today, QWidget* parent = nullptr);

    void refresh();
    // The form's swap as it would be stored.
    calendar::Swap formSwap() const;
    void addFromForm();
    void removeSelected();

signals:
    void changed();

private:
    void updateForm();

    AppContext& m_ctx;
    QDate m_today;
    QListWidget* m_list = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_weekday = nullptr;
    QComboBox* m_periodA = nullptr;
    QComboBox* m_periodB = nullptr;
    QLineEdit* m_text = nullptr;
    QLabel* m_weekdayLabel = nullptr;
    QLabel* m_periodALabel = nullptr;
    QLabel* m_periodBLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};

// "节假日": the holidays still to come or running, sorted by date; a form to add a single day or a
// range, 删除 for the chosen one.
class HolidayListDialog : public QDialog {
    Q_OBJECT
public:
    HolidayListDialog(AppContext& ctx, const QDate& today, QWidget* parent = nullptr);

    void refresh();
    calendar::HolidayRange formHoliday() const;
    void addFromForm();
    void removeSelected();

signals:
    void changed();

private:
    AppContext& m_ctx;
    QDate m_today;
    QListWidget* m_list = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};
