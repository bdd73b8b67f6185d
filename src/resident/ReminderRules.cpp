/*
 * Turns the stored reminder settings and one day's timetable into timed reminders, and decides
 * which are due at each clock tick. load and save keep the settings in the "提醒" profile section,
 * flags as "是"/"否" and the lead clamped to 1–60 minutes. planDay walks the timed periods, adding a
 * before-lesson reminder (and optionally a lesson-end one) for each of the teacher's lessons, plus
 * one evening-study reminder unless a lesson reminder already covers it, then orders them by time.
 * stamp puts dates and times on one seconds scale so dueBetween can compare across midnight, and
 * Tracker carries the previous tick and the shown keys from one tick to the next.
 */
#include "resident/ReminderRules.h"

#include <QRegularExpression>
#include <algorithm>

#include "base/ProfileFile.h"

namespace reminder {

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// Only the exact trimmed text "是" or "否" is read; any other value keeps the fallback, so a blank
// or mistyped entry leaves the Settings default in place.
bool readFlag(const QString& file, const QString& key, bool fallback) {
    const QString value = profile::read(file, kSection, key).trimmed();
    if (value == kYes) return true;
    if (value == kNo) return false;
    return fallback;
}

constexpr int kFirstEvening = 14;  // 晚一
constexpr int kLunchBreak = 6;     // 午休
constexpr int kBreak = 12;         // 休息

// An empty cell never counts. With subjects, the match is a case-insensitive substring, so "数学"
// matches "数学\n302" and "物理" matches "物理（实验室）"; without subjects only periods 6 and 12 are
// excluded.
bool isOwnLesson(const QString& cell, int period, const QStringList& subjects) {
    if (cell.trimmed().isEmpty()) return false;
    if (subjects.isEmpty()) return period != kLunchBreak && period != kBreak;
    return std::any_of(subjects.cbegin(), subjects.cend(),
                       [&cell](const QString& s) { return cell.contains(s, Qt::CaseInsensitive); });
}

}  // namespace

Settings load(const QString& configFile) {
    Settings s;
    s.enabled = readFlag(configFile, kEnabledKey, s.enabled);
    const QString lead = profile::read(configFile, kSection, kLeadKey).trimmed();
    bool ok = false;
    // toInt fails on empty or non-numeric text, which keeps the default of 5; "90" becomes 60 and
    // "0" becomes 1.
    const int minutes = lead.toInt(&ok);
    // A hand-edited value out of range is brought back into it rather than ignored.
    if (ok) s.leadMinutes = std::clamp(minutes, kMinLead, kMaxLead);
    s.subjects = parseSubjects(profile::read(configFile, kSection, kSubjectsKey));
    s.evening = readFlag(configFile, kEveningKey, s.evening);
    s.lessonEnd = readFlag(configFile, kLessonEndKey, s.lessonEnd);
    s.sound = readFlag(configFile, kSoundKey, s.sound);
    return s;
}

bool save(const QString& configFile, const Settings& s) {
    auto flag = [](bool on) { return on ? kYes : kNo; };
    // The writes short-circuit: the first one that fails stops the rest and makes the result
    // false, while the keys already written stay written.
    return profile::write(configFile, kSection, kEnabledKey, flag(s.enabled)) &&
           profile::write(configFile, kSection, kLeadKey,
                          QString::number(std::clamp(s.leadMinutes, kMinLead, kMaxLead))) &&
           profile::write(configFile, kSection, kSubjectsKey, subjectsText(s.subjects)) &&
           profile::write(configFile, kSection, kEveningKey, flag(s.evening)) &&
           profile::write(configFile, kSection, kLessonEndKey, flag(s.lessonEnd)) &&
           profile::write(configFile, kSection, kSoundKey, flag(s.sound));
}

