/*
 * Draws a BarChart into a rectangle in a given Style. plotArea reserves margins for the title, the
 * scale labels and the bar labels, and paint draws into what is left. paint uses the same
 * niceScale and barRects as plotArea, so bars drawn and bars measured against plotArea match.
 * ChartView draws on screen in palette colours; paperStyle gives the print greys. paint restores
 * the painter state on each of its three returns.
 */
#include "report/ChartPainter.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "report/ChartGeometry.h"

namespace report::chart {
namespace {
QFont titleFont(QFont font) {
    font.setBold(true);
    // pixelSize() is -1 for fonts sized in points: pixel fonts grow by six fifths (15 px becomes
    // 18), point fonts by 1.5 points.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 6 / 5);
    else
        font.setPointSizeF(font.pointSizeF() + 1.5);
    return font;
}

double largest(const QList<double>& values) {
    // Starting at 0 means an empty or all-negative list gives 0, which niceScale turns into the
    // scale 0 to 1.
    double top = 0;
    for (double v : values) top = std::max(top, v);
    return top;
}
}  // namespace

Style paperStyle(const QFont& font) {
    // In Style order: mid-grey bars, black text and axis, light grey scale lines.
    return {QColor(150, 150, 150), Qt::black, Qt::black, QColor(215, 215, 215), font};
}

QRectF plotArea(const BarChart& chart, const QRectF& area, const QFont& font) {
    const QFontMetricsF fm(font);
    const QFontMetricsF title(titleFont(font));
    const Scale scale = niceScale(largest(chart.values));
    // Wide enough for the top scale label with its unit, the longest label, plus one average
    // character as a gap.
    const double scaleWidth =
        fm.horizontalAdvance(valueText(scale.top) + chart.unit) + fm.averageCharWidth();
    // Title band of 1.4 lines, then one line so the top scale label has room above the plot; 1.5
    // lines below for the bar labels.
    const double top = (chart.title.isEmpty() ? 0 : title.height() * 1.4) + fm.height();
    const double bottom = fm.height() * 1.5;
    return QRectF(area.left() + scaleWidth, area.top() + top, area.width() - scaleWidth - 4,
                  area.height() - top - bottom);
}

void paint(QPainter& painter, const BarChart& chart, const QRectF& area, const Style& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetricsF fm(style.font);
    if (!chart.title.isEmpty()) {
        painter.setFont(titleFont(style.font));
        painter.setPen(style.text);
        painter.drawText(QRectF(area.left(), area.top(), area.width(),
                                QFontMetricsF(painter.font()).height() * 1.4),
                         Qt::AlignLeft | Qt::AlignVCenter, chart.title);
    }
    painter.setFont(style.font);
    const QRectF plot = plotArea(chart, area, style.font);
    // A plot squeezed to nothing leaves only the title drawn.
    if (plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }
    const Scale scale = niceScale(largest(chart.values));

    // The scale: a line per step across the plot, its value at the left.
    for (int i = 0; i <= scale.steps(); ++i) {
        const double value = scale.step * i;
        const double y = plot.bottom() - plot.height() * value / scale.top;
        // Width 0 is a cosmetic pen: one device pixel thick at any scale.
        painter.setPen(QPen(i == 0 ? style.axis : style.rule, 0));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(style.text);
        // The label sits in the band from the area's left edge to 3 px before the plot, centred on
        // the line.
        painter.drawText(
            QRectF(area.left(), y - fm.height() / 2, plot.left() - area.left() - 3, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter,
            valueText(value) + (i == scale.steps() ? chart.unit : QString()));
    }
    painter.setPen(QPen(style.axis, 0));
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    // An empty chart still shows the 0 to 1 scale and the axis, with a centred no-data text.
    if (chart.values.isEmpty()) {
        painter.setPen(style.text);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("没有数据"));
        painter.restore();
        return;
    }
    const QList<QRectF> bars = barRects(chart.values, plot, scale);
    const double slot = plot.width() / bars.size();
    // Labels wider than their slot are written every n-th bar only.
    double widest = 0;
    for (const QString& label : chart.labels)
        widest = std::max(widest, fm.horizontalAdvance(label));
    // With the widest label 50 plus a 6 px average character against a 20 px slot, every is
    // ceil(2.8) = 3: only every third bar gets a label, in a box three slots wide centred on it.
    const int every = std::max(1, int(std::ceil((widest + fm.averageCharWidth()) / slot)));
    // Values go above bars only when a four-character sample fits in one slot; bars of zero or
    // less never get one.
    const bool valuesFit = fm.horizontalAdvance(QStringLiteral("00.0")) <= slot;
    for (int i = 0; i < bars.size(); ++i) {
        painter.fillRect(bars.at(i), style.bar);
        painter.setPen(style.text);
        const double v = chart.values.at(i);
        if (v > 0 && valuesFit)
            painter.drawText(
                QRectF(plot.left() + slot * i, bars.at(i).top() - fm.height(), slot, fm.height()),
                Qt::AlignHCenter | Qt::AlignBottom, valueText(v));
        // labels.value(i) gives an empty string when there are fewer labels than values.
        if (i % every == 0)
            painter.drawText(QRectF(plot.left() + slot * (i + 0.5) - slot * every / 2.0,
                                    plot.bottom() + 2, slot * every, fm.height()),
                             Qt::AlignHCenter | Qt::AlignTop, chart.labels.value(i));
    }
    painter.restore();
}

}  // namespace report::chart

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartView::setChart(report::BarChart chart) {
    m_chart = std::move(chart);
    update();
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    // The skin's style sheet puts its window, text and accent colours into the palette.
    painter.fillRect(rect(), p.color(QPalette::Window));
    // Alpha 50 of 255 makes the scale lines a faint version of the text colour on any skin.
    QColor rule = p.color(QPalette::WindowText);
    rule.setAlpha(50);
    const report::chart::Style style{p.color(QPalette::Highlight), p.color(QPalette::WindowText),
                                     p.color(QPalette::WindowText), rule, font()};
    // Margins of 8 px left and right, 6 px at the top, 4 px at the bottom.
    report::chart::paint(painter, m_chart, QRectF(rect()).adjusted(8, 6, -8, -4), style);
}
