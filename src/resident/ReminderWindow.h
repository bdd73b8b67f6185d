#pragma once

#include <QDateTime>
#include <QFrame>
#include <QList>

#include "resident/ReminderRules.h"

class QLabel;
class QVBoxLayout;

// "上课提醒": the small window a period reminder pops up in, in the bottom-right corner of the
// screen like a memo reminder. It is seen over a full-screen slide show or video player and takes
// no focus from it, so the clicker keeps driving the slides. It closes itself a minute after it
// appeared (the ticks that bring reminders also close it, so a computer that slept meanwhile
// finds it closed) or when its close button is clicked.
class ReminderWindow : public QFrame {
    Q_OBJECT
public:
    static constexpr int kShownSeconds = 60;

    // `near`: the window whose screen the reminder appears on (the resident window).
    explicit ReminderWindow(const QWidget* near);

    // Shows these reminders (those due at the same tick) in place of what was shown, and counts
    // the minute afresh.
    void showReminders(const QList<reminder::Reminder>& reminders, const QDateTime& now);
    // A tick: the minutes left follow the clock; a minute after it appeared the window closes.
    void tick(const QDateTime& now);

    const QList<reminder::Reminder>& reminders() const { return m_reminders; }
    QDateTime shownAt() const { return m_shownAt; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fill(const QDateTime& now);

    const QWidget* m_near = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QLabel*> m_headlines;  // one per reminder, the text that changes with the clock
    QList<reminder::Reminder> m_reminders;
    QDateTime m_shownAt;
};
