/*
 * Works out which group is on duty on a date by counting the school days from the rota's start,
 * modulo the number of groups. It also splits names into groups, lists the names left over, and
 * loads and saves the rota as a table with one record per member. The school-day test is always
 * passed in. schoolDaysOf builds one from a calendar with an index of only the dates that holidays
 * and swaps touch, so counting back over years stays cheap. load and save share one record layout
 * (group number, name, start), where group 0 or a nameless record stands for a bare start or an
 * empty group.
 */
#include "calendar/DutyRota.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <memory>

#include "calendar/SchoolCalendar.h"
#include "store/Store.h"

namespace duty {
namespace {

// Value indices into each Record, in the order save builds its records: group number, name, start.
enum Field { GroupNumber, Name, Start };
// Cap on the holiday days schoolDaysOf indexes; past it, every date is put to the calendar itself.
constexpr qint64 kMaxMarkedDays = 100000;

// How many of the days [from, to) have lessons.
qint64 schoolDaysBefore(const QDate& from, const QDate& to, const IsSchoolDay& isSchoolDay) {
    qint64 count = 0;
    for (QDate d = from; d < to; d = d.addDays(1))
        if (isSchoolDay(d)) ++count;
    return count;
}

}  // namespace

int groupOn(const Rota& rota, const QDate& date, const IsSchoolDay& isSchoolDay) {
    if (rota.groups.isEmpty() || !rota.start.isValid() || !date.isValid() || date < rota.start)
        return -1;
    if (!isSchoolDay(date)) return -1;
    // Example: a Monday start, three groups and no holidays. The following Monday has five school
    // days before it, and 5 % 3 = 2, so the third group is on duty.
    return int(schoolDaysBefore(rota.start, date, isSchoolDay) % rota.groups.size());
}

QList<DayDuty> dutiesBetween(const Rota& rota, const QDate& from, const QDate& to,
                             const IsSchoolDay& isSchoolDay) {
    QList<DayDuty> days;
    if (!from.isValid() || !to.isValid() || to < from) return days;
    days.reserve(from.daysTo(to) + 1);
    const bool counted = !rota.groups.isEmpty() && rota.start.isValid();
    qint64 before = 0;  // school days from the start up to the date in hand
    // The school days up to `from` are counted once, and each school day in the range then adds
    // one, so the dates are not recounted from the start each time. A `from` on or before the
    // start begins at zero.
    if (counted && from > rota.start) before = schoolDaysBefore(rota.start, from, isSchoolDay);
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        DayDuty day{d, -1};
        if (counted && d >= rota.start && isSchoolDay(d)) {
            day.group = int(before % rota.groups.size());
            ++before;
        }
        days.append(day);
    }
    return days;
}

QString groupName(int group) {
    return QStringLiteral("第%1组").arg(group + 1);
}

QString membersText(const QStringList& members) {
    return members.isEmpty() ? QStringLiteral("（无人）") : members.join(QStringLiteral("、"));
}

QList<QStringList> splitInOrder(const QStringList& names, int groups) {
    QList<QStringList> split;
    if (groups < 1) return split;
    // Example: 7 names in 3 groups gives each = 2 and larger = 1, so the groups hold 3, 2 and 2
    // names.
    const qsizetype each = names.size() / groups;
    const qsizetype larger = names.size() % groups;
    qsizetype next = 0;
    for (int g = 0; g < groups; ++g) {
        const qsizetype size = each + (g < larger ? 1 : 0);
        split.append(names.mid(next, size));
        next += size;
    }
    return split;
}

QStringList ungrouped(const QStringList& rosterNames, const QList<QStringList>& groups) {
    // Placements are counted rather than kept as a set, so a name placed once covers only one of
    // two equal roster entries.
    QHash<QString, int> placed;
    for (const QStringList& members : groups)
        for (const QString& name : members) ++placed[name];
    QStringList left;
    for (const QString& name : rosterNames) {
        auto it = placed.find(name);
        if (it != placed.end() && *it > 0)
            --*it;
        else
            left.append(name);
    }
    return left;
}

QString todayLine(const Rota& rota, const QDate& today, const IsSchoolDay& isSchoolDay) {
    if (rota.isEmpty()) return {};
    const int group = groupOn(rota, today, isSchoolDay);
    if (group < 0) return QStringLiteral("今日无值日");
    return QStringLiteral("今日值日：%1 %2").arg(groupName(group), membersText(rota.groups[group]));
}