QStringList parseSubjects(const QString& text) {
    // Splits on whitespace, ASCII and full-width commas and semicolons, "、" and "/"; a repeat is
    // dropped ignoring case and the first spelling is kept, so "数学, 数学 英语" gives ["数学", "英语"].
    static const QRegularExpression separators(QStringLiteral("[\\s,，、;；/]+"));
    QStringList subjects;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts))
        if (!subjects.contains(part, Qt::CaseInsensitive)) subjects << part;
    return subjects;
}

QString subjectsText(const QStringList& subjects) {
    // Joined with "、", which parseSubjects splits on, so saving and loading give back the same
    // list.
    return subjects.join(QStringLiteral("、"));
}

// A line break wins over brackets: "数学\n302\n楼" gives {"数学", "302 楼"}, with blank lines dropped.
// Otherwise a bracketed tail at the very end gives the room ("信息(机房)" gives {"信息", "机房"}); the
// inner class keeps nested brackets from matching, and the opening and closing kinds need not
// pair. Anything else is all lesson with an empty room.
CellText splitCell(const QString& cell) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    const QString text = cell.trimmed();
    const qsizetype lineBreak = text.indexOf(lineBreaks);
    if (lineBreak >= 0) {
        QStringList rest = text.mid(lineBreak).split(lineBreaks, Qt::SkipEmptyParts);
        for (QString& r : rest) r = r.trimmed();
        rest.removeAll(QString());
        return {text.left(lineBreak).trimmed(), rest.join(u' ')};
    }
    static const QRegularExpression bracketed(
        QStringLiteral("^(.+?)\\s*[（(【\\[]\\s*([^（(【\\[）)】\\]]+?)\\s*[）)】\\]]$"));
    const QRegularExpressionMatch m = bracketed.match(text);
    if (m.hasMatch()) return {m.captured(1), m.captured(2)};
    return {text, QString()};
}

bool isEveningPeriod(int period) {
    return period >= kFirstEvening && period <= timetable::kPeriods;
}

QList<Reminder> planDay(const calendar::Day& day, const Settings& settings) {
    QList<Reminder> plan;
    if (!settings.enabled || !day.hasLessons) return plan;
    // The lead in seconds, used both to move the pop-up earlier and as its allowed lateness: 5
    // minutes gives 300.
    const int lead = std::clamp(settings.leadMinutes, kMinLead, kMaxLead) * 60;
    auto make = [&day](Kind kind, int period, int at, int lateBy) {
        const CellText cell = splitCell(day.lessons[period - 1]);
        const timetable::Bounds& b = day.bounds[period - 1];
        return Reminder{kind, day.date, period, cell.lesson, cell.room, at, b.start, b.end, lateBy};
    };
    // Set before the subject filter below, so evening study is found whether or not it is one of
    // the teacher's lessons; only its cell needs to be non-empty.
    int eveningStart = 0;  // the first evening period that runs today
    for (int k = 1; k <= timetable::kPeriods; ++k) {
        const timetable::Bounds& b = day.bounds[k - 1];
        if (!b.timed) continue;
        const QString& cell = day.lessons[k - 1];
        if (isEveningPeriod(k) && !eveningStart && !cell.trimmed().isEmpty()) eveningStart = k;
        if (!isOwnLesson(cell, k, settings.subjects)) continue;
        // at may be negative here: a 00:03 start with a 300-second lead gives at = 180 − 300 =
        // −120, which the loop below turns into at 0 with lateBy 180, so it is still shown up to
        // the lesson start.
        plan << make(Kind::BeforeLesson, k, b.start - lead, lead);
        if (settings.lessonEnd) plan << make(Kind::LessonEnd, k, b.end, kEndGraceSeconds);
    }
    // Evening study that is one of the teacher's own lessons is reminded of once.
    if (settings.evening && eveningStart &&
        std::none_of(plan.cbegin(), plan.cend(), [eveningStart](const Reminder& r) {
            return r.kind == Kind::BeforeLesson && r.period == eveningStart;
        })) {
        const timetable::Bounds& b = day.bounds[eveningStart - 1];
        plan << make(Kind::BeforeEvening, eveningStart, b.start - lead, lead);
    }
    // A lesson before 0:05 would be reminded of the day before: it is reminded of at midnight.
    for (Reminder& r : plan)
        if (r.at < 0) r.lateBy += r.at, r.at = 0;
    // The sort is stable, so reminders at the same second keep the period order they were added
    // in.
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Reminder& a, const Reminder& b) { return a.at < b.at; });
    return plan;
}

