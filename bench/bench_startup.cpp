// startup_ms: a whole process on an existing workspace, from its start until its main window is
// shown and it has ended again through the start-up hook.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include "ProgramCopy.h"

static void startup_ms(benchmark::State& state) {
    ProgramCopy program;
    if (!program.ok()) {
        state.SkipWithError("could not prepare a copy of the program");
        return;
    }
    // The first start after set-up writes the templates and semester folders: not an ordinary
    // start.
    {
        QProcess warmUp;
        program.start(warmUp, true);
        warmUp.waitForFinished(60000);
    }
    for (auto _ : state) {
        QProcess process;
        program.start(process, true);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
    }
}
BENCHMARK(startup_ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
