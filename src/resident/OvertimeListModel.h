#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "store/Store.h"
#include "workbook/Workbook.h"

// The rows of the overtime list: all entries or those of one month. Each row keeps the position of
// the record it stands for, so delete acts on that record in either view. Texts are made when the
// view asks for them: a list of many entries is shown at once.
class OvertimeListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // `shown`: 0-based positions in `entries`, in the order to show.
    void show(QList<Record> entries, QList<int> shown);
    // 1-based position of the record behind a row, 0 for no row.
    int position(int row) const;
    QStringList rowTexts(int row) const;
    // What the list shows, for the workbook export.
    workbook::ListExport snapshot(const QString& title) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;

    QList<Record> m_entries;
    QList<int> m_shown;
};
