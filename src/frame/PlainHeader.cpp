/*
 * Measures a header section from the model's size hint when it gives one. Otherwise the style
 * sizes a section drawn with that section's own font, text, icon and sort arrow, so no bold font
 * is asked for.
 */
#include "frame/PlainHeader.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleOptionHeader>

PlainHeader::PlainHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // What a tree view gives its own header.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QSize PlainHeader::sectionSizeFromContents(int logicalIndex) const {
    const QAbstractItemModel* m = model();
    if (!m) return {};
    const QVariant hint = m->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
    if (hint.isValid()) return hint.toSize();

    // Polishing first lets the style and font settle before the option copies them, so the measure
    // matches what is drawn.
    ensurePolished();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    const QVariant font = m->headerData(logicalIndex, orientation(), Qt::FontRole);
    opt.fontMetrics =
        QFontMetrics(font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : this->font());
    opt.text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const QVariant decoration = m->headerData(logicalIndex, orientation(), Qt::DecorationRole);
    opt.icon = qvariant_cast<QIcon>(decoration);
    if (opt.icon.isNull()) opt.icon = QIcon(qvariant_cast<QPixmap>(decoration));
    // An arrow's room is kept whenever indicators are shown, so a section does not grow when it
    // becomes the sorted column.
    if (isSortIndicatorShown()) opt.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
}
