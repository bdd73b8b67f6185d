#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QIcon>
#include <QList>
#include <QSize>

#include "platform/ShellIcons.h"

// The rows of a file list shown as icons: each name under its 32 x 32 shell icon. Icons are looked
// up only for rows that are painted, so a list of thousands of files fills at once. `Row` has the
// entry's `path` and the `caption` shown.
template <class Row>
class FileIconModel : public QAbstractListModel {
public:
    static constexpr int PathRole = Qt::UserRole + 1;
    static constexpr int kIconSize = 32;

    // `cell`: the size every row reports, for a view that measures only its first row; none: the
    // view's own measure.
    explicit FileIconModel(QSize cell = {}, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_cell(cell) {}

    void setRows(QList<Row> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        m_rowIcons = QList<QIcon>(m_rows.size());
        endResetModel();
    }
    const QList<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size()) return {};
        const Row& row = m_rows.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return row.caption;
            case Qt::SizeHintRole:
                return m_cell.isValid() ? QVariant(m_cell) : QVariant();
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

private:
    QSize m_cell;
    QList<Row> m_rows;
    mutable QList<QIcon> m_rowIcons;
    mutable ShellIcons m_icons;
};
