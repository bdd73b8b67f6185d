/*
 * Serves the memo list to a view. setMemos replaces the whole list inside a model reset, so any
 * view drops its rows and reads them all again. data and headerData build each cell's text only
 * when it is asked for, through text and the memo rules, and column titles come from
 * memo::listTitles.
 */
#include "resident/MemoListModel.h"

#include "resident/MemoRules.h"

namespace {
constexpr int kColumns = 4;
}

void MemoListModel::setMemos(QList<Record> memos) {
    beginResetModel();
    m_memos = std::move(memos);
    endResetModel();
}

QString MemoListModel::text(int row, int column) const {
    const Record& memo = m_memos.at(row);
    switch (column) {
        case 0:
            // The number column counts from 1: row 0 shows "1", row 9 shows "10".
            return QString::number(row + 1);
        case 1:
            return memo.value(memo::Subject).toString();
        case 2:
            return memo::timeText(memo);
        case 3:
            return memo.value(memo::Content).toString();
    }
    // Any column outside 0 to 3 gives an empty string.
    return {};
}

int MemoListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_memos.size());
}

int MemoListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant MemoListModel::data(const QModelIndex& index, int role) const {
    // Only display text is given; every other role, or an index past the list or its four columns,
    // gets an empty QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_memos.size() ||
        index.column() >= kColumns)
        return {};
    return text(index.row(), index.column());
}

QVariant MemoListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return memo::listTitles().value(section);
}
