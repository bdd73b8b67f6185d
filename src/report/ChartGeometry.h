#pragma once

#include <QList>
#include <QRectF>

// Where the bars of a bar chart go, the same on screen and on paper: the painters only colour
// what these functions place.
namespace report::chart {

// The value scale beside the bars: from 0 to `top` in steps of `step` (1, 2 or 5 times a power of
// ten), so that the lines of the scale fall on round numbers.
struct Scale {
    double top = 1;
    double step = 1;
    int steps() const { return step > 0 ? int(top / step + 0.5) : 0; }
};
Scale niceScale(double largest);

// Bar i stands in the i-th of values.size() equal slots across `plot`, 60 % of the slot wide and
// centred in it, from the plot's bottom up to value / scale.top of its height. Values below zero
// (there are none in a count of days) give bars of no height.
QList<QRectF> barRects(const QList<double>& values, const QRectF& plot, const Scale& scale);

// A value as the chart writes it: whole numbers without a point, others with one decimal.
QString valueText(double value);

}  // namespace report::chart
