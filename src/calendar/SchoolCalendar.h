#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "calendar/Schedule.h"

class Workspace;

// The school calendar: which dates have lessons, which season's times run, which week of a
// rotating timetable it is, and the swaps (调课) entered ahead for single dates. Everything about
// dates that is not the timetable workbook itself. No widget and no clock here: a date goes in,
// the answer comes out, so the timetable grid, the period reminders and the duty rota all ask the
// same question.
namespace calendar {

struct HolidayRange {
    QDate from, to;  // inclusive, from <= to
    QString name;
    int id = 0;  // the record's 编号 in the holiday table
};

enum class SwapKind { TakeWeekday, ExchangePeriods, ReplaceLesson, NoLessons };

struct Swap {
    int id = 0;  // the record's 编号 in the swap table
    QDate date;
    SwapKind kind = SwapKind::TakeWeekday;
    int weekday = 0;  // TakeWeekday: 1 (Monday) .. 7 (Sunday)
    int periodA = 0;  // ExchangePeriods, ReplaceLesson: 1-based periods
    int periodB = 0;
    QString text;  // ReplaceLesson: the lesson shown; NoLessons: what the day is called
};

// The season by date: summer from summerFrom to summerTo (inclusive, month and day, any year),
// winter the rest of the year. A season chosen by hand (the "夏季"/"冬季" buttons) holds until
// manualUntil (exclusive), the next boundary of the range after the day it was chosen.
struct SeasonRule {
    bool byDate = false;
    int summerFromMonth = 5, summerFromDay = 1, summerToMonth = 9, summerToDay = 30;
    std::optional<timetable::Season> manual;
    QDate manualUntil;
};

// A timetable of 1 to 4 weeks that repeat; week 1 is the week (Monday to Sunday) holding
// week1Start.
struct Rotation {
    int weeks = 1;
    QDate week1Start;
};
inline constexpr int kMaxWeeks = 4;

// Everything about dates that is not the timetable workbook itself: loaded once by whoever needs
// it (a page, the reminders, the rota), queried without touching any file.
class Calendar {
public:
    // The holiday and swap tables (a missing table is an empty list), the season rule and the
    // rotation from 初始化.ini. A table that exists but cannot be read leaves its list empty and
    // is named in `unreadable`, so the page can say so instead of showing a wrong day.
    static Calendar load(const Workspace& ws);

    bool isHoliday(const QDate& d) const;  // in a holiday range or a NoLessons swap
    QString holidayName(const QDate& d) const;
    // A day with lessons: Monday..Friday, or a weekend day that takes another weekday's lessons
    // (调休); never a holiday. The duty rota counts these.
    bool isSchoolDay(const QDate& d) const;
    // The season of date d: `stored` while the date rule is off, else the season chosen by hand
    // while it lasts, else the one the date falls in.
    timetable::Season seasonOn(const QDate& d, timetable::Season stored) const;
    // Whether the season of d comes from a hand choice that still holds on d.
    bool manualSeasonHolds(const QDate& d) const;
    int weekOf(const QDate& d) const;  // 1..rotation.weeks
    // The swaps of date d in the order they apply: the 调休 first, then by 编号.
    QList<Swap> swapsOn(const QDate& d) const;

