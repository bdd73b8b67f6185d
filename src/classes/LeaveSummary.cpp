/*
 * Turns leave records into a summary for a date range. awayTime rebuilds each record's time away
 * from its stored date, hour and minute fields and its return text; summarize keeps the records
 * that touch the range and adds their minutes per student and per Monday-started week;
 * summaryDocument lays the result out as a heading, a per-student table, a weekly bar chart and
 * the list of the counted records. daysText and hoursText round to one decimal and drop a trailing
 * ".0".
 */
#include "classes/LeaveSummary.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/DateText.h"
#include "classes/LeaveRules.h"

namespace leave {
namespace {

int number(const QVariant& value) {
    bool ok = false;
    // Blank or non-numeric text counts as 0.
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QDateTime at(const QVariant& date, const QVariant& hour, const QVariant& minute) {
    const QDate day = date.toDateTime().date();
    if (!day.isValid()) return {};
    // Hours and minutes are clamped rather than refused: "25" counts as 23, "abc" as 0. An
    // unreadable date gives an invalid time, which makes awayTime drop the record.
    return QDateTime(day, QTime(0, 0))
        .addSecs(qint64(std::clamp(number(hour), 0, 23)) * 3600 +
                 std::clamp(number(minute), 0, 59) * 60);
}

qint64 overlapMinutes(const Away& away, const QDateTime& from, const QDateTime& to) {
    const QDateTime start = std::max(away.start, from);
    const QDateTime end = std::min(away.end, to);
    // Only the part inside [from, to) counts: away from 8:00 to 12:30 on a day inside the range
    // gives 270 minutes.
    return start < end ? start.secsTo(end) / 60 : 0;
}

bool touches(const Away& away, const QDateTime& from, const QDateTime& to) {
    // A zero-length absence has no overlap, so it counts when its moment lies in the range, start
    // included and end excluded; longer ones count on any overlap.
    if (away.start == away.end) return away.start >= from && away.start < to;
    return away.start < to && away.end > from;
}

QString oneDecimal(double value) {
    // Rounding to one decimal: 2.96 becomes 3.0 and prints "3"; 2.25 gives 22.5, which std::round
    // takes to 23, printing "2.3".
    const double rounded = std::round(value * 10) / 10;
    return rounded == std::floor(rounded) ? QString::number(qint64(rounded))
                                          : QString::number(rounded, 'f', 1);
}

}  // namespace

std::optional<QDateTime> parseDateTimeText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})年(\d{1,2})月(\d{1,2})日(?:(\d{1,2})时)?(?:(\d{1,2})分)?(?:(\d{1,2})秒)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Out-of-range parts such as month 13 or 25时 fail the validity test and give no time.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

std::optional<Away> awayTime(const Record& r) {
    Away away{at(r.value(StartDate), r.value(StartHour), r.value(StartMinute)),
              at(r.value(EndDate), r.value(EndHour), r.value(EndMinute))};
    if (!away.start.isValid() || !away.end.isValid()) return std::nullopt;
    // An end typed before the start (older versions took it) is no time away at all.
    if (away.end < away.start) away.end = away.start;
    const QString returned = r.value(Returned).toString();
    // A return time only shortens the absence when it comes before the planned end, and never
    // moves the end before the start; a later return or unreadable text keeps the planned end.
    if (returned != kAway)
        if (const auto back = parseDateTimeText(returned); back && *back < away.end)
            away.end = std::max(*back, away.start);
    return away;
}

