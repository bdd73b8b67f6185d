#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "store/Store.h"

// What decides when a memo falls due, which memos have expired, and how the expired-memo log
// reads. No widgets: the memo page asks here and shows the result.
namespace memo {

// Field positions in a memo record (schemas::memo()).
enum FieldIndex { Subject = 0, Day = 1, Hour = 2, Minute = 3, Content = 4 };

// The subject box's ready-made entries.
QStringList subjectEntries();

// Hours and minutes are kept as typed; they count as whole numbers, like atoi: leading digits,
// 0 for empty or non-numeric text.
int wholeNumber(const QString& text);
// Seconds since midnight at which the memo falls due ("备忘时" × 3600 + "备忘分" × 60).
int dueSeconds(const Record& memo);

Record make(const QString& subject, const QDate& day, const QString& hour, const QString& minute,
            const QString& content);

// The log holds one memo per line: line breaks typed or pasted into a memo become a space (a run
// of CR and LF is one break).
QString oneLine(const QString& text);

inline const QString kTimePassed = QStringLiteral("提醒时间已过，请修改时间");
inline const QString kTimeOutOfRange =
    QStringLiteral("提醒时间不正确：时为0到23，分为0到59，请修改时间");
// Why a memo for `day` at the typed hour and minute cannot be added at `now`, or empty text. A
// memo whose minute is not ahead of now would be logged as missed by the very next pass.
QString timeRefusal(const QDate& day, const QString& hour, const QString& minute,
                    const QDateTime& now);

// "2024年3月5日14时30分": the day text followed by the hour and minute as stored.
QString timeText(const Record& memo);
// 序号, 主题, 时间, 备忘内容.
QStringList listTitles();

enum class Banner { Reminded, Missed };
// One line of the expired-memo log, CR LF included.
QString logLine(Banner banner, const Record& memo);

// A maintenance pass over the table, as decided at `now`. Indexes are 0-based table positions.
struct Pass {
    QList<int> missed;      // earlier days, and today's memos whose minute has come
    int nextDue = -1;       // seconds since midnight of today's next memo, -1 when none
    int nextDueIndex = -1;  // the memo it belongs to (the first in table order among equals)
};
// `reminded` memos have been shown already; they are neither missed nor due again.
Pass plan(const QList<Record>& memos, const QDateTime& now, const QSet<int>& reminded = {});

// Whole seconds on one continuous scale (local wall-clock time), so a span across midnight
// compares correctly.
qint64 stamp(const QDateTime& t);
// The seconds before a memo's time at which it is reminded of.
inline constexpr int kReminderLeads[] = {600, 60, 0};
// True when a reminder point of a memo due at `due` lies in (last, now]: a tick that came late
// or after the machine slept still finds the point it stepped over, and no point is found twice.
bool reminderPointPassed(qint64 due, qint64 last, qint64 now);
// The memos (0-based positions, `reminded` left out) with a reminder point in (last, now], in the
// order of their times (table order among equals). For a tick that came late: every memo whose
// point lay in the gap is reminded of, not only the next one.
QList<int> dueBetween(const QList<Record>& memos, qint64 last, qint64 now,
                      const QSet<int>& reminded = {});

// The expired-memo log: a GBK text file that only grows. Created (atomically) with "开始：" when
// missing.
bool ensureLog(const QString& path);
// Appends one line and makes sure it reached the file; false when it did not.
bool appendToLog(const QString& path, const QString& line);

// The log's entries, newest first, without the "开始：" it starts with. At most the last
// `maxBytes` of a log are read; `cut` tells whether older entries were left out.
QStringList readLog(const QString& path, bool* cut = nullptr, qint64 maxBytes = 8 << 20);

}  // namespace memo
