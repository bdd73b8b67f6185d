#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>

#include "mytools/ToolItems.h"
#include "platform/ShellIcons.h"

// The rows of "我的工具_超级列表框": caption under a 32 x 32 icon. Icons come from the per-kind
// cache and are looked up only for rows that are painted, so thousands of rows fill at once.
class ToolListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;
    static constexpr int kIconSize = 32;

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<ToolRow> rows);
    const QList<ToolRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ToolRow> m_rows;
    mutable QList<QIcon> m_rowIcons;
    mutable ShellIcons m_icons;
};

// Draws each row in a cell of the list's grid: the icon on top and up to two lines of caption
// below it, broken between Chinese characters as well as at blanks.
class ToolItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ToolItemDelegate(QSize cell, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), m_cell(cell) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return m_cell;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QSize m_cell;
};
