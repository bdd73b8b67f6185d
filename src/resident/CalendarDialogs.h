#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <optional>

#include "calendar/SchoolCalendar.h"

struct AppContext;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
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

// The shape the 调课 and 节假日 windows share: the entries of one table still to come, in date
// order, a form to add one under the list, 删除 for the chosen one (asked first, 否 the default).
// What is changed is written at once and said with `changed`.
class DatedListDialog : public QDialog {
    Q_OBJECT
public:
    void refresh();
    void removeSelected();

signals:
    void changed();

protected:
    struct Texts {
        QString name;            // the window's title, and the first part of its controls' names
        QString note;            // under the form
        QString removeQuestion;  // with "%1" for the entry's line
        QString removeTitle;
    };
    DatedListDialog(AppContext& ctx, const QDate& today, Texts texts, QWidget* parent);

    // Lays the window out around the form; the subclass calls it once its form is made.
    void finish(QFormLayout* form);
    // Shows what was just added: the list read again, the page told.
    void added();

    struct Entry {
        int id = 0;
        QString text;
    };
    virtual QString tablePath() const = 0;
    // The entries from today on; nullopt when the table cannot be read.
    virtual std::optional<QList<Entry>> upcoming() const = 0;
    virtual bool removeEntry(int id, QString* error) = 0;

    AppContext& m_ctx;
    QDate m_today;
    Texts m_texts;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};

// "调课": the swaps from today on; the form adds one of the four kinds.
class SwapListDialog : public DatedListDialog {
    Q_OBJECT
public:
    SwapListDialog(AppContext& ctx, const QDate& today, QWidget* parent = nullptr);

    // The form's swap as it would be stored.
    calendar::Swap formSwap() const;
    void addFromForm();

private:
    QString tablePath() const override;
    std::optional<QList<Entry>> upcoming() const override;
    bool removeEntry(int id, QString* error) override;
    void updateForm();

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
};

// "节假日": the holidays still to come or running; the form adds a single day or a range.
class HolidayListDialog : public DatedListDialog {
    Q_OBJECT
public:
    HolidayListDialog(AppContext& ctx, const QDate& today, QWidget* parent = nullptr);

    calendar::HolidayRange formHoliday() const;
    void addFromForm();

private:
    QString tablePath() const override;
    std::optional<QList<Entry>> upcoming() const override;
    bool removeEntry(int id, QString* error) override;

    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_name = nullptr;
};
