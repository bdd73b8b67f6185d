#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "calendar/SchoolCalendar.h"

// Period reminders: which of a day's periods the teacher is reminded of, and when. No widget and
// no clock here: the timetable page passes the day's lessons and times, the settings and the
// moments of its ticks, and shows what comes back.
namespace reminder {

// The "提醒" section of 初始化.ini.
inline const QString kSection = QStringLiteral("提醒");
inline const QString kEnabledKey = QStringLiteral("开启提醒");
inline const QString kLeadKey = QStringLiteral("提前分钟");
inline const QString kSubjectsKey = QStringLiteral("任教科目");
inline const QString kEveningKey = QStringLiteral("晚自习提醒");
inline const QString kLessonEndKey = QStringLiteral("下课提醒");
inline const QString kSoundKey = QStringLiteral("提示音");

inline constexpr int kMinLead = 1;
inline constexpr int kMaxLead = 60;
inline constexpr int kDefaultLead = 5;

struct Settings {
    bool enabled = false;  // nothing pops up until the teacher asks for it
    int leadMinutes = kDefaultLead;
    QStringList subjects;  // empty: every lesson
    bool evening = true;
    bool lessonEnd = false;
    bool sound = true;
    friend bool operator==(const Settings&, const Settings&) = default;
};

Settings load(const QString& configFile);
bool save(const QString& configFile, const Settings& settings);

// The subjects as the teacher types them: separated by blanks, commas or "、"; each once.
QStringList parseSubjects(const QString& text);
QString subjectsText(const QStringList& subjects);

// A timetable cell may name the room after the lesson: on a line of its own ("数学\n302") or in
// brackets ("物理（实验室）", "信息(机房)").
struct CellText {
    QString lesson;
    QString room;
};
CellText splitCell(const QString& cell);

// The periods that make up evening study: 晚一 to 晚四.
bool isEveningPeriod(int period);

enum class Kind {
    BeforeLesson,   // N minutes before one of the teacher's lessons
    BeforeEvening,  // N minutes before evening study begins
    LessonEnd,      // when one of the teacher's lessons ends
};

struct Reminder {
    Kind kind = Kind::BeforeLesson;
    QDate date;
    int period = 0;  // 1-based
    QString lesson;
    QString room;
    int at = 0;     // seconds since midnight at which it pops up
    int start = 0;  // the period's times
    int end = 0;
    int lateBy = 0;  // how long after `at` it may still be shown (a tick that came late)
    friend bool operator==(const Reminder&, const Reminder&) = default;
};

// A reminder that has popped up stays shown (once) whatever the timetable does afterwards.
struct Key {
    QDate date;
    Kind kind;
    int period;
    friend bool operator==(const Key&, const Key&) = default;
};
inline size_t qHash(const Key& k, size_t seed = 0) {
    return ::qHashMulti(seed, k.date.toJulianDay(), int(k.kind), k.period);
}
inline Key keyOf(const Reminder& r) {
    return {r.date, r.kind, r.period};
}

// A reminder shown after a late tick (a busy machine) is still of use; one whose lesson has
// begun, or whose lesson ended more than a minute ago, is not.
inline constexpr int kEndGraceSeconds = 60;

// Every reminder of the day in the order of their times: none when reminders are off or the day
// has no lessons (a holiday, a 调休 rest day, a weekend). A lesson is one of the teacher's when
// its cell contains one of the subjects; with no subjects every lesson counts except the breaks
// 午休 and 休息. Periods without a time give no reminder.
QList<Reminder> planDay(const calendar::Day& day, const Settings& settings);

// Whole seconds on one scale (local wall-clock time), so a span across midnight compares.
qint64 stamp(const QDateTime& t);
qint64 stamp(const QDate& date, int secondsSinceMidnight);

// The reminders of `plan` due at a tick at `now` that follows one at `previous`: their moment lies
// in (previous, now] and they are not late by more than their lead (the computer slept through
// it). Shown ones are left out.
QList<Reminder> dueBetween(const QList<Reminder>& plan, const QDateTime& previous,
                           const QDateTime& now, const QSet<Key>& shown = {});

// Whole minutes, rounded up, until the reminder's lesson or evening study begins (0 once it has).
int minutesLeft(const Reminder& r, const QDateTime& now);

// What the reminder window says, e.g. "还有 5 分钟上课", "晚自习还有 3 分钟开始", "已下课".
QString headline(const Reminder& r, const QDateTime& now);
// "第二节 数学" or "晚一 自习".
QString title(const Reminder& r);

// The state between ticks: the moment of the last tick and the reminders shown so far.
class Tracker {
public:
    // The reminders to show now. The first tick looks back one second only: what fell due
    // before the program ran is not shown.
    QList<Reminder> tick(const QList<Reminder>& plan, const QDateTime& now);
    const QSet<Key>& shown() const { return m_shown; }

private:
    QDateTime m_previous;
    QSet<Key> m_shown;
    QDate m_day;  // shown keys of earlier days are forgotten
};

}  // namespace reminder
