#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <atomic>
#include <functional>
#include <memory>
#include <variant>

#include "report/Document.h"

class QPainter;

// A document broken into A4 pages: every table row, chart and line of text placed on its page, in
// points. Laying out measures text only, so it runs on a worker thread; painting a page is then
// quick, on any paint device (printer, preview, PDF writer), scaled to the paper it gets.
namespace report {

// Steps done out of the total; called from the thread that lays out.
using Progress = std::function<void(int done, int total)>;

class LaidOut {
public:
    // A4 in points, turned for the document.
    QSizeF pageSize() const { return m_page; }
    Orientation orientation() const { return m_orientation; }
    int pageCount() const { return int(m_pages.size()); }
    const Document& document() const { return m_doc; }

    // Paints page `page` (0-based) into `target` (device units), A4 scaled to fit and centred.
    void paint(QPainter& painter, int page, const QRectF& target) const;

    // What the tests read back: the table rows (index into the table's rows) that page `page`
    // holds, of the `table`-th table of the document, and whether its header is repeated there.
    QList<int> rowsOnPage(int page, int table) const;
    bool headerOnPage(int page, int table) const;

    struct TextItem {
        QRectF rect;
        QString text;
        int style = 0;
        int align = 0;
    };
    struct RowsItem {
        int table = 0;  // index among the document's tables
        double top = 0;
        int first = 0, end = 0;  // rows [first, end)
    };
    struct ChartItem {
        int block = 0;
        QRectF rect;
    };
    struct SignatureItem {
        int block = 0;
        QRectF rect;
    };
    using Item = std::variant<TextItem, RowsItem, ChartItem, SignatureItem>;
    struct TableGeometry {
        int block = 0;
        double left = 0;
        QList<double> columns;  // widths
        double headerHeight = 0;
        QList<double> rowHeights;
    };

private:
    friend std::shared_ptr<const LaidOut> layOut(Document, const Progress&,
                                                 const std::atomic_bool*);
    void paintTable(QPainter& p, const RowsItem& item) const;
    void paintFrame(QPainter& p, int page) const;

    Document m_doc;
    Orientation m_orientation = Orientation::Portrait;
    QSizeF m_page;
    QList<QList<Item>> m_pages;
    QList<TableGeometry> m_tables;
};

// Lays the document out; null when `cancel` was set meanwhile.
std::shared_ptr<const LaidOut> layOut(Document document, const Progress& progress = {},
                                      const std::atomic_bool* cancel = nullptr);

// The fonts of printed documents: a Chinese face the system has, at `size` points.
QFont documentFont(double size, bool bold = false);

}  // namespace report
