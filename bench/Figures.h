#pragma once

// Figures that are not a plain benchmark time (ratios, whole-process measurements) are printed as
// "figure <name> <value> <unit>" lines; bench/run.sh passes them through.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <functional>

inline void reportFigure(const char* name, double value, const char* unit) {
    std::printf("figure %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// How a time grows with the data: the median of 9 runs at 10,000 rows against that at 1,000.
inline void reportGrowth(const char* name, const std::function<double(int rows, int runs)>& medianMs) {
    const double small = medianMs(1000, 9);
    const double large = medianMs(10000, 9);
    reportFigure(name, small > 0 ? large / small : 0, "x");
}

// main() of a benchmark program: its registered benchmarks inside an application of type App (a
// widget one on the offscreen platform unless another is set), then `figures` for what is not a
// plain time.
template <class App>
int runBenchmarks(int argc, char** argv, const std::function<void()>& figures = {}) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (figures) figures();
    return 0;
}
