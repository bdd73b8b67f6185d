// ZEVRIN_BENCH_GUI
// The timetable by date:
//   timetable_day_resolve_us: the lessons and times of one date (season by date, a four-week
//   rotation, 500 swaps and 100 holidays on record), what the grid, the period reminders and the
//   duty rota ask for a date. Dates run over a whole year.
//   timetable_tick_us: one tick of the timetable page's one-second timer with that calendar and a
//   four-week timetable loaded, within one period, and period reminders set (every lesson, evening
//   study and the end of lessons): what the resident window costs every second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchSeams.h"
#include "Figures.h"
#include "base/ProfileFile.h"
#include "calendar/SchoolCalendar.h"
#include "frame/AppContext.h"
#include "platform/Clock.h"
#include "resident/PeriodReminders.h"
#include "resident/ReminderRules.h"
#include "resident/TimetablePage.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

namespace {

using namespace calendar;

// 500 swaps of every kind and 100 holidays (single days and week-long ranges) over two years.
void fillCalendar(Calendar& cal, const QDate& first) {
    cal.season.byDate = true;
    cal.rotation = {4, first};
    for (int i = 0; i < 500; ++i) {
        Swap s;
        s.id = i + 1;
        s.date = first.addDays(i * 730 / 500);
        s.kind = SwapKind(i % 4);
        s.weekday = 1 + i % 5;
        s.periodA = 1 + i % 17;
        s.periodB = 1 + (i + 5) % 17;
        s.text = QStringLiteral("班会%1").arg(i);
        cal.swaps << s;
    }
    for (int i = 0; i < 100; ++i) {
        const QDate from = first.addDays(3 + i * 7);
        cal.holidays << HolidayRange{from, from.addDays(i % 3 == 0 ? 6 : 0),
                                     QStringLiteral("假期%1").arg(i), i + 1};
    }
}

timetable::LessonTexts weekSheet(int week) {
    timetable::LessonTexts t;
    for (int k = 0; k < timetable::kPeriods; ++k)
        for (int d = 0; d < timetable::kWeekdays; ++d)
            t[k][d] = QStringLiteral("%1周课%2-%3").arg(week).arg(d).arg(k);
    return t;
}

timetable::ScheduleTexts schedule() {
    timetable::ScheduleTexts s;
    for (int k = 0; k < timetable::kPeriods; ++k) {
        const int start = 7 * 60 + k * 50, end = start + 40;
        const int ws = start + 30, we = end + 30;
        s[k] = {QString::number(start / 60), QString::number(start % 60), QString::number(end / 60),
                QString::number(end % 60),   QString::number(ws / 60),    QString::number(ws % 60),
                QString::number(we / 60),    QString::number(we % 60)};
    }
    return s;
}

void timetable_day_resolve_us(benchmark::State& state) {
    const QDate first(2024, 9, 2);
    Calendar cal;
    fillCalendar(cal, first);
    const QList<timetable::LessonTexts> variants{weekSheet(1), weekSheet(2), weekSheet(3),
                                                 weekSheet(4)};
    const timetable::ScheduleTexts times = schedule();
    int i = 0;
    for (auto _ : state) {
        const Day day =
            resolve(cal, variants, times, timetable::Season::Summer, first.addDays(i++ % 365));
        benchmark::DoNotOptimize(day.lessons[0].size());
    }
}
BENCHMARK(timetable_day_resolve_us)->Unit(benchmark::kMicrosecond);

struct Services {
    QTemporaryDir dir;
    Workspace ws{dir.path() + QStringLiteral("/program")};
    SilentPrompter prompter;
    SystemClock clock;
    NoShell shell;
    WorkbookQueue queue;
    AppContext ctx{ws, prompter, clock, shell, queue};
};

void timetable_tick_us(benchmark::State& state) {
    Services s;
    s.ws.setAreasFromWorkFolder(s.dir.path() + QStringLiteral("/work"));
    const QString folder = s.ws.settingsArea() + QStringLiteral("/课表设置");
    QDir().mkpath(folder + QStringLiteral("/课表"));
    QDir().mkpath(folder + QStringLiteral("/作息"));
    // A four-week timetable; the schedule of every period from midnight to midnight, so the tick
    // always finds one running.
    workbook::Grid lessons;
    lessons.rows.resize(18);
    for (int k = 1; k <= timetable::kPeriods; ++k) {
        lessons.rows[k] = QStringList{timetable::periodNames()[k - 1]};
        for (int d = 0; d < timetable::kWeekdays; ++d) lessons.rows[k] << QStringLiteral("语文");
    }
    lessons.rowCount = 18;
    lessons.columnCount = 8;
    QString error;
    if (!workbook::writeTimetableWeeks(folder + QStringLiteral("/课表/一班.xlsx"), lessons, 4,
                                       &error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    workbook::ListExport times;
    times.title = QStringLiteral("作息时间");
    times.columns = QStringList{QStringLiteral("节次")} << QStringList(9, QString());
    for (int k = 0; k < timetable::kPeriods; ++k) {
        const int h1 = k * 24 / timetable::kPeriods, h2 = (k + 1) * 24 / timetable::kPeriods;
        const QString end =
            k + 1 == timetable::kPeriods ? QStringLiteral("23") : QString::number(h2);
        const QString endMin =
            k + 1 == timetable::kPeriods ? QStringLiteral("59") : QStringLiteral("0");
        times.rows << QStringList{timetable::periodNames()[k],
                                  QString::number(h1),
                                  QStringLiteral("0"),
                                  end,
                                  endMin,
                                  QString(),
                                  QString::number(h1),
                                  QStringLiteral("0"),
                                  end,
                                  endMin};
    }
    if (!workbook::exportList(folder + QStringLiteral("/作息/作息时间.xlsx"), times, &error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    Calendar cal;
    fillCalendar(cal, QDate::currentDate().addDays(-365));
    for (const Swap& sw : cal.swaps) addSwap(s.ws.swapTable(), sw);
    for (const HolidayRange& h : cal.holidays)
        if (h.from != QDate::currentDate() && h.to != QDate::currentDate())
            addHoliday(s.ws.holidayTable(), h);
    writeSeasonRule(s.ws.configFile(), cal.season);
    writeRotation(s.ws.configFile(), cal.rotation);
    profile::write(s.ws.configFile(), QStringLiteral("课表"), QStringLiteral("启动课表"),
                   QStringLiteral("一班"));
    reminder::Settings reminders;
    reminders.enabled = true;
    reminders.evening = reminders.lessonEnd = true;
    reminders.sound = false;
    reminder::save(s.ws.configFile(), reminders);

    TimetablePage page(s.ctx);
    page.startUp();
    s.queue.waitForIdle();
    QCoreApplication::processEvents();
    if (page.schoolCalendar().swaps.size() != 500) {
        state.SkipWithError("swaps not stored");
        return;
    }
    page.tick();
    if (page.periodState().row == 0 && page.today().holiday.isEmpty()) {
        state.SkipWithError("no period marked");
        return;
    }
    // A holiday today (the calendar's dates lie around today) plans no reminder, rightly.
    if (page.today().holiday.isEmpty() && page.reminders()->todaysPlan().isEmpty()) {
        state.SkipWithError("no reminders planned");
        return;
    }
    for (auto _ : state) page.tick();
}
BENCHMARK(timetable_tick_us)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
