#include "lessons/LessonFileModel.h"

#include <QDir>

void LessonFileModel::setRows(QList<lessons::SectionRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_rowIcons = QList<QIcon>(m_rows.size());
    endResetModel();
}

int LessonFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LessonFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const lessons::SectionRow& row = m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return row.caption;
        case Qt::SizeHintRole:
            // Rows share one size (the view measures only the first row), so it is the cell's:
            // measured from a short first name it would cut every longer one to a letter or two.
            return kCellSize;
        case Qt::ToolTipRole:
            return QDir::toNativeSeparators(row.path);
        case Qt::DecorationRole: {
            QIcon& icon = m_rowIcons[index.row()];
            if (icon.isNull()) icon = m_icons.icon(row.path);
            return icon;
        }
        case PathRole:
            return row.path;
        default:
            return {};
    }
}
