#pragma once

// Figures that are not a plain benchmark time (ratios, whole-process measurements) are printed as
// "figure <name> <value> <unit>" lines; bench/run.sh passes them through.
#include <cstdio>

inline void reportFigure(const char* name, double value, const char* unit) {
    std::printf("figure %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}
