// ZEVRIN_BENCH_GUI
// Resident window pages:
//   memo_tick_1k_us: one tick of the memo page's one-second timer with 1,000 memos in the table,
//   none of them due: what the resident window costs every second while nothing happens.
//   overtime_list_fill_10k_ms: the overtime list's full view of 10,000 entries, read from the
//   table, filled, laid out and painted.
//   memo_list_fill_10k_ms: the memo list refilled with 10,000 memos of the coming days, read from
//   the table, filled, laid out and painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <optional>

#include "BenchSeams.h"
#include "Figures.h"
#include "frame/AppContext.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "resident/MemoPage.h"
#include "resident/MemoRules.h"
#include "resident/OvertimePage.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

namespace {

struct Services {
    QTemporaryDir dir;
    Workspace ws{dir.path() + QStringLiteral("/program")};
    SilentPrompter prompter;
    SystemClock clock;
    NoShell shell;
    WorkbookQueue queue;
    AppContext ctx{ws, prompter, clock, shell, queue};
};

void memo_tick_1k_us(benchmark::State& state) {
    Services s;
    Workspace& ws = s.ws;
    AppContext& ctx = s.ctx;

    QDir().mkpath(QFileInfo(ws.memoTable()).path());
    Table::create(ws.memoTable(), schemas::memo());
    // Memos of the coming days: listed, none due today.
    QList<Record> memos;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 1000; ++i)
        memos << memo::make(QStringLiteral("班主任会%1").arg(i), today.addDays(1 + i % 30),
                            QString::number(7 + i % 12), QString::number(i % 60),
                            QStringLiteral("带上本周的考勤表和成绩单"));
    if (!Table::open(ws.memoTable())->appendMany(memos)) {
        state.SkipWithError("memos not stored");
        return;
    }
    MemoPage page(ctx);
    page.startUp();
    if (page.findChild<QTreeView*>()->model()->rowCount() != 1000) {
        state.SkipWithError("memos not listed");
        return;
    }
    for (auto _ : state) page.tick();
}
BENCHMARK(memo_tick_1k_us)->Unit(benchmark::kMicrosecond);

void overtime_list_fill_10k_ms(benchmark::State& state) {
    Services s;
    const QString table = s.ws.overtimeTable();
    QDir().mkpath(QFileInfo(table).path());
    Table::create(table, schemas::overtime());
    QList<Record> entries;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < 10000; ++i) {
        std::array<bool, overtime::kPeriodCount> ticked{};
        ticked[i % 8] = ticked[8 + i % 4] = true;
        entries << overtime::make(first.addDays(i % 730), overtime::kindEntries().at(i % 2), ticked,
                                  QStringLiteral("全体学生"),
                                  QStringLiteral("第%1周").arg(i % 20 + 1));
    }
    if (!Table::open(table)->appendMany(entries)) {
        state.SkipWithError("entries not stored");
        return;
    }
    OvertimePage page(s.ctx);
    page.resize(592, 480);
    page.show();
    page.startUp();
    auto* list = page.list();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        page.refresh_overtime_list();
        QCoreApplication::processEvents();  // the view lays its rows out
        list->viewport()->repaint();        // and paints what is visible
    }
    if (list->model()->rowCount() != 10000) state.SkipWithError("entries not listed");
}
BENCHMARK(overtime_list_fill_10k_ms)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void memo_list_fill_10k_ms(benchmark::State& state) {
    Services s;
    const QString table = s.ws.memoTable();
    QDir().mkpath(QFileInfo(table).path());
    Table::create(table, schemas::memo());
    QList<Record> memos;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 10000; ++i)
        memos << memo::make(QStringLiteral("班主任会%1").arg(i), today.addDays(1 + i % 365),
                            QString::number(7 + i % 12), QString::number(i % 60),
                            QStringLiteral("带上本周的考勤表和成绩单，第%1周").arg(i % 20 + 1));
    if (!Table::open(table)->appendMany(memos)) {
        state.SkipWithError("memos not stored");
        return;
    }
    MemoPage page(s.ctx);
    page.resize(592, 480);
    page.show();
    page.startUp();
    auto* list = page.findChild<QTreeView*>();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        page.refresh_memo_list();
        QCoreApplication::processEvents();  // the view lays its rows out
        list->viewport()->repaint();        // and paints what is visible
    }
    if (list->model()->rowCount() != 10000) state.SkipWithError("memos not listed");
}
BENCHMARK(memo_list_fill_10k_ms)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
