/*
 * Places bar-chart pieces in plain numbers: niceScale turns the largest value into a rounded scale
 * top and step, barRects puts one bar per value in equal slots measured against that scale, and
 * valueText writes the numbers shown beside lines and above bars. Callers get the scale first and
 * pass it on, so bars and scale lines agree.
 */
#include "report/ChartGeometry.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace report::chart {

Scale niceScale(double largest) {
    // The negated test also catches NaN, so zero, negative and NaN inputs all get the scale 0 to
    // 1.
    if (!(largest > 0)) return {1, 1};
    // About four lines of scale.
    const double raw = largest / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    // For 37: raw 9.25, magnitude 1, normal 9.25, so the step is 10.
    const double step = (normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 5 ? 5 : 10) * magnitude;
    // A count of whole days or periods never gets a scale step below one.
    const double wholeStep = largest >= 1 ? std::max(step, 1.0) : step;
    // For 2 the step 0.5 is raised to 1, giving top 2. The 1e-9 stops rounding noise adding a
    // step: 0.3 / 0.1 is slightly below 3, so ceil stays 3.
    return {std::ceil(largest / wholeStep - 1e-9) * wholeStep, wholeStep};
}

QList<QRectF> barRects(const QList<double>& values, const QRectF& plot, const Scale& scale) {
    QList<QRectF> bars;
    if (values.isEmpty() || scale.top <= 0) return bars;
    const double slot = plot.width() / values.size();
    const double width = slot * 0.6;
    bars.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        // The clamp gives negative values no height and values above the top full height.
        const double share = std::clamp(values.at(i) / scale.top, 0.0, 1.0);
        const double height = plot.height() * share;
        bars << QRectF(plot.left() + slot * i + (slot - width) / 2, plot.bottom() - height, width,
                       height);
    }
    return bars;
}

QString valueText(double value) {
    const double rounded = std::round(value * 10) / 10;
    // 2.96 rounds to 3.0 and prints as "3"; 2.94 prints as "2.9".
    if (rounded == std::floor(rounded)) return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 1);
}

}  // namespace report::chart
