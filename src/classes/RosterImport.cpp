#include "classes/RosterImport.h"

#include "classes/RosterRules.h"
#include "classes/RosterTable.h"

namespace roster {

namespace {
bool blank(QString text) {
    return text.remove(u' ').isEmpty();
}
}  // namespace

ImportSheet checkSheet(const workbook::Grid& grid) {
    ImportSheet sheet;
    for (int column = 1; column <= grid.columnCount; ++column) {
        const QString title = grid.cell(1, column);
        if (blank(title)) break;
        sheet.headers << title;
    }
    const int shown = int(sheet.headers.size());

    sheet.rows.reserve(qMax(0, grid.rowCount - 1));
    for (int row = 2; row <= grid.rowCount; ++row) {
        QStringList texts;
        texts.reserve(shown);
        for (int column = 1; column <= shown; ++column) texts << grid.cell(row, column);
        sheet.rows << texts;
    }

    sheet.headerOk = sheet.headers == titles();
    if (!sheet.headerOk) return sheet;

    const int last = qMin(int(sheet.rows.size()), kMaxImportRows);
    sheet.records.reserve(last);
    for (int m = 0; m < last; ++m) {
        const QStringList& texts = sheet.rows[m];
        if (texts.value(Number).isEmpty()) break;
        Record record;
        record.reserve(kFieldCount);
        record << toInteger(texts.value(Number));
        for (int field = Name; field < kFieldCount; ++field) record << texts.value(field);
        sheet.records << record;
    }
    return sheet;
}

ImportSheet readImport(const QString& path) {
    const workbook::ReadResult read = workbook::readFirstSheet(path);
    if (!read.ok()) {
        ImportSheet sheet;
        sheet.readError = read.error;
        return sheet;
    }
    return checkSheet(read.grid);
}

bool replaceRoster(const QString& tablePath, const QList<Record>& records) {
    if (!ensureTable(tablePath)) return false;
    const auto table = Table::open(tablePath);
    return table && table->replaceAll(records);
}

}  // namespace roster
