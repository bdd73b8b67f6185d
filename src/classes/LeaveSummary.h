#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "report/Document.h"
#include "store/Store.h"

// The leave register summed up over a semester or a range of days: per student how often and how
// long, the most frequent reason, and the leave days of each week. Only the part of a leave that
// lies inside the range counts, so a leave across a month end is split between the months.
namespace leave {

// The time a student was away: from the start to the planned end, or to the return (销假) when
// the student came back before the planned end. Nothing for a record whose times cannot be read.
struct Away {
    QDateTime start;
    QDateTime end;
};
std::optional<Away> awayTime(const Record& record);
// "2024年3月5日14时30分12秒" (and the shorter forms the register writes) read back.
std::optional<QDateTime> parseDateTimeText(const QString& text);

struct StudentLine {
    QString name;
    int times = 0;         // leaves that touch the range
    qint64 minutes = 0;    // time away inside the range
    QString commonReason;  // the most frequent reason (the first seen of equally frequent ones)
};

struct Summary {
    QDate from, to;               // both days included
    QList<StudentLine> students;  // in the order of their first leave in the register
    QList<int> records;           // 0-based positions of the records that touch the range
    qint64 minutes = 0;           // all students together
    QStringList weekLabels;       // "3/4": the Monday of each week from `from` to `to`
    QList<double> weekDays;       // days away in each of those weeks
};
Summary summarize(const QList<Record>& records, const QDate& from, const QDate& to);

// The days of a semester as the register counts them: 上期 March to August, 下期 September to
// the end of February.
std::pair<QDate, QDate> semesterDays(const QString& label);

// Days and hours of `minutes` as the summary writes them: "1.5" (one decimal, none when whole).
QString daysText(qint64 minutes);
QString hoursText(qint64 minutes);

report::BarChart weekChart(const Summary& summary);
report::Document summaryDocument(const QList<Record>& records, const Summary& summary,
                                 const QString& semester, const QString& className,
                                 const QDate& printedOn);

}  // namespace leave
