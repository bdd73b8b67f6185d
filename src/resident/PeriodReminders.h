#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "resident/ReminderRules.h"

struct AppContext;
class ReminderWindow;
class QToolButton;
class QWidget;

// The period reminders of the resident window: driven by the timetable page's one-second tick,
// they ask the page what runs today, work out from the settings which reminders fall due since
// the last tick and pop them up in the "上课提醒" window (with a short sound when asked).
class PeriodReminders : public QObject {
    Q_OBJECT
public:
    // What runs on a date: the lessons after swaps and holidays, and the period times.
    using DaySource = std::function<calendar::Day(const QDate&)>;

    // `anchor`: the page whose screen the reminders appear on.
    PeriodReminders(AppContext& ctx, DaySource daySource, QWidget* anchor);
    ~PeriodReminders() override;

    // One tick: cheap while nothing is due (the day's reminders are worked out again only when the
    // day's lessons or times differ from the last tick's).
    void tick();

    const reminder::Settings& settings() const { return m_settings; }
    // Stores the settings in 初始化.ini and uses them from the next tick on; a store that fails
    // is said (the settings are then kept for this run all the same).
    bool setSettings(const reminder::Settings& settings);
    // The "提醒" dialog, modal over the page.
    void editSettings();
    // The button that opens the dialog, laid over the top-left `corner` of `widget` (the empty
    // header cell of the timetable grid) outside any layout: the resident window has no room for
    // one more control. Its tool tip tells whether reminders are on.
    QToolButton* addButtonOver(QWidget* widget, const QSize& corner);

    // The reminders of today as the last tick planned them.
    const QList<reminder::Reminder>& todaysPlan() const { return m_plan; }
    // The open reminder window, if any.
    ReminderWindow* window() const;

signals:
    void reminded(ReminderWindow* window);

private:
    void show(const QList<reminder::Reminder>& due, bool sound);
    void tryOut(const reminder::Settings& settings);
    void showState();

    AppContext& m_ctx;
    DaySource m_daySource;
    QWidget* m_anchor = nullptr;
    reminder::Settings m_settings;
    std::optional<calendar::Day> m_day;  // the day m_plan was made for
    QList<reminder::Reminder> m_plan;
    bool m_planStale = true;
    reminder::Tracker m_tracker;
    QPointer<ReminderWindow> m_window;
    QToolButton* m_button = nullptr;
};
