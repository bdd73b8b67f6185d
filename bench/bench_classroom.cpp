// rota_for_date_us: the duty group of a date two years after the rota's start, counted over the
// school calendar's days with lessons (60 holiday ranges, make-up weekend days) indexed once, as
// the resident window and the class page ask it.
// picker_pick_us: one draw of the random picker from a roster of 1,000 in the middle of a round,
// with the students on leave right now given again before it, as the window does.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include "Figures.h"
#include "calendar/DutyRota.h"
#include "calendar/SchoolCalendar.h"
#include "classes/PickerRules.h"

namespace {

const QDate kStart(2024, 9, 2);

// The school calendar of two years: 60 holiday ranges, and a make-up weekend day (调休) before
// each of the longer ones, as Calendar::load gives them.
calendar::Calendar twoYears() {
    calendar::Calendar cal;
    for (int i = 0; i < 60; ++i) {
        const QDate from = kStart.addDays(5 + i * 12);
        cal.holidays.append({from, from.addDays(i % 3), QStringLiteral("假期%1").arg(i), i + 1});
        if (i % 3 == 2) {
            calendar::Swap s;
            s.id = i + 1;
            s.date = from.addDays(-(from.dayOfWeek() % 7));  // the Sunday before
            s.kind = calendar::SwapKind::TakeWeekday;
            s.weekday = 1;
            cal.swaps.append(s);
        }
    }
    return cal;
}

void rota_for_date_us(benchmark::State& state) {
    duty::Rota rota{kStart, {}};
    for (int g = 0; g < 8; ++g)
        rota.groups.append({QStringLiteral("学生%1").arg(g * 2), QStringLiteral("学生%1").arg(g)});
    // As the program asks it: the calendar loaded and indexed once, the date asked many times.
    const duty::IsSchoolDay isSchoolDay = duty::schoolDaysOf(twoYears());
    const QDate date = kStart.addYears(2);
    for (auto _ : state) benchmark::DoNotOptimize(duty::groupOn(rota, date, isSchoolDay));
}
BENCHMARK(rota_for_date_us)->Unit(benchmark::kMicrosecond);

void picker_pick_us(benchmark::State& state) {
    QStringList roster;
    for (int i = 0; i < 1000; ++i) roster << QStringLiteral("学生%1").arg(i);
    QStringList away;
    for (int i = 0; i < 20; ++i) away << roster[i * 50];
    picker::Picker picker;
    picker.setRoster(roster);
    QList<picker::Pick> history;
    const QDateTime at(kStart, QTime(9, 0));
    for (int i = 0; i < 500; ++i) history.append({at, roster[i], 1});
    picker.setHistory(history);
    QRandomGenerator rng(2024);
    for (auto _ : state) {
        picker.setAway(away);
        benchmark::DoNotOptimize(picker.pick(rng, at));
    }
}
BENCHMARK(picker_pick_us)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QCoreApplication>(argc, argv);
}
