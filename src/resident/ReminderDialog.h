#pragma once

#include <QDateTime>
#include <QDialog>
#include <functional>

#include "resident/ReminderRules.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextBrowser;

// "提醒": the period reminder settings, opened from the timetable page. While the teacher edits,
// the dialog lists what today's timetable would bring, so a subject that matches no lesson shows
// at once. "确定" hands the settings to `save`, which stores them (false keeps the dialog open with
// everything typed).
class ReminderDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<bool(const reminder::Settings&)>;
    using Try = std::function<void(const reminder::Settings&)>;

    ReminderDialog(const reminder::Settings& settings, const calendar::Day& today,
                   const QDateTime& now, Save save, Try tryOut, QWidget* parent = nullptr);

    reminder::Settings settings() const;

    void accept() override;

private:
    void showToday();

    calendar::Day m_today;
    QDateTime m_now;
    Save m_save;
    Try m_try;
    QCheckBox* m_enabled = nullptr;
    QGroupBox* m_details = nullptr;
    QSpinBox* m_lead = nullptr;
    QLineEdit* m_subjects = nullptr;
    QCheckBox* m_evening = nullptr;
    QCheckBox* m_lessonEnd = nullptr;
    QCheckBox* m_sound = nullptr;
    QTextBrowser* m_todayList = nullptr;
    QPushButton* m_tryOut = nullptr;
};
