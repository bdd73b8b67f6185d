#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>

#include "report/Document.h"

class QPainter;

// The bar charts of the statistics views and of the printed summaries: one drawing routine, in
// the skin's colours on screen and in print-friendly greys on paper.
namespace report::chart {

struct Style {
    QColor bar;
    QColor text;
    QColor axis;
    QColor rule;  // the scale's lines across the plot
    QFont font;   // labels and values; the title is drawn bold, a little larger
};
// Greys that print on any printer and stay apart from each other when copied.
Style paperStyle(const QFont& font);

// Draws `chart` into `area`: the title on top, the scale on the left, the bars, their values
// above them and their labels below (thinned out when they would run into each other).
void paint(QPainter& painter, const BarChart& chart, const QRectF& area, const Style& style);
// The plot inside `area` where the bars stand (also what the tests measure bars against).
QRectF plotArea(const BarChart& chart, const QRectF& area, const QFont& font);

}  // namespace report::chart

// A chart on screen: a statistics view of the leave register or the overtime log. Its colours
// follow the skin through the widget's palette.
class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);
    void setChart(report::BarChart chart);
    const report::BarChart& chart() const { return m_chart; }
    QSize sizeHint() const override { return {520, 220}; }
    QSize minimumSizeHint() const override { return {240, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    report::BarChart m_chart;
};
