/*
 * Turns a Document into placed pages and paints them again. layOut first measures every table's
 * column widths, which can turn the paper sideways. It then walks the blocks from top to bottom
 * with a running y, starts a new page whenever the next piece does not fit, and records per page
 * text, table-row, chart and signature items, plus each table's column widths and row heights.
 * LaidOut::paint replays one page: it scales the page (in tenths of a point) to the target, draws
 * the title frame and footer, then the items. Cancellation is checked once per table row, and
 * layOut then returns null.
 */
#include "report/Layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "report/ChartPainter.h"

namespace report {
namespace {

// Layout units: a tenth of a point. Fonts take whole pixel sizes, and a tenth of a point is fine
// enough for a 7.5-point list.
constexpr double kUnit = 10;
constexpr double kA4Width = 595.276 * kUnit;
constexpr double kA4Height = 841.89 * kUnit;
constexpr double kMargin = 36 * kUnit;
constexpr double kGap = 9 * kUnit;
constexpr double kPadX = 3 * kUnit;
constexpr double kPadY = 2.2 * kUnit;
constexpr double kBodyPoints = 9;
constexpr double kListPoints = 8;  // table text: a roster of fifteen columns on one A4 width
// Lets a line break between any two characters, so text without spaces still wraps to its cell or
// page width.
constexpr int kTextFlags = Qt::TextWrapAnywhere;
// Progress is reported every 64 steps and once more at the last step.
constexpr int kProgressStep = 64;

// TextItem::style stores one of these as an int, and styleFont turns it back into a font at paint
// time.
enum Style { Title, Subtitle, HeadingStyle, Body, Footer };

// The default branch covers Body as well as any other value.
QFont styleFont(int style) {
    switch (style) {
        case Title:
            return documentFont(15, true);
        case Subtitle:
            return documentFont(9);
        case HeadingStyle:
            return documentFont(11, true);
        case Footer:
            return documentFont(8);
        default:
            return documentFont(kBodyPoints);
    }
}

// The table's scale multiplies the 8-point list size. For example, a scale of 1.5 gives 12 points,
// which is pixel size 120.
QFont tableFont(const Table& t, bool bold = false) {
    return documentFont(kListPoints * t.scale, bold);
}

const QColor kHeaderFill(232, 232, 232);
const QColor kLine(80, 80, 80);

// One per table, in the order the tables appear among the document's blocks.
struct Measured {
    QList<double> natural;        // widest single-line cell of each column, padding included
    QList<double> minimum;        // two characters and padding, or the natural width when narrower
    QList<QList<float>> advance;  // [row][column] single-line text width
    QList<float> headerAdvance;
};

// How wide each column wants to be. A column may be narrower than its widest text (it wraps),
// never narrower than two characters.
Measured measureWidths(const Table& t, const std::function<void()>& step,
                       const std::atomic_bool* cancel) {
    // Headers are measured in the bold font because the header row is drawn bold. A row shorter
    // than the headers reads its missing cells as empty through value(c). On cancel this returns
    // the widths measured so far, and layOut discards them right after its loop.
    Measured m;
    const QFontMetricsF fm(tableFont(t));
    const QFontMetricsF bold(tableFont(t, true));
    const int columns = int(t.headers.size());
    m.natural.fill(0, columns);
    m.headerAdvance.resize(columns);
    for (int c = 0; c < columns; ++c) {
        m.headerAdvance[c] = float(bold.horizontalAdvance(t.headers.at(c)));
        m.natural[c] = m.headerAdvance[c] + 2 * kPadX;
    }
    m.advance.resize(t.rows.size());
    for (int r = 0; r < t.rows.size(); ++r) {
        if (cancel && cancel->load()) return m;
        const QStringList& row = t.rows.at(r);
        QList<float>& widths = m.advance[r];
        widths.resize(columns);
        for (int c = 0; c < columns; ++c) {
            const QString& text = row.value(c);
            widths[c] = text.isEmpty() ? 0.f : float(fm.horizontalAdvance(text));
            m.natural[c] = std::max(m.natural[c], widths[c] + 2 * kPadX);
        }
        step();
    }
    // If a column's natural width is below two ideographs plus padding, its minimum is that
    // natural width, so a narrow column is never widened here.
    const double twoChars = fm.horizontalAdvance(QStringLiteral("国国")) + 2 * kPadX;
    for (int c = 0; c < columns; ++c) m.minimum << std::min(m.natural[c], twoChars);
    return m;
}

double sum(const QList<double>& values) {
    double s = 0;
    for (double v : values) s += v;
    return s;
}

// Widths that fill `room`: with room to spare every column widens in proportion; otherwise the
// columns narrower than an equal share keep their width and the wide ones share what is left.
QList<double> fitColumns(const Measured& m, double room) {
    // With room to spare, naturals 20 and 30 in room 100 scale by 2 to 40 and 60. Without it, take
    // naturals 10, 30 and 90 in room 100. The first pass has share 33.3, so 10 and 30 are fixed,
    // leaving 60 for one column. The next pass fixes nothing, and the 90 column gets 90 × 60 / 90
    // = 60.
    const QList<double>& natural = m.natural;
    const double total = sum(natural);
    QList<double> widths = natural;
    // An empty table or one with zero total width keeps its natural widths, which also avoids
    // dividing by zero.
    if (natural.isEmpty() || total <= 0) return widths;
    if (total <= room) {
        for (double& w : widths) w *= room / total;
        return widths;
    }
    QList<bool> fixed(natural.size(), false);
    double left = room;
    int open = int(natural.size());
    // Fixing a column raises the share left for the others, so the pass repeats until nothing new
    // fits under the share.
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        const double share = left / open;
        for (int c = 0; c < natural.size(); ++c)
            if (!fixed[c] && natural[c] <= share) {
                fixed[c] = true;
                left -= natural[c];
                --open;
                changed = true;
            }
    }
    double wide = 0;
    for (int c = 0; c < natural.size(); ++c)
        if (!fixed[c]) wide += natural[c];
    for (int c = 0; c < natural.size(); ++c)
        if (!fixed[c]) widths[c] = std::max(m.minimum[c], natural[c] * left / wide);
    return widths;
}

// A single line that fits and has no line break takes the font's height without a boundingRect
// call. Otherwise the text is wrapped inside a practically unbounded rectangle, 1e7 tall.
double cellHeight(const QFontMetricsF& fm, double advance, double width, const QString& text) {
    const double room = width - 2 * kPadX;
    if (advance <= room && !text.contains(u'\n')) return fm.height();
    return fm.boundingRect(QRectF(0, 0, room, 1e7), kTextFlags, text).height();
}

}  // namespace

