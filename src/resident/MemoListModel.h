#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "store/Store.h"

// The memo list's rows: one per memo in table order, row k standing for record k + 1. Texts are
// made when the view asks for them, so a long list is shown without building every row first.
class MemoListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setMemos(QList<Record> memos);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;

    QList<Record> m_memos;
};