IsSchoolDay schoolCalendar(const Workspace& ws) {
    return schoolDaysOf(calendar::Calendar::load(ws));
}

IsSchoolDay schoolDaysOf(const calendar::Calendar& cal) {
    // Every date a holiday range or a swap touches, with the calendar's answer for it; any other
    // date is a school day exactly when it is Monday to Friday.
    auto marked = std::make_shared<QHash<qint64, bool>>();
    // A running total of holiday days over all ranges, checked against kMaxMarkedDays before each
    // range is indexed.
    qint64 days = 0;
    for (const calendar::HolidayRange& h : cal.holidays) {
        if (!h.from.isValid() || !h.to.isValid() || h.to < h.from) continue;
        days += h.from.daysTo(h.to) + 1;
        if (days > kMaxMarkedDays) {
            // Ranges of centuries are no school calendar anyone keeps; asked as they are.
            auto whole = std::make_shared<const calendar::Calendar>(cal);
            // The shared copy lets the returned function be copied cheaply and outlive `cal`.
            return [whole](const QDate& d) { return whole->isSchoolDay(d); };
        }
        // The false only marks the date as indexed; the loop below replaces it with the calendar's
        // answer once the swap dates are in too.
        for (QDate d = h.from; d <= h.to; d = d.addDays(1)) marked->insert(d.toJulianDay(), false);
    }
    for (const calendar::Swap& s : cal.swaps)
        if (s.date.isValid()) marked->insert(s.date.toJulianDay(), false);
    // Each indexed date takes the calendar's own answer instead of the Monday-to-Friday rule, so
    // swaps and holidays are decided by the calendar.
    for (auto it = marked->begin(); it != marked->end(); ++it)
        it.value() = cal.isSchoolDay(QDate::fromJulianDay(it.key()));
    return [marked](const QDate& d) {
        // An invalid date is never a school day.
        if (!d.isValid()) return false;
        const auto it = marked->constFind(d.toJulianDay());
        return it != marked->constEnd() ? *it : d.dayOfWeek() <= 5;
    };
}

std::optional<Rota> load(const QString& path) {
    // A missing file is an empty rota, while a file that cannot be read yields std::nullopt.
    if (!QFileInfo::exists(path)) return Rota{};
    const auto table = Table::open(path);
    const auto records = table ? table->readAll() : std::nullopt;
    if (!records) return std::nullopt;
    Rota rota;
    for (const Record& r : *records) {
        const QDate start = r.value(Start).toDateTime().date();
        // The first valid start among the records is the rota's start; any later ones are ignored.
        if (!rota.start.isValid() && start.isValid()) rota.start = start;
        // Group 0 only keeps the start of a rota without groups; a number out of all reason is a
        // damaged record, not a thousand empty groups.
        const int number = r.value(GroupNumber).toInt();
        if (number < 1 || number > kMaxGroups) continue;
        while (rota.groups.size() < number) rota.groups.append(QStringList{});
        // Groups are padded to the record's number, so a record for group 3 seen first still lands
        // at index 2. A nameless record still makes its group, which is how an empty group
        // survives a save and load.
        const QString name = r.value(Name).toString().trimmed();
        if (!name.isEmpty()) rota.groups[number - 1].append(name);
    }
    return rota;
}

bool save(const QString& path, const Rota& rota) {
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!Table::create(path, schemas::dutyRota())) return false;
    }
    const auto table = Table::open(path);
    if (!table) return false;
    // The start is stored as midnight of its date, and load reads back only the date.
    const QDateTime start = rota.start.isValid() ? QDateTime(rota.start, QTime(0, 0)) : QDateTime();
    QList<Record> records;
    // A start with no groups is kept as one group-0 record; load skips it for groups but still
    // takes its start.
    if (rota.groups.isEmpty() && start.isValid()) records.append(Record{0, QString(), start});
    for (int g = 0; g < rota.groups.size(); ++g) {
        // An empty group is written as one nameless record, so it keeps its place in the turn
        // order.
        if (rota.groups[g].isEmpty()) records.append(Record{g + 1, QString(), start});
        for (const QString& name : rota.groups[g]) records.append(Record{g + 1, name, start});
    }
    return table->replaceAll(records);
}

}  // namespace duty
