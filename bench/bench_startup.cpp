// startup_ms: a whole process on an existing workspace, from its start until its main window is
// shown and it has ended again through the start-up hook.
// startup_vs_bare_qt, peak_rss_vs_bare_qt: the same start, with a loaded timetable and a skin,
// against a bare Qt program showing one empty window of the main window's size; the two are
// started in turn, and the figure is the ratio of their medians (wall time; peak resident memory).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <vector>

#include "Figures.h"
#include "ProgramCopy.h"
#include "base/ProfileFile.h"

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

namespace {

struct Run {
    double ms = 0;
    double peakRssMb = 0;
    bool ok = false;
};

// One process from start to exit, measured by run_measured.
Run runOnce(const QString& executable, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/run_measured"),
                  {executable});
    Run run;
    if (!process.waitForFinished(60000)) return run;
    const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != 2) return run;
    run.ms = out[0].toDouble();
    run.peakRssMb = out[1].toDouble() / 1024.0;  // kilobytes on Linux
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int compareWithBareQt() {
    ProgramCopy program;
    if (!program.ok()) return 1;
    // A skin chosen before: its table is seeded by the warm-up start below.
    profile::write(program.programDir() + QStringLiteral("/初始化.ini"), QStringLiteral("皮肤"),
                   QStringLiteral("选择的皮肤"), QStringLiteral("皮肤_中国风"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), program.runtimeDir());
    env.insert(QStringLiteral("TMPDIR"), program.runtimeDir());
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("ZEVRIN_QUIT_AFTER_STARTUP"), QStringLiteral("1"));
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_qt_window");

    if (!runOnce(program.executable(), programEnv).ok || !runOnce(bare, env).ok) return 1;
    std::vector<double> programMs, bareMs, programMb, bareMb;
    for (int i = 0; i < 11; ++i) {
        const Run p = runOnce(program.executable(), programEnv);
        const Run b = runOnce(bare, env);
        if (!p.ok || !b.ok) return 1;
        programMs.push_back(p.ms), programMb.push_back(p.peakRssMb);
        bareMs.push_back(b.ms), bareMb.push_back(b.peakRssMb);
    }
    reportFigure("startup_program_ms", median(programMs), "ms");
    reportFigure("startup_bare_qt_ms", median(bareMs), "ms");
    reportFigure("startup_vs_bare_qt", median(programMs) / median(bareMs), "x");
    reportFigure("peak_rss_program_mb", median(programMb), "MB");
    reportFigure("peak_rss_bare_qt_mb", median(bareMb), "MB");
    reportFigure("peak_rss_vs_bare_qt", median(programMb) / median(bareMb), "x");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return compareWithBareQt();
}
