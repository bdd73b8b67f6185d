// roster_import_1000_ms: a filled roster template of 1,000 students imported into a semester that
// already holds a roster: the workbook read, its header and rows checked, the table replaced.
// roster_import_far_cell_ms: a template with its titles and one cell in the sheet's last row
// (1,048,576) read and checked: the import reads only the rows a roster can have.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "../tests/classes/SheetWriter.h"
#include "Figures.h"
#include "classes/RosterImport.h"
#include "classes/RosterTable.h"

namespace {

void roster_import_1000_ms(benchmark::State& state) {
    QTemporaryDir dir;
    const QString workbookPath = dir.filePath(QStringLiteral("花名册.xlsx"));
    const QString table = dir.filePath(QStringLiteral("class/2024上期/2024上期花名册.edb"));
    if (!sheets::write(workbookPath, sheets::roster(1000)) ||
        !roster::replaceRoster(table, roster::checkSheet({}).records)) {
        state.SkipWithError("fixture not written");
        return;
    }
    for (auto _ : state) {
        const roster::ImportSheet sheet = roster::readImport(workbookPath);
        if (!sheet.readOk() || !sheet.headerOk || sheet.records.size() != 1000) {
            state.SkipWithError("workbook not imported");
            return;
        }
        if (!roster::replaceRoster(table, sheet.records)) {
            state.SkipWithError("table not replaced");
            return;
        }
    }
    if (roster::load(table).value_or(QList<Record>{}).size() != 1000)
        state.SkipWithError("table not as imported");
}
BENCHMARK(roster_import_1000_ms)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void roster_import_far_cell_ms(benchmark::State& state) {
    QTemporaryDir dir;
    const QString workbookPath = dir.filePath(QStringLiteral("远.xlsx"));
    if (!sheets::write(workbookPath, {roster::titles()}, {{1048576, QStringLiteral("远")}})) {
        state.SkipWithError("fixture not written");
        return;
    }
    for (auto _ : state) {
        const roster::ImportSheet sheet = roster::readImport(workbookPath);
        if (!sheet.readOk() || !sheet.headerOk || sheet.refusal != roster::kNoStudents) {
            state.SkipWithError("workbook not checked as expected");
            return;
        }
    }
}
BENCHMARK(roster_import_far_cell_ms)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QCoreApplication>(argc, argv);
}
