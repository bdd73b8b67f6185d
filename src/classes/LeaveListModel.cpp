/*
 * Serves leave records to a view as an eight-column table whose texts come from the leave rules
 * each time a cell is asked for. setRecords swaps the whole list inside a model reset, so attached
 * views drop their rows and selection and read everything again. Shown positions are 1-based, one
 * above the list index.
 */
#include "classes/LeaveListModel.h"

#include "classes/LeaveRules.h"

void LeaveListModel::setRecords(QList<Record> records) {
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

QStringList LeaveListModel::rowTexts(int row) const {
    // A row outside the list gives an empty list rather than failing.
    if (row < 0 || row >= m_records.size()) return {};
    return leave::listRow(row + 1, m_records.at(row));
}

int LeaveListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

int LeaveListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(leave::listTitles().size());
}

QVariant LeaveListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_records.size()) return {};
    return leave::cellText(index.row() + 1, m_records.at(index.row()), index.column());
}

QVariant LeaveListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return leave::listTitles().value(section);
}
