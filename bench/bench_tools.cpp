// ZEVRIN_BENCH_GUI
// Refresh of a tool tab (sync of the folder with the item table, then the list filled and
// painted) for a tab folder of 1,000 and 10,000 files, on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "BenchSeams.h"
#include "Figures.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "mytools/ToolsPage.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

namespace {

// A program folder and a work folder whose tab "常用" holds `files` files, with the page started
// (so the item table already knows them, as on every refresh but the first).
struct ToolsFixture {
    QTemporaryDir dir;
    Workspace ws{dir.path() + QStringLiteral("/program")};
    SilentPrompter prompter;
    SystemClock clock;
    NoShell shell;
    WorkbookQueue workbooks;
    AppContext ctx{ws, prompter, clock, shell, workbooks};
    MainState state;
    std::unique_ptr<ToolsPage> page;
    QListView* list = nullptr;

    explicit ToolsFixture(int files) {
        QDir().mkpath(ws.programDir());
        ws.setAreasFromWorkFolder(dir.path() + QStringLiteral("/work"));
        const QString tab = ws.toolsArea() + QStringLiteral("/常用");
        QDir().mkpath(tab);
        static const char* kinds[] = {".docx", ".xlsx", ".pdf", ".txt", ".pptx", ".png", ".zip"};
        for (int i = 0; i < files; ++i) {
            QFile f(tab + QStringLiteral("/资料%1%2")
                              .arg(i, 5, 10, QChar(u'0'))
                              .arg(QLatin1String(kinds[i % 7])));
            f.open(QIODevice::WriteOnly);
        }
        page = std::make_unique<ToolsPage>(ctx, state);
        page->resize(728, 520);
        page->show();
        page->startUp();
        list = page->findChild<QListView*>(QStringLiteral("我的工具_超级列表框"));
        QCoreApplication::processEvents();
    }

    void refresh() {
        page->refreshList();
        QCoreApplication::processEvents();  // the view lays its items out
        list->viewport()->repaint();        // and paints what is visible, icons included
    }
};

double medianRefreshMs(int files, int runs) {
    ToolsFixture f(files);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f.refresh();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void tools_refresh_10k_ms(benchmark::State& state) {
    ToolsFixture f(10000);
    for (auto _ : state) f.refresh();
}
BENCHMARK(tools_refresh_10k_ms)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv, [] { reportGrowth("tools_refresh_ratio_10k_1k", medianRefreshMs); });
}