    QList<HolidayRange> holidays;
    QList<Swap> swaps;
    SeasonRule season;
    Rotation rotation;
    QStringList unreadable;  // paths of tables that exist but could not be read
};

// What runs on date D: the one question the grid, the reminders and the rota ask.
struct Day {
    QDate date;
    bool hasLessons = false;   // false on holidays, NoLessons swaps, lessonless days
    QString holiday;           // holiday or no-lessons name, when it is one
    int lessonsOfWeekday = 0;  // 1..7 whose column runs (the date's own, or a 调休 one)
    timetable::Season season = timetable::Season::Summer;
    int week = 1, weeks = 1;
    std::array<QString, timetable::kPeriods> lessons;   // after swaps
    std::array<QString, timetable::kPeriods> original;  // non-empty where a swap changed the cell
    timetable::PeriodBounds bounds;                     // the day's season times
    // Where a swap changed the cell, also when the original cell was empty (a Sunday taking
    // Friday's lessons): `original` then holds the empty text it had.
    std::array<bool, timetable::kPeriods> swapped{};
};
// `variants`: the timetable's week sheets (1..4, LessonTexts each); `schedule`: the 作息 workbook.
// A rotation longer than the workbook's sheets repeats the sheets it has; no sheet, no lessons.
Day resolve(const Calendar& cal, const QList<timetable::LessonTexts>& variants,
            const timetable::ScheduleTexts& schedule, timetable::Season stored, const QDate& d);

// ---- Season rule ------------------------------------------------------------------------------
// The season date d falls in by the rule's range (a range that runs over the year end, say 11月1日
// to 3月31日, works the same way). A day past a month's end (2月29日 in other years) counts as
// that month's last day.
timetable::Season seasonByDate(const SeasonRule& rule, const QDate& d);
// The first date after d on which the season by date changes: the summer start or the day after
// the summer end. What a season chosen by hand on d lasts until.
QDate nextBoundary(const SeasonRule& rule, const QDate& d);
// Whether the range is one: both ends real days of a year (2月29日 allowed), not equal to the
// day after each other's end (a summer of the whole year or of none).
bool isValidRange(int fromMonth, int fromDay, int toMonth, int toDay);

// ---- Swaps ------------------------------------------------------------------------------------
// The stored word of a kind ("调休", "对调", "替换", "停课") and back.
QString kindWord(SwapKind kind);
std::optional<SwapKind> kindFromWord(const QString& word);
// One line of the 调课 list: "2026年12月20日（星期日） 调休：按星期五上课".
QString describe(const Swap& swap);
QString describe(const HolidayRange& holiday);
// Empty when the swap can be stored; otherwise the Chinese message saying what is wrong.
QString swapProblem(const Swap& swap);
QString holidayProblem(const HolidayRange& holiday);
// What the list shows on `today`: entries from today on, sorted by date (then 编号). Past entries
// stay in the tables (the duty rota counts back over them) but no longer show.
QList<Swap> upcomingSwaps(const QList<Swap>& swaps, const QDate& today);
QList<HolidayRange> upcomingHolidays(const QList<HolidayRange>& holidays, const QDate& today);

// ---- Records ----------------------------------------------------------------------------------
// Read a table into entries; std::nullopt when the table exists but cannot be read. A missing
// table is an empty list. Records that make no sense (no date, unknown kind) are left out.
std::optional<QList<HolidayRange>> readHolidays(const QString& table);
std::optional<QList<Swap>> readSwaps(const QString& table);
// Adds an entry (its 编号 one past the highest stored; the table and its folder made when
// missing). Gives the new 编号, 0 on failure with *error saying why.
int addHoliday(const QString& table, const HolidayRange& holiday, QString* error = nullptr);
int addSwap(const QString& table, const Swap& swap, QString* error = nullptr);
// Removes the entry with that 编号; false when the table cannot be written or holds no such entry.
bool removeHoliday(const QString& table, int id, QString* error = nullptr);
bool removeSwap(const QString& table, int id, QString* error = nullptr);

// ---- Settings in 初始化.ini, section "课表" ---------------------------------------------------
inline const QString kSection = QStringLiteral("课表");
inline const QString kByDateKey = QStringLiteral("按日期切换作息");   // "是" or "否"
inline const QString kSummerFromKey = QStringLiteral("夏季开始");     // "5-1"
inline const QString kSummerToKey = QStringLiteral("夏季结束");       // "9-30"
inline const QString kManualKey = QStringLiteral("手动作息");         // "夏季" / "冬季"
inline const QString kManualUntilKey = QStringLiteral("手动作息至");  // "2026-10-01"
inline const QString kWeeksKey = QStringLiteral("轮换周数");          // 1..4
inline const QString kWeek1Key = QStringLiteral("第1周开始日期");     // "2026-09-01"
SeasonRule readSeasonRule(const QString& configFile);
bool writeSeasonRule(const QString& configFile, const SeasonRule& rule);
Rotation readRotation(const QString& configFile);
bool writeRotation(const QString& configFile, const Rotation& rotation);

// "第2周（共2周）"; empty for a one-week timetable.
QString weekTitle(int week, int weeks);
// The season line of the timetable page: "夏季作息（按日期）", "冬季作息（手动，至10月1日）", or
// "夏季作息" while the date rule is off.
QString seasonText(const Calendar& cal, const QDate& d, timetable::Season stored);
// The sheet name of week n of a timetable workbook: "第1周".
QString weekSheetName(int week);

}  // namespace calendar
