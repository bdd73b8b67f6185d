#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Workspace;
namespace calendar {
class Calendar;
}

// The duty rota (值日安排): the class split into groups that take their turn one school day
// after another. The turn is counted by calendar dates from the rota's start, over the days with
// lessons only (weekends and holidays are skipped, a weekend make-up day counts), so the group of
// a date never depends on the days the program happened to run.
namespace duty {

// A day with lessons. The program passes the school calendar's; tests pass their own.
using IsSchoolDay = std::function<bool(const QDate&)>;

inline constexpr int kMaxGroups = 100;

struct Rota {
    // The first school day on or after it is the first group's.
    QDate start;
    // The groups in turn order, each with its members in order. A group may be empty.
    QList<QStringList> groups;

    bool isEmpty() const { return groups.isEmpty(); }
    friend bool operator==(const Rota&, const Rota&) = default;
};

// The 0-based group on duty on `date`, or -1 when nobody is: no groups, no start, a date before
// the start, a day without lessons.
int groupOn(const Rota& rota, const QDate& date, const IsSchoolDay& isSchoolDay);

// Every date of the range [from, to] with its group (-1 as above), counted once.
struct DayDuty {
    QDate date;
    int group = -1;
};
QList<DayDuty> dutiesBetween(const Rota& rota, const QDate& from, const QDate& to,
                             const IsSchoolDay& isSchoolDay);

// "第3组".
QString groupName(int group);
// The members as the rota's lists show them: "张三、李四"; "（无人）" for an empty group.
QString membersText(const QStringList& members);

// N groups of consecutive names in roster order; the first groups take one more name each when
// the names do not divide evenly. Fewer names than groups leave the last groups empty.
QList<QStringList> splitInOrder(const QStringList& names, int groups);

// Roster names that are in no group, in roster order (a name twice in the roster needs two
// places).
QStringList ungrouped(const QStringList& rosterNames, const QList<QStringList>& groups);

// The line the resident window shows under its timetable: "今日值日：第2组 张三、李四", or
// "今日无值日" on a day without lessons; empty when there is no rota.
QString todayLine(const Rota& rota, const QDate& today, const IsSchoolDay& isSchoolDay);

// The days with lessons by the school calendar of the workspace, read once now.
IsSchoolDay schoolCalendar(const Workspace& ws);
// The days with lessons of `cal`, answered from an index made once: the rota counts back over
// years of days, and only the dates a holiday or a swap touches need the calendar's own answer.
IsSchoolDay schoolDaysOf(const calendar::Calendar& cal);

// The rota's table (one record per member: 组号, 姓名, 开始日期; an empty group is one record
// with no name). A missing table is an empty rota; std::nullopt when the table is there and cannot
// be read.
std::optional<Rota> load(const QString& path);
// Replaces the stored rota in one transaction; makes the table (and its folder) when missing.
bool save(const QString& path, const Rota& rota);

}  // namespace duty
