#pragma once

#include <QAbstractListModel>
#include <QAction>
#include <QDir>
#include <QIcon>
#include <QList>
#include <QListView>
#include <QSize>

#include "platform/ShellIcons.h"

inline constexpr int kFileIconSize = 32;

// The rows of a file list shown as icons: each name under its 32 x 32 shell icon. Icons are looked
// up only for rows that are painted, so a list of thousands of files fills at once. `Row` has the
// entry's `path` and the `caption` shown.
template <class Row>
class FileIconModel : public QAbstractListModel {
public:
    static constexpr int PathRole = Qt::UserRole + 1;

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

// A list view that shows such a model as a grid of icons, `grid` per cell: several entries can be
// selected, nothing is edited or dragged inside the list, and its menu is the page's.
inline void setUpFileIconList(QListView* list, QAbstractItemModel* model, QSize grid) {
    list->setModel(model);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(kFileIconSize, kFileIconSize));
    list->setGridSize(grid);
    list->setSpacing(0);
    list->setUniformItemSizes(true);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideRight);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
}

// A key the list answers while it has the focus, as a file manager does (Enter opens, F2 renames).
template <class Page>
void addListKey(QAbstractItemView* list, const QKeySequence& key, Page* page, void (Page::*slot)()) {
    auto* action = new QAction(list);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(action, &QAction::triggered, page, slot);
    list->addAction(action);
}
