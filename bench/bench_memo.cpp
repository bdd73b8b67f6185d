// ZEVRIN_BENCH_GUI
// memo_tick_1k_us: one tick of the memo page's one-second timer with 1,000 memos in the table,
// none of them due: what the resident window costs every second while nothing happens.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <optional>

#include "frame/AppContext.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "resident/MemoPage.h"
#include "resident/MemoRules.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

namespace {

// Answers every box with Ok and every question with nothing, so no dialog waits for a user while
// the tick is timed.
class SilentPrompter final : public Prompter {
public:
    Answer message(const QString&, const QString&, Buttons, Icon) override { return Answer::Ok; }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString pickFolder(const QString&) override { return {}; }
};

// Reports each open and explore as done without opening anything, and returns empty folders.
class NoShell final : public Shell {
public:
    bool open(const QString&) override { return true; }
    bool explore(const QString&) override { return true; }
    QString desktopFolder() const override { return {}; }
    QString startupFolder() const override { return {}; }
    void setClipboardText(const QString&) override {}
};

// The whole fixture lives in this function; the loop times only tick, not the table writes or the
// page's start-up.
void memo_tick_1k_us(benchmark::State& state) {
    QTemporaryDir dir;
    Workspace ws(dir.path() + QStringLiteral("/program"));
    SilentPrompter prompter;
    SystemClock clock;
    NoShell shell;
    WorkbookQueue queue;
    AppContext ctx{ws, prompter, clock, shell, queue};

    // Creates the folder that the memo table's path lies in before the table is created there.
    QDir().mkpath(QFileInfo(ws.memoTable()).path());
    Table::create(ws.memoTable(), schemas::memo());
    // Memos of the coming days: listed, none due today.
    QList<Record> memos;
    // Dates come from the real clock, as SystemClock does for the page; 1 + i % 30 puts every memo
    // 1 to 30 days ahead (i = 29 gives 30 days), so none is due today, with hours 7 to 18 and
    // minutes 0 to 59.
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
    // Makes sure startUp listed all 1,000 memos, so the tick runs against a full list; a shortfall
    // skips the benchmark instead of timing a smaller list.
    if (page.findChild<QTreeWidget*>()->topLevelItemCount() != 1000) {
        state.SkipWithError("memos not listed");
        return;
    }
    // Called directly rather than through the page's timer, so each iteration is exactly one tick.
    for (auto _ : state) page.tick();
}
BENCHMARK(memo_tick_1k_us)->Unit(benchmark::kMicrosecond);

}  // namespace

// A QApplication because MemoPage is a widget; the platform is whatever QT_QPA_PLATFORM in the
// environment selects.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
