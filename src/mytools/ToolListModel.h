#pragma once

#include <QStyledItemDelegate>

#include "frame/FileIconModel.h"
#include "mytools/ToolItems.h"

// The rows of "我的工具_超级列表框".
using ToolListModel = FileIconModel<ToolRow>;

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
