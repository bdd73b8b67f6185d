#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "store/Store.h"

// The leave list's rows: one per leave record, its texts made when the view asks for them, so a
// semester of many records is shown without building every row first.
class LeaveListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRecords(QList<Record> records);
    const QList<Record>& records() const { return m_records; }
    // The row's eight texts, as shown.
    QStringList rowTexts(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Record> m_records;
};
