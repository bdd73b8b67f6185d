/*
 * Reads the first sheet of a roster workbook within fixed limits. It finds the header in row 1 or,
 * for the program's own export, in row 2, then turns each following row into a record until the
 * first blank 序号 cell. Every value is trimmed and measured against the roster schema's field
 * limits. Identifier columns are refused when the workbook kept only 15 digits of a long number.
 * Any refusal clears the records, so a partial list is never returned. readImport only reads, and
 * replaceRoster is the only step that writes.
 */
#include "classes/RosterImport.h"

#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "store/FieldFit.h"

namespace roster {

namespace {

// Collects titles from column 1 rightwards and stops at the first blank cell, so a gap hides any
// titles after it.
QStringList headerAt(const workbook::Grid& grid, int row) {
    QStringList headers;
    for (int column = 1; column <= grid.columnCount; ++column) {
        const QString title = trimBlanks(grid.cell(row, column));
        if (title.isEmpty()) break;
        headers << title;
    }
    return headers;
}

// The first title that differs from the template's, and what belongs there.
QString headerProblem(const QStringList& headers, int row) {
    // When the loop finds no mismatch, the headers can only be longer than the template (the
    // caller reached here because they differ), so the last message names the first extra title. A
    // cell is named by column index + 1 joined with the row number.
    const QStringList& wanted = titles();
    auto cell = [row](int index) { return workbook::columnName(index + 1) + QString::number(row); };
    for (int i = 0; i < wanted.size(); ++i) {
        if (i >= headers.size())
            return QStringLiteral("第%1行的标题到%2单元格就结束了，那里应是“%3”。")
                .arg(row)
                .arg(cell(i), wanted[i]);
        if (headers[i] != wanted[i])
            return QStringLiteral("%1单元格的标题是“%2”，应是“%3”。")
                .arg(cell(i), headers[i], wanted[i]);
    }
    return QStringLiteral("%1单元格多了标题“%2”：模板只有%3列，到“%4”为止。")
        .arg(cell(int(wanted.size())), headers.value(wanted.size()))
        .arg(wanted.size())
        .arg(wanted.last());
}

// The fields that hold identifiers: a number there must come through digit for digit.
bool isIdentifier(int field) {
    return field == Phone1 || field == Phone2 || field == IdNumber || field == StudentNumber;
}

// The list shows two-character names with two spaces between the characters; an exported list
// carries them. The stored name has none.
QString withoutDisplaySpacing(const QString& name) {
    // Removes only the first double space, and only when displayName of the result gives the input
    // back exactly: 李  四 becomes 李四, while a name with two spaces anywhere else is kept as read.
    const qsizetype at = name.indexOf(QStringLiteral("  "));
    if (at < 0) return name;
    const QString plain = name.left(at) + name.mid(at + 2);
    return displayName(plain) == name ? plain : name;
}

}  // namespace

QString trimBlanks(const QString& text) {
    // Qt's white space: the ASCII blanks, the full-width space U+3000, the no-break space.
    return text.trimmed();
}

QString longNumberMessage(int row, int field, const QString& shown) {
    return QStringLiteral(
               "第%1行%2列（%3）是超过15位的数字“%"
               "4”，工作簿只保存了它的前15位，后面的数字已经丢失。"
               "本次导入失败，原有名单未改动。\n请把该列设置为文本格式后重新输入。")
        .arg(row)
        .arg(workbook::columnName(field + 1), titles().at(field), shown);
}

workbook::ReadLimits importLimits() {
    // That is 1002 rows (1000 students plus a title row and a header row) and 16 columns.
    return {kMaxImportRows + 2, kFieldCount + 1};
}

ImportSheet checkSheet(const workbook::Grid& grid) {
    ImportSheet sheet;
    sheet.headers = headerAt(grid, 1);
    sheet.headerOk = sheet.headers == titles();
    if (!sheet.headerOk) {
        // The program's own export: the list's title merged over row 1, the titles in row 2.
        const QStringList second = headerAt(grid, 2);
        // The export form is taken only when row 1 holds at most one title (the merged list title)
        // and row 2 matches exactly. With at most one title in row 1 and some other non-empty row
        // 2, the problem is reported against row 2; otherwise it is reported against row 1.
        if (second == titles() && sheet.headers.size() <= 1) {
            sheet.headers = second;
            sheet.headerOk = true;
            sheet.headerRow = 2;
        } else if (sheet.headers.size() <= 1 && !second.isEmpty()) {
            sheet.headerProblem = headerProblem(second, 2);
        } else {
            sheet.headerProblem = headerProblem(sheet.headers, 1);
        }
    }
    if (!sheet.headerOk) return sheet;

    const Schema& schema = schemas::roster();
    const int first = sheet.headerRow + 1;
    // At most kMaxImportRows rows after the header are read; any beyond are ignored.
    for (int row = first; row < first + kMaxImportRows; ++row) {
        const QString number = trimBlanks(grid.cell(row, Number + 1));
        if (number.isEmpty()) break;
        Record record;
        record.reserve(kFieldCount);
        // 序号 goes through toInteger, so "3.7" gives 3 and a cell that does not start with a number
        // gives 0.
        record << toInteger(number);
        for (int field = Name; field < kFieldCount; ++field) {
            // The long-number test comes before the text is taken, because that cell's text
            // already lacks the lost digits.
            if (isIdentifier(field) && grid.isLongNumber(row, field + 1)) {
                sheet.refusal = longNumberMessage(row, field, grid.cell(row, field + 1));
                sheet.records.clear();
                return sheet;
            }
            QString text = trimBlanks(grid.cell(row, field + 1));
            if (field == Name) text = withoutDisplaySpacing(text);
            // Each value is measured in the form it will be stored in, after trimming and, for the
            // name, unspacing.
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
    // A good header followed by a blank 序号 cell in the first student row is refused with
    // kNoStudents.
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
    // Nothing is written when the table cannot be opened; otherwise the result is replaceAll's.
    return table && table->replaceAll(records);
}

}  // namespace roster
