/*
 * A table model over a copy of the overtime records plus the list of their positions to show, and
 * show replaces both within one model reset. Each cell's text is read from its record when asked
 * for: column 0 is a running number, and every other column is a field picked through
 * kColumnField. position maps a row back to the record's 1-based place in the table, and rowTexts
 * and snapshot hand the same texts the view shows to the export.
 */
#include "resident/OvertimeListModel.h"

#include "resident/OvertimeRules.h"

namespace {
// Which field each column after "序号" shows.
constexpr int kColumnField[] = {-1,
                                overtime::Day,
                                overtime::Weekday,
                                overtime::Students,
                                overtime::Kind,
                                overtime::Periods,
                                overtime::Count,
                                overtime::Remark};
// Eight columns, the number column included.
constexpr int kColumns = int(std::size(kColumnField));
}  // namespace

void OvertimeListModel::show(QList<Record> entries, QList<int> shown) {
    beginResetModel();
    m_entries = std::move(entries);
    m_shown = std::move(shown);
    endResetModel();
}

int OvertimeListModel::position(int row) const {
    // An out-of-range row, such as -1 for no selection, gives 0. Otherwise a row showing the
    // record at 0-based position 4 gives 5.
    return row >= 0 && row < m_shown.size() ? m_shown.at(row) + 1 : 0;
}

QString OvertimeListModel::text(int row, int column) const {
    // The number counts shown rows, not records, so in a month view it starts again at 1 while
    // position still names the record.
    if (column == 0) return QString::number(row + 1);
    // There is no bounds check here; data and rowTexts check the row first.
    return m_entries.at(m_shown.at(row)).value(kColumnField[column]).toString();
}

QStringList OvertimeListModel::rowTexts(int row) const {
    QStringList texts;
    if (row < 0 || row >= m_shown.size()) return texts;
    texts.reserve(kColumns);
    for (int c = 0; c < kColumns; ++c) texts << text(row, c);
    return texts;
}

workbook::ListExport OvertimeListModel::snapshot(const QString& title) const {
    workbook::ListExport copy;
    copy.title = title;
    copy.columns = overtime::listTitles();
    copy.rows.reserve(m_shown.size());
    for (int r = 0; r < m_shown.size(); ++r) copy.rows << rowTexts(r);
    return copy;
}

int OvertimeListModel::rowCount(const QModelIndex& parent) const {
    // A flat table, so no item has children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int OvertimeListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant OvertimeListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown.size() ||
        index.column() >= kColumns)
        return {};
    return text(index.row(), index.column());
}

QVariant OvertimeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kColumns)
        return {};
    return overtime::listTitles().at(section);
}