// Pixel size is points times kUnit because layout coordinates are tenths of a point: 9 points
// becomes 90 pixels, and paint's scale maps them back. Turning hinting off keeps the widths
// measured here the same at any paint scale.
QFont documentFont(double size, bool bold) {
    QFont font;
    // A face with every Chinese character, embedded into the PDF: Noto/Source Han on Linux,
    // YaHei or SimSun on Windows; the first the system has.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans SC")});
    font.setPixelSize(std::max(1, qRound(size * kUnit)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::shared_ptr<const LaidOut> layOut(Document doc, const Progress& progress,
                                      const std::atomic_bool* cancel) {
    auto laid = std::make_shared<LaidOut>();
    // There are two steps per table row: one while measuring widths and one while computing row
    // heights.
    const int total = 2 * doc.rowCount();
    int done = 0;
    auto step = [&] {
        ++done;
        if (progress && (done % kProgressStep == 0 || done == total)) progress(done, total);
    };

    // First the widths every table wants: they decide which way the paper is turned.
    QList<Measured> measured;
    for (const Block& block : doc.blocks)
        if (const auto* t = std::get_if<Table>(&block)) measured << measureWidths(*t, step, cancel);
    // Measuring may have stopped early, so the partial widths are never used.
    if (cancel && cancel->load()) return nullptr;

    Orientation orientation = doc.orientation;
    // Only a portrait document asking for it turns, and only when some table's natural width
    // exceeds 5232.76 units. Once landscape, fitColumns gets 8418.9 − 720 = 7698.9 units.
    if (doc.landscapeWhenWide && orientation == Orientation::Portrait)
        for (const Measured& m : measured)
            if (sum(m.natural) > kA4Width - 2 * kMargin) orientation = Orientation::Landscape;
    laid->m_orientation = orientation;
    laid->m_page = orientation == Orientation::Portrait ? QSizeF(kA4Width, kA4Height)
                                                        : QSizeF(kA4Height, kA4Width);
    const double width = laid->m_page.width() - 2 * kMargin;
    const QFontMetricsF titleFm(styleFont(Title)), subFm(styleFont(Subtitle)),
        footFm(styleFont(Footer));
    // These bands are the ones paintFrame draws (title 1.3 heights, subtitle 1.3 heights when
    // present), so both must change together.
    const double contentTop = kMargin + titleFm.height() * 1.3 +
                              (doc.subtitle.isEmpty() ? 0 : subFm.height() * 1.3) + kGap;
    // Leaves 1.6 footer heights above the bottom margin for the page number.
    const double contentBottom = laid->m_page.height() - kMargin - footFm.height() * 1.6;

    // The list starts with one empty page, so pages.last() is always valid.
    QList<QList<LaidOut::Item>> pages(1);
    double y = contentTop;
    auto newPage = [&] {
        pages.append(QList<LaidOut::Item>());
        y = contentTop;
    };
    auto room = [&] { return contentBottom - y; };

    int tableIndex = 0;
    for (int b = 0; b < doc.blocks.size(); ++b) {
        const Block& block = doc.blocks.at(b);
        // The gap goes only between blocks on the same page. A block that moves to a new page
        // starts at contentTop, because newPage resets y.
        if (y > contentTop) y += kGap;
        if (const auto* h = std::get_if<Heading>(&block)) {
            const QFontMetricsF fm(styleFont(HeadingStyle));
            const double height = fm.height() * 1.4;
            // A heading never stays alone at the foot of a page.
            if (room() < height * 3) newPage();
            pages.last() << LaidOut::TextItem{QRectF(kMargin, y, width, height), h->text,
                                              HeadingStyle, Qt::AlignLeft | Qt::AlignVCenter};
            y += height;
        } else if (const auto* p = std::get_if<Paragraph>(&block)) {
            const QFontMetricsF fm(styleFont(Body));
            const double height =
                fm.boundingRect(QRectF(0, 0, width, 1e7), kTextFlags, p->text).height();
            // The paragraph moves only when the page already holds something, so a blank page is
            // never left behind.
            if (room() < height && y > contentTop) newPage();
            pages.last() << LaidOut::TextItem{QRectF(kMargin, y, width, height), p->text, Body,
                                              Qt::AlignLeft | Qt::AlignTop | kTextFlags};
            y += height;
        } else if (const auto* t = std::get_if<Table>(&block)) {
            // Both loops walk doc.blocks in the same order, so tableIndex matches the order of
            // measured.
            const Measured& m = measured.at(tableIndex);
            LaidOut::TableGeometry g;
            g.block = b;
            g.left = kMargin;
            g.columns = fitColumns(m, width);
            const QFontMetricsF fm(tableFont(*t));
            const QFontMetricsF bold(tableFont(*t, true));
            for (int c = 0; c < g.columns.size(); ++c)
                g.headerHeight = std::max(
                    g.headerHeight,
                    cellHeight(bold, m.headerAdvance.at(c), g.columns.at(c), t->headers.at(c)));
            g.headerHeight += 2 * kPadY;
            g.rowHeights.reserve(t->rows.size());
            for (int r = 0; r < t->rows.size(); ++r) {
                if (cancel && cancel->load()) return nullptr;
                double h = fm.height();
                for (int c = 0; c < g.columns.size(); ++c) {
                    const QString& text = t->rows.at(r).value(c);
                    if (text.isEmpty()) continue;
                    // Cells in the first headerColumns columns are measured bold because they are
                    // drawn bold.
                    const QFontMetricsF& f = c < t->headerColumns ? bold : fm;
                    h = std::max(h, cellHeight(f, m.advance.at(r).at(c), g.columns.at(c), text));
                }
                // minRowHeight is in points: 20 becomes 200 units, and the row takes that or its
                // text height plus padding, whichever is larger.
                g.rowHeights << std::max(h + 2 * kPadY, t->minRowHeight * kUnit);
                step();
            }
            laid->m_tables << g;
            // The header and at least one row together, on every page the table runs over.
            int r = 0;
            const int rows = int(t->rows.size());
            // The do-while places the header even for a table with no rows, as an item with first
            // == end. The first row on each page is always taken, so a row taller than the page
            // still moves the loop forward. Example: with 1000 units left, a 60-unit header and
            // 300-unit rows, three rows fit (900 ≤ 940) and the fourth starts a new page with its
            // header.
            do {
                const double first = rows > 0 ? g.rowHeights.at(r) : 0;
                if (room() < g.headerHeight + first && y > contentTop) newPage();
                LaidOut::RowsItem item{tableIndex, y, r, r};
                y += g.headerHeight;
                while (r < rows && (item.end == item.first || g.rowHeights.at(r) <= room())) {
                    y += g.rowHeights.at(r);
                    item.end = ++r;
                }
                pages.last() << item;
                // A new page is opened only when rows remain, so the next block may follow on the
                // table's last page.
                if (r < rows) newPage();
            } while (r < rows);
            ++tableIndex;
        } else if (std::get_if<BarChart>(&block)) {
            // A chart is the lesser of 210 points and 45% of the content height.
            const double height = std::min(210 * kUnit, (contentBottom - contentTop) * 0.45);
            if (room() < height) newPage();
            pages.last() << LaidOut::ChartItem{b, QRectF(kMargin, y, width, height)};
            y += height;
        } else if (std::get_if<Signature>(&block)) {
            const double height = QFontMetricsF(styleFont(Body)).height() * 3;
            if (room() < height) newPage();
            pages.last() << LaidOut::SignatureItem{b, QRectF(kMargin, y, width, height)};
            y += height;
        }
    }
    laid->m_pages = std::move(pages);
    laid->m_doc = std::move(doc);
    // The final call reports total/total even when the step count was not a multiple of 64.
    if (progress) progress(total, total);
    return laid;
}

// An out-of-range page yields an empty list through value().
QList<int> LaidOut::rowsOnPage(int page, int table) const {
    QList<int> rows;
    for (const Item& item : m_pages.value(page))
        if (const auto* r = std::get_if<RowsItem>(&item); r && r->table == table)
            for (int i = r->first; i < r->end; ++i) rows << i;
    return rows;
}

// Every rows item draws the header, so the header is on a page exactly when the table has a rows
// item there.
bool LaidOut::headerOnPage(int page, int table) const {
    for (const Item& item : m_pages.value(page))
        if (const auto* r = std::get_if<RowsItem>(&item); r && r->table == table) return true;
    return false;
}

void LaidOut::paint(QPainter& p, int page, const QRectF& target) const {
    if (page < 0 || page >= m_pages.size()) return;
    p.save();
    // The smaller ratio keeps A4's proportions, and the leftover space is split evenly on both
    // sides. Example: a 2000×2000 target and a portrait page give s = min(0.336, 0.2376) = 0.2376,
    // and the page is drawn 1414 wide from x = 293.
    const double s = std::min(target.width() / m_page.width(), target.height() / m_page.height());
    p.translate(target.left() + (target.width() - m_page.width() * s) / 2,
                target.top() + (target.height() - m_page.height() * s) / 2);
    p.scale(s, s);
    paintFrame(p, page);
    for (const Item& item : m_pages.at(page)) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            p.setFont(styleFont(text->style));
            p.setPen(Qt::black);
            p.drawText(text->rect, text->align, text->text);
        } else if (const auto* rows = std::get_if<RowsItem>(&item)) {
            paintTable(p, *rows);
        } else if (const auto* chart = std::get_if<ChartItem>(&item)) {
            chart::paint(p, std::get<BarChart>(m_doc.blocks.at(chart->block)), chart->rect,
                         chart::paperStyle(documentFont(kListPoints)));
        } else if (const auto* sign = std::get_if<SignatureItem>(&item)) {
            const auto& captions = std::get<Signature>(m_doc.blocks.at(sign->block)).captions;
            const QFont font = styleFont(Body);
            const QFontMetricsF fm(font);
            p.setFont(font);
            p.setPen(QPen(Qt::black, kUnit * 0.6));
            // Captions share the width equally, and the max with 1 avoids dividing by zero when
            // there are none.
            const double part = sign->rect.width() / std::max<qsizetype>(1, captions.size());
            const double base = sign->rect.bottom() - fm.height() * 0.6;
            for (int i = 0; i < captions.size(); ++i) {
                const double x = sign->rect.left() + part * i;
                const double w = fm.horizontalAdvance(captions.at(i));
                p.drawText(QPointF(x, base), captions.at(i));
                // The line runs from 2 points after the caption to 18 points before the next
                // caption's slot, 2 points below the baseline.
                p.drawLine(QPointF(x + w + kUnit * 2, base + kUnit * 2),
                           QPointF(x + part - kUnit * 18, base + kUnit * 2));
            }
        }
    }
    p.restore();
}

// Draws the same bands that layOut reserved above contentTop and below contentBottom.
void LaidOut::paintFrame(QPainter& p, int page) const {
    const QFont title = styleFont(Title), sub = styleFont(Subtitle), foot = styleFont(Footer);
    const QFontMetricsF titleFm(title), subFm(sub), footFm(foot);
    const double width = m_page.width() - 2 * kMargin;
    double y = kMargin;
    p.setPen(Qt::black);
    p.setFont(title);
    p.drawText(QRectF(kMargin, y, width, titleFm.height() * 1.3), Qt::AlignCenter, m_doc.title);
    y += titleFm.height() * 1.3;
    if (!m_doc.subtitle.isEmpty()) {
        p.setFont(sub);
        p.drawText(QRectF(kMargin, y, width, subFm.height() * 1.3), Qt::AlignCenter,
                   m_doc.subtitle);
        y += subFm.height() * 1.3;
    }
    p.setPen(QPen(Qt::black, kUnit * 0.8));
    p.drawLine(QPointF(kMargin, y + kUnit * 2), QPointF(kMargin + width, y + kUnit * 2));
    p.setFont(foot);
    p.setPen(Qt::black);
    // Page numbers are 1-based, counted against every page of the document.
    p.drawText(QRectF(kMargin, m_page.height() - kMargin - footFm.height(), width, footFm.height()),
               Qt::AlignCenter,
               QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(m_pages.size()));
}

void LaidOut::paintTable(QPainter& p, const RowsItem& item) const {
    const TableGeometry& g = m_tables.at(item.table);
    const Table& t = std::get<Table>(m_doc.blocks.at(g.block));
    const QFont font = tableFont(t), bold = tableFont(t, true);
    // The table's width is the sum of its column widths, which can differ from the content width
    // when minimums apply.
    const double width = sum(g.columns);
    auto alignOf = [&t](int c) {
        return (t.centred.contains(c) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter |
               kTextFlags;
    };
    // Header cells are centred. Body cells follow the table's centred list, and cells in the first
    // headerColumns columns are also filled and drawn bold. Missing cells draw as empty through
    // value(c).
    auto drawRow = [&](double y, double height, const QStringList& texts, bool header) {
        double x = g.left;
        for (int c = 0; c < g.columns.size(); ++c) {
            const QRectF cell(x, y, g.columns.at(c), height);
            const bool headerCell = header || c < t.headerColumns;
            if (headerCell) p.fillRect(cell, kHeaderFill);
            p.setFont(headerCell ? bold : font);
            p.setPen(Qt::black);
            p.drawText(cell.adjusted(kPadX, kPadY, -kPadX, -kPadY),
                       header ? (Qt::AlignCenter | kTextFlags) : alignOf(c), texts.value(c));
            x += g.columns.at(c);
        }
    };
    double y = item.top;
    drawRow(y, g.headerHeight, t.headers, true);
    const double top = y;
    y += g.headerHeight;
    // Holds the y of every horizontal rule: the top, under the header and under each row. The
    // vertical rules then span from the top to the last row's bottom.
    QList<double> lines{top, y};
    for (int r = item.first; r < item.end; ++r) {
        drawRow(y, g.rowHeights.at(r), t.rows.at(r), false);
        y += g.rowHeights.at(r);
        lines << y;
    }
    p.setPen(QPen(kLine, kUnit * 0.5));
    for (double line : lines) p.drawLine(QPointF(g.left, line), QPointF(g.left + width, line));
    double x = g.left;
    p.drawLine(QPointF(x, top), QPointF(x, y));
    for (double w : g.columns) {
        x += w;
        p.drawLine(QPointF(x, top), QPointF(x, y));
    }
}

}  // namespace report
