/*
 * Paints one cell of the tool list: the icon centred at the top and the caption in at most two
 * lines beneath it. captionLines wraps the caption with QTextLayout, allowing a break anywhere so
 * text without blanks still wraps, and elides whatever is left on the last allowed line. paint
 * then fits a caption rectangle to the widest of those lines, and draws the selection highlight
 * and the focus frame over that rectangle only, never over the icon.
 */
#include "mytools/ToolListModel.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTextLayout>

namespace {

// Lays the caption out in at most `maxLines` lines of `width`; the last line is elided.
QStringList captionLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics fm(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // When this is the last allowed line, the rest of the text from here on is elided to the
        // width instead of being laid out further. With maxLines 2, the first line is kept as laid
        // out, and the second holds all remaining text, cut with "…" if it does not fit.
        if (lines.size() == maxLines - 1) {
            lines << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

void ToolItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString caption = opt.text;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    const QRect cell = opt.rect;
    const int iconSize = kFileIconSize;
    // The icon is centred horizontally and placed 4 px below the top of the cell; the caption
    // starts 4 px below the icon.
    const QRect iconRect(cell.left() + (cell.width() - iconSize) / 2, cell.top() + 4, iconSize,
                         iconSize);
    // The caption is laid out 6 px narrower than the cell; with the 96 px cell that leaves 90 px
    // per line.
    const QStringList lines = captionLines(caption, opt.font, cell.width() - 6, 2);
    const QFontMetrics fm(opt.font);
    const int textTop = iconRect.bottom() + 4;
    int textWidth = 0;
    for (const QString& line : lines) textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    // The caption rectangle is the widest line plus 6 px of padding, but never wider than the cell
    // minus 2. A widest line of 50 px gives 56; one of 93 px would give 99, capped at 94 in a 96
    // px cell.
    textWidth = std::min(textWidth + 6, cell.width() - 2);
    const QRect textRect(cell.left() + (cell.width() - textWidth) / 2, textTop, textWidth,
                         int(lines.size()) * fm.height() + 2);

    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    painter->save();
    // Selection and focus are drawn behind the caption only, as a file manager does.
    if (opt.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group =
            (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(textRect, opt.palette.brush(group, QPalette::Highlight));
    }
    const QIcon::Mode mode = (opt.state & QStyle::State_Selected) ? QIcon::Selected : QIcon::Normal;
    opt.icon.paint(painter, iconRect, Qt::AlignCenter, mode);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(
        (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    // Lines start 1 px below the top of the caption rectangle, which is two lines' height plus 2,
    // leaving 1 px of highlight above and below the text.
    int y = textTop + 1;
    for (const QString& line : lines) {
        painter->drawText(QRect(textRect.left(), y, textRect.width(), fm.height()),
                          Qt::AlignHCenter | Qt::AlignTop, line);
        y += fm.height();
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the shared style fields (state, palette, widget and so on) from the item option,
        // then narrows the frame to the caption rectangle.
        focus.QStyleOption::operator=(opt);
        focus.rect = textRect;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, opt.widget);
    }
    painter->restore();
}
