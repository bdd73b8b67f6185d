#include "classes/RosterImport.h"

#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "store/FieldFit.h"

namespace roster {

namespace {

// A cell counts as empty when nothing but white space is in it (the full-width space of Chinese
// input methods included).
bool blank(const QString& text) {
    for (QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

QStringList headerAt(const workbook::Grid& grid, int row) {
    QStringList headers;
    for (int column = 1; column <= grid.columnCount; ++column) {
        const QString title = grid.cell(row, column);
        if (blank(title)) break;
        headers << title;
    }
    return headers;
}

// The list shows two-character names with two spaces between the characters; an exported list
// carries them. The stored name has none.
QString withoutDisplaySpacing(const QString& name) {
    const qsizetype at = name.indexOf(QStringLiteral("  "));
    if (at < 0) return name;
    const QString plain = name.left(at) + name.mid(at + 2);
    return displayName(plain) == name ? plain : name;
}

}  // namespace

workbook::ReadLimits importLimits() {
    return {kMaxImportRows + 2, kFieldCount + 1};
}

ImportSheet checkSheet(const workbook::Grid& grid) {
    ImportSheet sheet;
    sheet.headers = headerAt(grid, 1);
    sheet.headerOk = sheet.headers == titles();
    if (!sheet.headerOk) {
        // The program's own export: the list's title merged over row 1, the titles in row 2.
        const QStringList second = headerAt(grid, 2);
        if (second == titles() && sheet.headers.size() <= 1) {
            sheet.headers = second;
            sheet.headerOk = true;
            sheet.headerRow = 2;
        }
    }
    if (!sheet.headerOk) return sheet;

    const Schema& schema = schemas::roster();
    const int first = sheet.headerRow + 1;
    for (int row = first; row < first + kMaxImportRows; ++row) {
        const QString number = grid.cell(row, Number + 1);
        if (number.isEmpty()) break;
        Record record;
        record.reserve(kFieldCount);
        record << toInteger(number);
        for (int field = Name; field < kFieldCount; ++field) {
            QString text = grid.cell(row, field + 1);
            if (field == Name) text = withoutDisplaySpacing(text);
            if (!fieldfit::fits(schema.at(field), text)) {
                sheet.refusal =
                    QStringLiteral("第%1行“%2”列的内容过长，本次导入失败，原有名单未改动。\n%3")
                        .arg(row)
                        .arg(schema.at(field).name, fieldfit::message(schema.at(field), text));
                sheet.records.clear();
                return sheet;
            }
            record << text;
        }
        sheet.records << record;
    }
    if (sheet.records.isEmpty()) sheet.refusal = kNoStudents;
    return sheet;
}

ImportSheet readImport(const QString& path) {
    const workbook::ReadResult read = workbook::readFirstSheet(path, importLimits());
    if (!read.ok()) {
        ImportSheet sheet;
        sheet.readError = read.error;
        return sheet;
    }
    return checkSheet(read.grid);
}

bool replaceRoster(const QString& tablePath, const QList<Record>& records) {
    const auto table = openForWriting(tablePath);
    return table && table->replaceAll(records);
}

}  // namespace roster
