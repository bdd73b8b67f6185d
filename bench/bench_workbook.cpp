// Figures of the workbook layer: a roster-sized list exported, and that workbook read back;
// xlsx_nested_27mb_refuse_ms: a 27 MB worksheet of nothing but nested tags refused.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "../tests/workbook/PackageKit.h"
#include "workbook/Workbook.h"

namespace {

// Fills columns by index mod 5 as a number, a name, a phone number, an address and an identity
// text; with 15 columns the cycle runs three times, so column 7 (c = 6) holds a name.
workbook::ListExport rosterList(int rows, int columns) {
    workbook::ListExport list;
    list.title = QStringLiteral("导出花名册");
    for (int c = 0; c < columns; ++c) list.columns.append(QStringLiteral("字段%1").arg(c + 1));
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            switch (c % 5) {
                case 0:
                    row.append(QString::number(r + 1));
                    break;
                case 1:
                    row.append(QStringLiteral("学生%1").arg(r));
                    break;
                case 2:
                    // Row 42 gives 13800000042: r padded to eight digits with zeros.
                    row.append(QStringLiteral("138%1").arg(r, 8, 10, QLatin1Char('0')));
                    break;
                case 3:
                    row.append(QStringLiteral("某某省某某市某某路%1号").arg(r));
                    break;
                default:
                    row.append(QStringLiteral("110101200801%1").arg(r, 6, 10, QLatin1Char('0')));
            }
        }
        list.rows.append(row);
    }
    return list;
}

void xlsx_write_1000x15_ms(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    const workbook::ListExport list = rosterList(1000, 15);
    for (auto _ : state) {
        // Every iteration writes the same path again.
        if (!workbook::exportList(path, list)) state.SkipWithError("export failed");
    }
}
BENCHMARK(xlsx_write_1000x15_ms)->Unit(benchmark::kMillisecond)->UseRealTime();

void xlsx_read_1000x15_ms(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    // Written once, outside the loop, so only reading is timed.
    workbook::exportList(path, rosterList(1000, 15));
    for (auto _ : state) {
        const workbook::ReadResult r = workbook::readFirstSheet(path);
        // The 1000 data rows come back as a grid of 1002 rows.
        if (!r.ok() || r.grid.rowCount != 1002) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r.grid.rows.data());
    }
}
BENCHMARK(xlsx_read_1000x15_ms)->Unit(benchmark::kMillisecond)->UseRealTime();

void xlsx_nested_27mb_refuse_ms(benchmark::State& state) {
    // The fourth entry is taken as the worksheet; its empty sheetData becomes 9,000,000 unclosed
    // <x> tags, 27,000,000 bytes nested ever deeper.
    kit::Entries entries = kit::workbookEntries(QString());
    QByteArray& sheet = entries[3].second;
    sheet.replace("<sheetData></sheetData>", "<sheetData>" + QByteArray("<x>").repeated(9'000'000));
    const QByteArray bytes = kit::zip(entries);
    // The package is zipped once before the loop and the unzipped parts are dropped, so each
    // iteration times only the read.
    entries.clear();
    for (auto _ : state) {
        const workbook::ReadResult r = workbook::readXlsxData(bytes, QStringLiteral("嵌套.xlsx"));
        // A successful read is the failure here: the reader must refuse this input.
        if (r.ok()) state.SkipWithError("nested tags were read");
    }
}
BENCHMARK(xlsx_nested_27mb_refuse_ms)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
