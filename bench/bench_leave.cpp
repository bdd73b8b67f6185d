// ZEVRIN_BENCH_GUI
// leave_list_fill_10k_ms: the main window's leave list shown for a semester of 10,000 leave
// records (table read, rows built, list laid out and painted), on the offscreen platform.
// leave_list_fill_ratio_10k_1k: the same for 10,000 against 1,000 records; about 10 when the fill
// grows with the record count and no faster (processor time, median of nine).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "BenchSeams.h"
#include "Figures.h"
#include "classes/LeaveList.h"
#include "classes/LeaveListModel.h"
#include "classes/LeaveRules.h"
#include "classes/LeaveTable.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

namespace {

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 15), QTime(9, 0)); }
};

// A semester whose leave table holds `records` leaves, half of them returned, and the leave tab
// on screen.
struct LeaveFixture {
    QTemporaryDir dir;
    Workspace ws{dir.path() + QStringLiteral("/program")};
    SilentPrompter prompter;
    FixedClock clock;
    NoShell shell;
    WorkbookQueue workbooks;
    AppContext ctx{ws, prompter, clock, shell, workbooks};
    MainState state;
    std::unique_ptr<LeaveList> page;
    bool ok = false;

    explicit LeaveFixture(int records) {
        ws.setAreasFromWorkFolder(dir.path() + QStringLiteral("/work"));
        state.rosterSemester = QStringLiteral("2024上期");
        const QString table = ws.leaveTable(state.rosterSemester);
        leave::Entry e;
        e.reason = QStringLiteral("普通感冒");
        e.startDate = QDate(2024, 3, 4);
        e.startHour = QStringLiteral("8");
        e.startMinute = QStringLiteral("30");
        e.endDate = QDate(2024, 3, 6);
        e.endHour = QStringLiteral("17");
        e.endMinute = QStringLiteral("0");
        e.contacts.office = e.contacts.wechat = true;
        e.remarks = QStringLiteral("家长来接");
        for (int i = 0; i < records; ++i) e.students << QStringLiteral("学生%1").arg(i + 1);
        QList<Record> rows = leave::records(e, 0);
        for (int row = 0; row < records; row += 2)
            rows[row][leave::Returned] = QStringLiteral("2024年3月6日16时30分");
        ok = leave::ensureTable(table) && Table::open(table)->appendMany(rows);
        page = std::make_unique<LeaveList>(ctx, state);
        page->resize(728, 520);
        page->show();
        page->startUp();
        QCoreApplication::processEvents();
    }

    void show() {
        page->showList();
        QCoreApplication::processEvents();  // the view lays its rows out
        page->list()->viewport()->repaint();
    }
};

// Processor time of the program, so that other work on a shared machine does not bend the ratio.
double cpuMs() {
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

double medianFillMs(int records, int runs) {
    LeaveFixture f(records);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        f.show();
        ms.push_back(cpuMs() - start);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void leave_list_fill_10k_ms(benchmark::State& state) {
    LeaveFixture f(10000);
    if (!f.ok) {
        state.SkipWithError("fixture not written");
        return;
    }
    for (auto _ : state) f.show();
    if (f.page->model()->rowCount() != 10000) state.SkipWithError("list not filled");
}
BENCHMARK(leave_list_fill_10k_ms)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv, [] { reportGrowth("leave_list_fill_ratio_10k_1k", medianFillMs); });
}
