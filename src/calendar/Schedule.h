#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace workbook {
struct Grid;
struct ReadLimits;
}  // namespace workbook

// The rules of the timetable page: the seventeen daily periods, the schedule and timetable
// workbook layouts, the summer and winter times, which period is running or next, and how the grid
// shows it. No widget here: the page reads its controls, asks these functions and shows the answer.
namespace timetable {

inline constexpr int kPeriods = 17;
inline constexpr int kWeekdays = 7;
inline constexpr int kScheduleColumns = 8;  // summer start h, m, end h, m; then the same for winter
inline constexpr int kGridRows = kPeriods + 1;
inline constexpr int kGridColumns = 2 + kWeekdays;

// Period k (1-based) is periodNames()[k - 1].
const QStringList& periodNames();
// Header of grid row 0, columns 0 to 8.
const QStringList& headerTexts();

using LessonTexts = std::array<std::array<QString, kWeekdays>, kPeriods>;           // [k-1][day]
using ScheduleTexts = std::array<std::array<QString, kScheduleColumns>, kPeriods>;  // [k-1][col-1]
struct Bounds {
    int start = 0;  // seconds since midnight
    int end = 0;
    bool timed = false;  // the schedule gives this period a time at all
};
using PeriodBounds = std::array<Bounds, kPeriods>;

// Schedule workbook: period k in row k + 2; summer in B..E, winter in G..J (F is not read).
ScheduleTexts readSchedule(const workbook::Grid& sheet);
// Timetable workbook: period k in row k + 1; Monday to Sunday in B..H.
LessonTexts readLessons(const workbook::Grid& sheet);

// What is read of each workbook: the rows and columns of its template's shape, nothing below or
// to the right (however much a hostile or careless file holds there), with merged cells giving
// their value to every cell they cover (a double lesson, 英语早读 over the whole week).
workbook::ReadLimits scheduleLimits();
workbook::ReadLimits timetableLimits();
inline constexpr int kScheduleFirstRow = 3;   // period 1 of the schedule workbook
inline constexpr int kTimetableFirstRow = 2;  // period 1 of a timetable workbook
// Column A must name the periods in the template's order from `firstRow` on: a row inserted or
// removed would shift every later period. Empty when it does; otherwise the message naming the
// first row that is out of place (`file` is the workbook's name as shown to the user).
QString periodRowProblem(const workbook::Grid& sheet, int firstRow, const QString& file);

enum class Season { Summer, Winter };
inline const QString kSummer = QStringLiteral("夏季");
inline const QString kWinter = QStringLiteral("冬季");
// The stored setting: "夏季" or empty is summer, anything else winter.
Season seasonFromSetting(const QString& setting);
QString seasonSetting(Season season);

// The time column text of period k (1-based): h1 ":" mm "-" h2 ":" mm, minutes with two digits
// ("7", "0", "7", "40" give "7:00-7:40"; "22:5" would read as 22:50). A cell that holds no number
// is shown as typed; a period whose four cells are empty has no text.
QString timeText(const ScheduleTexts& schedule, int period, Season season);
// A schedule cell as a whole number; empty or non-numeric text counts as 0.
int scheduleNumber(const QString& text);
PeriodBounds computeBounds(const ScheduleTexts& schedule, Season season);

// The result of the period test: which grid row is marked, and whether it is waiting to begin
// (before the first period, in a break, after the last) rather than running.
struct PeriodState {
    int row = 0;
    bool waiting = false;
    friend bool operator==(const PeriodState&, const PeriodState&) = default;
};
// The tests run in order over the periods that have a time and the last one that holds wins; when
// none holds the previous state is kept (with any times, even out of order, one of them holds).
// Periods without a time take no part, so a day without an evening is not marked at 晚四; with no
// time at all nothing is marked (row 0).
PeriodState trackPeriod(const PeriodBounds& bounds, int secondsSinceMidnight, PeriodState previous);

// Grid column of a weekday: Monday 2 ... Sunday 8 (Qt's dayOfWeek 1..7).
int todayColumn(int dayOfWeek);

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{128, 224, 0};
inline constexpr Rgb kRed{255, 0, 0};

// How one grid cell looks after a repaint; a state with row 0 marks no period. A header cell the
// highlight leaves alone keeps the header look (no background, no font height of its own).
struct CellStyle {
    std::optional<Rgb> background;
    Rgb text = kBlack;
    std::optional<int> fontHeight;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
CellStyle cellStyle(int row, int column, PeriodState state, int todayColumn);

// A timetable name typed by the user becomes one file name inside the timetable folder: not
// blank, no separator or other character a file name may not hold, not "." or "..", no control
// character and no name Windows reserves for a device ("CON", "COM1", ...).
bool isValidTimetableName(const QString& name);

// Names of the timetables in a listing of "*.xlsx" files: the file names without ".xlsx", leaving
// out the owner files an office suite keeps beside an open workbook ("~$name.xlsx"), sorted by
// name.
QStringList timetableNames(const QStringList& xlsxFileNames);

}  // namespace timetable