qint64 stamp(const QDate& date, int secondsSinceMidnight) {
    // Consecutive days differ by exactly 86400, so 23:59:59 on one day and 00:00:00 the next are 1
    // apart; no time zone is involved.
    return date.toJulianDay() * 86400 + secondsSinceMidnight;
}

qint64 stamp(const QDateTime& t) {
    const QTime time = t.time();
    return stamp(t.date(), time.hour() * 3600 + time.minute() * 60 + time.second());
}

QList<Reminder> dueBetween(const QList<Reminder>& plan, const QDateTime& previous,
                           const QDateTime& now, const QSet<Key>& shown) {
    QList<Reminder> due;
    const qint64 last = stamp(previous);
    const qint64 current = stamp(now);
    // A clock set back, or a second tick in the same second, yields nothing.
    if (current <= last) return due;
    for (const Reminder& r : plan) {
        const qint64 at = stamp(r.date, r.at);
        // The window is (last, current]: a reminder exactly at the previous tick was already
        // offered then.
        if (at <= last || at > current) continue;
        // Asleep past the lesson's start (or a minute past its end): too late to be of use.
        if (current - at > r.lateBy) continue;
        if (shown.contains(keyOf(r))) continue;
        due << r;
    }
    return due;
}

int minutesLeft(const Reminder& r, const QDateTime& now) {
    // A lesson-end reminder has no countdown.
    if (r.kind == Kind::LessonEnd) return 0;
    const qint64 left = stamp(r.date, r.start) - stamp(now);
    // Rounded up so "1 分钟" lasts until the start: 61 seconds left gives 2, 60 gives 1, 0 or less
    // gives 0.
    return left <= 0 ? 0 : int((left + 59) / 60);
}

QString headline(const Reminder& r, const QDateTime& now) {
    const int left = minutesLeft(r, now);
    switch (r.kind) {
        case Kind::LessonEnd:
            return QStringLiteral("已下课");
        case Kind::BeforeEvening:
            return left > 0 ? QStringLiteral("晚自习还有 %1 分钟开始").arg(left)
                            : QStringLiteral("晚自习开始了");
        case Kind::BeforeLesson:
            // Falls through to the lesson text after the switch.
            break;
    }
    return left > 0 ? QStringLiteral("还有 %1 分钟上课").arg(left) : QStringLiteral("上课了");
}

QString title(const Reminder& r) {
    // value() gives an empty name, not a failure, for a period outside the list.
    const QString period = timetable::periodNames().value(r.period - 1);
    return r.lesson.isEmpty() ? period : period + u' ' + r.lesson;
}

QList<Reminder> Tracker::tick(const QList<Reminder>& plan, const QDateTime& now) {
    // Every key carries its date, so clearing on a new day only keeps the set from growing;
    // yesterday's keys could not match today's plan.
    if (now.date() != m_day) {
        m_day = now.date();
        m_shown.clear();
    }
    // Without an earlier tick, the window is the last second only.
    const QDateTime previous = m_previous.isValid() ? m_previous : now.addSecs(-1);
    m_previous = now;
    const QList<Reminder> due = dueBetween(plan, previous, now, m_shown);
    // Marked here so a later tick with the same plan does not bring it up again.
    for (const Reminder& r : due) m_shown.insert(keyOf(r));
    return due;
}

}  // namespace reminder
