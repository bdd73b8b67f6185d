/*
 * Sizes each column of a tree view to its model's texts, and installs a delegate that shows cut
 * cell text in a tooltip. fit() takes the wider of a column's title, measured in the header font,
 * and its widest text, measured in the list font. It adds the cell margin and bounds the result
 * with fittedWidth between the page's minimum and the cap. contentWidth ranks rows by estimate(),
 * which sums per-character advances cached in m_advance, and measures exactly only the top
 * candidates. The constructor connects the model present at that moment, so a model set later is
 * not followed.
 */
#include "frame/ColumnFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

namespace {

// What a cell needs beside its text: the item margins on both sides and the header's sort space.
int cellMargin(const QTreeView* list) {
    return 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 12;
}

// Shows the whole text of a cell that its column cuts.
class CutTextTips : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Help events other than tooltips, and cells that supply their own tooltip, keep the
        // default handling.
        if (event->type() != QEvent::ToolTip || !index.isValid() ||
            index.data(Qt::ToolTipRole).isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = view->visualRect(index);
        const int needed =
            option.fontMetrics.horizontalAdvance(text) +
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // An empty or uncut cell hides any tip still showing and consumes the event, so no tooltip
        // appears for it.
        if (text.isEmpty() || needed <= cell.width()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(event->globalPos(), text, view->viewport(), cell);
        return true;
    }
};

}  // namespace

ColumnFit::ColumnFit(QTreeView* list, QList<int> minimumWidths)
    : QObject(list), m_list(list), m_minimums(std::move(minimumWidths)) {
    m_list->header()->setStretchLastSection(true);
    m_list->setItemDelegate(new CutTextTips(m_list));
    // The columns take their set widths at once, before any fit runs; fit never narrows a column
    // below them.
    for (int c = 0; c < m_minimums.size(); ++c) m_list->setColumnWidth(c, m_minimums.at(c));
    if (QAbstractItemModel* model = m_list->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFit::fit);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFit::fit);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFit::fit);
    }
}

int ColumnFit::fittedWidth(int minimum, int content, int cap) {
    // Worked example: minimum 80 and content 500 with cap 360 gives 360; minimum 80 and content 50
    // gives 80; a minimum above the cap still wins.
    return std::max(minimum, std::min(content, cap));
}

int ColumnFit::estimate(const QString& text, const QFontMetrics& metrics) {
    int width = 0;
    for (const QChar c : text) {
        // The cache is indexed by UTF-16 unit, so a character outside the basic plane is estimated
        // from its two surrogate halves separately.
        quint16& advance = m_advance[c.unicode()];
        // Stored one higher, so that a character of no width is not measured again.
        if (advance == 0) advance = quint16(std::clamp(metrics.horizontalAdvance(c), 0, 65534) + 1);
        width += advance - 1;
    }
    return width;
}

int ColumnFit::contentWidth(int column, const QFontMetrics& metrics) {
    const QAbstractItemModel* model = m_list->model();
    const int rows = model->rowCount();
    // Estimates first; the widest few are then measured as the list draws them (kerning and
    // shaping make a text's width differ slightly from the sum of its characters').
    std::vector<std::pair<int, int>> estimates;  // (estimate, row)
    estimates.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const QString text = model->index(r, column).data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) estimates.emplace_back(estimate(text, metrics), r);
    }
    constexpr size_t kMeasured = 24;
    const size_t keep = std::min(kMeasured, estimates.size());
    // Only the first `keep` entries end up ordered widest first; the rest stay unordered and are
    // never measured.
    std::partial_sort(estimates.begin(), estimates.begin() + qsizetype(keep), estimates.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    int widest = 0;
    QString last;
    for (size_t i = 0; i < keep; ++i) {
        // Far narrower than the widest estimate: not a candidate.
        if (estimates[i].first + 16 < estimates.front().first) break;
        const QString text =
            model->index(estimates[i].second, column).data(Qt::DisplayRole).toString();
        // Only a repeat directly after the same text is skipped; equal texts further apart are
        // measured again.
        if (text == last) continue;
        widest = std::max(widest, metrics.horizontalAdvance(text));
        last = text;
    }
    return widest;
}

void ColumnFit::fit() {
    const QAbstractItemModel* model = m_list->model();
    if (!model) return;
    const QString fontKey = m_list->font().key();
    // The cache is empty before the first fit, so it is made here with 65536 zeroed slots; a font
    // change clears it because advances depend on the font.
    if (fontKey != m_fontKey || m_advance.empty()) {
        m_advance.assign(65536, 0);
        m_fontKey = fontKey;
    }
    const QFontMetrics header(m_list->header()->font());
    const QFontMetrics cells(m_list->font());
    const int margin = cellMargin(m_list);
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int content =
            std::max(header.horizontalAdvance(title), contentWidth(c, cells)) + margin;
        // Columns past the end of the minimums list get a minimum of 0.
        m_list->setColumnWidth(c, fittedWidth(m_minimums.value(c, 0), content));
    }
}