Summary summarize(const QList<Record>& records, const QDate& from, const QDate& to) {
    Summary s;
    s.from = from;
    s.to = to;
    // An empty or reversed range returns a summary with only the dates set.
    if (!from.isValid() || !to.isValid() || to < from) return s;
    const QDateTime rangeStart(from, QTime(0, 0));
    // The range ends at midnight after `to`, so the last day counts in full.
    const QDateTime rangeEnd(to.addDays(1), QTime(0, 0));

    QHash<QString, int> lineOf;
    QList<QList<QString>> reasons;  // per line, in the order seen
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a `from` on a Wednesday steps back 2
    // days; each week is labelled by its Monday as month/day.
    for (QDate monday = from.addDays(1 - from.dayOfWeek()); monday <= to;
         monday = monday.addDays(7)) {
        s.weekLabels << QStringLiteral("%1/%2").arg(monday.month()).arg(monday.day());
        s.weekDays << 0;
    }
    const QDate firstMonday = from.addDays(1 - from.dayOfWeek());
    for (int i = 0; i < records.size(); ++i) {
        const Record& r = records.at(i);
        const auto away = awayTime(r);
        if (!away || !touches(*away, rangeStart, rangeEnd)) continue;
        // Record indices are kept so summaryDocument can list exactly the counted records.
        s.records << i;
        const QString name = r.value(Student).toString();
        auto found = lineOf.constFind(name);
        if (found == lineOf.constEnd()) {
            // Students get their line in the order of their first counted record.
            found = lineOf.insert(name, int(s.students.size()));
            s.students.append(StudentLine{name, 0, 0, {}});
            reasons.append(QList<QString>());
        }
        StudentLine& line = s.students[*found];
        const qint64 minutes = overlapMinutes(*away, rangeStart, rangeEnd);
        ++line.times;
        line.minutes += minutes;
        s.minutes += minutes;
        reasons[*found] << r.value(Reason).toString();
        for (int w = 0; w < s.weekDays.size(); ++w) {
            const QDateTime weekStart(firstMonday.addDays(7 * w), QTime(0, 0));
            const QDateTime weekEnd = weekStart.addDays(7);
            // Each week's part is clipped to both the week and the range and converted to days, so
            // the weekly values add up to the total days.
            s.weekDays[w] += overlapMinutes(*away, std::max(weekStart, rangeStart),
                                            std::min(weekEnd, rangeEnd)) /
                             1440.0;
        }
    }
    for (int l = 0; l < s.students.size(); ++l) {
        const QList<QString>& seen = reasons.at(l);
        int best = 0;
        // Only a strictly larger count replaces the choice, so on a tie the reason seen first
        // wins.
        for (const QString& reason : seen) {
            const int count = int(seen.count(reason));
            if (count > best) {
                best = count;
                s.students[l].commonReason = reason;
            }
        }
    }
    return s;
}

std::pair<QDate, QDate> semesterDays(const QString& label) {
    // The year is read from the first four characters; non-numeric text gives 0.
    const int year = label.left(4).toInt();
    if (label.endsWith(QStringLiteral("下期")))
        return {QDate(year, 9, 1), QDate(year + 1, 3, 1).addDays(-1)};
    return {QDate(year, 3, 1), QDate(year, 8, 31)};
}

QString daysText(qint64 minutes) {
    return oneDecimal(minutes / 1440.0);
}

QString hoursText(qint64 minutes) {
    return oneDecimal(minutes / 60.0);
}

report::BarChart weekChart(const Summary& s) {
    return {QStringLiteral("每周请假天数（%1至%2）").arg(dateText(s.from), dateText(s.to)),
            s.weekLabels, s.weekDays, QStringLiteral("天")};
}

report::Document summaryDocument(const QList<Record>& records, const Summary& s,
                                 const QString& semester, const QString& className,
                                 const QDate& printedOn) {
    report::Document doc;
    doc.title = semester + QStringLiteral("请假汇总");
    doc.subtitle = report::titleLine(className, semester, dateText(printedOn));
    doc.fileName = doc.title;
    doc.landscapeWhenWide = true;

    int times = 0;
    // The sum of the per-student counts equals the number of counted records.
    for (const StudentLine& line : s.students) times += line.times;
    doc.blocks << report::Heading{QStringLiteral("%1至%2：%3 人请假 %4 次，合计 %5 天（%6 小时）")
                                      .arg(dateText(s.from), dateText(s.to))
                                      .arg(s.students.size())
                                      .arg(times)
                                      .arg(daysText(s.minutes), hoursText(s.minutes))};
    report::Table perStudent;
    perStudent.headers = {QStringLiteral("序号"),     QStringLiteral("姓名"),
                          QStringLiteral("请假次数"), QStringLiteral("合计天数"),
                          QStringLiteral("合计小时"), QStringLiteral("最多的事由")};
    // Centred columns are given by index: number, count, days and hours.
    perStudent.centred = {0, 2, 3, 4};
    for (int i = 0; i < s.students.size(); ++i) {
        const StudentLine& line = s.students.at(i);
        perStudent.rows << QStringList{QString::number(i + 1),      line.name,
                                       QString::number(line.times), daysText(line.minutes),
                                       hoursText(line.minutes),     line.commonReason};
    }
    doc.blocks << perStudent;
    doc.blocks << weekChart(s);

    doc.blocks << report::Heading{QStringLiteral("请假记录")};
    report::Table list;
    list.headers = listTitles();
    list.centred = {0};
    // position + 1 is the record's place in the whole table, so the numbers here may skip records
    // outside the range.
    for (int position : s.records) list.rows << listRow(position + 1, records.at(position));
    doc.blocks << list;
    return doc;
}

}  // namespace leave
