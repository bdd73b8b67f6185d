#pragma once

#include <QFont>
#include <array>
#include <optional>

#include "calendar/Schedule.h"
#include "calendar/SchoolCalendar.h"
#include "calendar/WeekSheets.h"
#include "frame/ResidentPage.h"
#include "workbook/UnlockWait.h"

struct AppContext;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTableWidget;
class PeriodReminders;
class ReportRunner;
namespace calendar {
struct Day;
}
namespace report {
struct Document;
}
namespace workbook {
struct ReadResult;
struct SheetsResult;
}  // namespace workbook

// The "课表" page of the resident window: the chosen timetable with the times of the applied
// season, the running or next period and today's column highlighted once a second. The grid shows
// this week's dates as the school calendar has them: this week's sheet of a rotating timetable,
// the swaps entered ahead (marked) and the holidays.
class TimetablePage : public ResidentPage {
    Q_OBJECT
public:
    TimetablePage(AppContext& ctx, QWidget* parent = nullptr);

    // The window's creation steps for this page: grid, schedule, season, timetable list, the
    // startup timetable. The grid is display only afterwards.
    void startUp() override;
    void tick() override;
    // Beside the tabs: this week of the rotation, the season that applies and the "日程" menu.
    QWidget* tabCorner() override { return m_corner; }
    // "启动课表" and "作息季节", written when the window is destroyed.
    void saveSettings() override;

    void build_grid();
    void read_schedule();
    void compute_bounds(timetable::Season season);
    void apply_season(timetable::Season season);
    // The "夏季" and "冬季" buttons: while the season follows the date, a choice by hand holds
    // until the next boundary of the summer range.
    void choose_season(timetable::Season season);
    // The calendar again from its tables and settings (after the 日程 windows changed them).
    void reload_calendar();
    // This week's dates as the calendar resolves them, into the grid.
    void show_week();
    void open_schedule_settings();
    void open_swaps();
    void open_holidays();
    void refresh_timetable_list();
    void load_timetable();
    void edit_timetable();
    void new_timetable();
    void edit_schedule();
    void refresh_schedule_times();
    void track_period();
    // Waits, without blocking the window, until the file the path names is closed by the program
    // editing it, then runs `then`. `opened` says whether that program was started at all.
    void wait_until_unlocked(UnlockWait::PathFn path, std::function<void()> then, bool opened);

    // The week's timetable on A4 as "打印课表" and "课表导出PDF" print it.
    report::Document printDocument() const;
    void printTimetable();
    void exportTimetablePdf();
    ReportRunner* reportRunner() const { return m_report; }
    PeriodReminders* reminders() const { return m_reminders; }

    QString scheduleWorkbookPath() const;
    QString timetableFolder() const;
    QString timetablePath(const QString& name) const;

    // The "日程" menu: the windows of the school calendar. Other features of the page add their
    // entries here.
    QMenu* calendarMenu() const { return m_calendarMenu; }
    const calendar::Calendar& schoolCalendar() const { return m_calendar; }
    // Today as the calendar resolves it for the loaded timetable.
    const calendar::Day& today() const { return m_day; }
    // The season line and the week title beside the tabs ("" for a one-week timetable).
    QString seasonLine() const;
    QString weekLine() const;

    timetable::PeriodState periodState() const { return m_state; }
    const timetable::PeriodBounds& periodBounds() const { return m_bounds; }
    int todayColumn() const { return m_todayColumn; }
    // Tests shorten the one-second wait step.
    void setUnlockWaitOptions(const UnlockWait::Options& options) { m_waitOptions = options; }

signals:
    // A user-started timetable load or schedule refresh has reached the grid.
    void timetableLoaded();
    void scheduleTimesRefreshed();

private:
    QString configFile() const;
    calendar::Day reminderDay(const QDate& date) const;
    timetable::Season appliedSeason() const;
    void reportUnreadable(const QString& path, const workbook::ReadResult& result);
    void showLessons(const QString& path, const workbook::SheetsResult& result);
    void showScheduleTimes(timetable::Season season);
    // The note under the controls: what the page waits for, or how to make a first timetable.
    void showNote();
    void selectStartupTimetable();
    bool openForEditing(const QString& path);
    void paintCell(int row, int column, const timetable::CellStyle& style);
    timetable::CellStyle styleAt(int row, int column) const;
    // A new day since the last tick: season by date, this week, today's column.
    void startDay(const QDate& date);
    void showDayLine();

    AppContext& m_ctx;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_summer = nullptr;
    QPushButton* m_winter = nullptr;
    QPushButton* m_editTimes = nullptr;
    QComboBox* m_names = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_new = nullptr;
    QLabel* m_note = nullptr;
    QString m_waitingFor;  // the workbook's file name while a wait for its closing runs
    QPushButton* m_print = nullptr;
    ReportRunner* m_report = nullptr;
    PeriodReminders* m_reminders = nullptr;

    QWidget* m_corner = nullptr;
    QLabel* m_dayLine = nullptr;
    QToolButton* m_calendarButton = nullptr;
    QMenu* m_calendarMenu = nullptr;

    calendar::Calendar m_calendar;
    QList<timetable::LessonTexts> m_variants;  // the week sheets of the loaded timetable
    calendar::Day m_day;
    QDate m_shownDate;  // the date the grid and the day line were made for
    std::array<std::array<calendar::CellMark, timetable::kGridColumns>, timetable::kGridRows>
        m_marks{};
    timetable::LessonTexts m_lessons;  // this week's sheet, as printed
    timetable::ScheduleTexts m_schedule;
    timetable::PeriodBounds m_bounds{};
    int m_todayColumn = 2;
    timetable::PeriodState m_state;
    // What the grid shows now, so a tick touches only the cells whose look changes.
    std::optional<timetable::PeriodState> m_paintedState;
    std::array<std::array<std::optional<timetable::CellStyle>, timetable::kGridColumns>,
               timetable::kGridRows>
        m_painted;

    QFont m_font18, m_font22;
    UnlockWait::Options m_waitOptions;
};
