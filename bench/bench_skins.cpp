// skin_apply_ms: attaching a skin while both windows stand with every page built, as "选择皮肤"
// does, until the windows have been drawn in it. Two skins take turns, so every attach is a change.
// ZEVRIN_BENCH_GUI
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include "BenchSeams.h"
#include "Figures.h"
#include "ProgramCopy.h"
#include "app/MainWindow.h"
#include "appearance/BuiltinSkins.h"
#include "appearance/SkinEngine.h"
#include "frame/AppContext.h"
#include "platform/Clock.h"
#include "platform/QtShell.h"
#include "resident/ResidentWindow.h"
#include "workbook/WorkbookQueue.h"

static void skin_apply_ms(benchmark::State& state) {
    ProgramCopy program;
    if (!program.ok()) {
        state.SkipWithError("could not prepare a workspace");
        return;
    }
    Workspace workspace(program.programDir());
    // Silent: the vault page asks for its password when shown, and nobody answers here.
    SilentPrompter prompter;
    SystemClock clock;
    QtShell shell;
    WorkbookQueue workbooks;
    AppContext context{workspace, prompter, clock, shell, workbooks};
    MainWindow::Options options;
    options.useHotKey = false;
    options.trayAvailable = false;
    MainWindow window(context, options);
    if (!window.startUp()) {
        state.SkipWithError("the start-up sequence failed");
        return;
    }
    // Every page shown once, so each has been laid out and drawn as a user would have it.
    // Pages are made when first shown, so this also makes them all.
    for (int i = MainWindow::PageCount - 1; i >= 0; --i) {
        window.navigation()->setCurrentIndex(i);
        QApplication::processEvents();
    }
    if (ResidentWindow* resident = window.residentWindow()) {
        for (int i = ResidentWindow::PageCount - 1; i >= 0; --i) {
            resident->tabs()->setCurrentIndex(i);
            QApplication::processEvents();
        }
    }
    const QByteArray skins[2] = {builtinskins::data(QStringLiteral("皮肤_MAC")),
                                 builtinskins::data(QStringLiteral("皮肤_中国风"))};
    int turn = 0;
    for (auto _ : state) {
        skinengine::attach(skins[turn++ % 2]);
        window.repaint();
        if (ResidentWindow* resident = window.residentWindow()) resident->repaint();
        QApplication::processEvents();
    }
    skinengine::detach();
    window.exitProgram();
}
BENCHMARK(skin_apply_ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
