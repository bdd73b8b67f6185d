// rota_for_date_us: the duty group of a date two years after the rota's start, counted over the
// school calendar's days with lessons (60 holiday ranges, make-up weekend days), as the resident
// window and the class page ask it.
// picker_pick_us: one draw of the random picker from a roster of 1,000 in the middle of a round,
// with the students on leave right now given again before it, as the window does.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include "Figures.h"
#include "calendar/DutyRota.h"
#include "classes/PickerRules.h"

namespace {

const QDate kStart(2024, 9, 2);

// 60 holiday ranges over the two years and the make-up weekend days of the longer ones.
struct Holidays {
    QList<std::pair<QDate, QDate>> ranges;
    QList<QDate> makeUp;
    Holidays() {
        for (int i = 0; i < 60; ++i) {
            const QDate from = kStart.addDays(5 + i * 12);
            ranges.append({from, from.addDays(i % 3)});
            if (i % 3 == 2) makeUp.append(from.addDays(-(from.dayOfWeek() % 7)));
        }
    }
    bool operator()(const QDate& d) const {
        for (const auto& [from, to] : ranges)
            if (d >= from && d <= to) return false;
        if (makeUp.contains(d)) return true;
        return d.dayOfWeek() <= 5;
    }
};

void rota_for_date_us(benchmark::State& state) {
    duty::Rota rota{kStart, {}};
    for (int g = 0; g < 8; ++g)
        rota.groups.append({QStringLiteral("学生%1").arg(g * 2), QStringLiteral("学生%1").arg(g)});
    const Holidays holidays;
    const duty::IsSchoolDay isSchoolDay = [&holidays](const QDate& d) { return holidays(d); };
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
