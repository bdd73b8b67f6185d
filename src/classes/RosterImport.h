#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "store/Store.h"
#include "workbook/Workbook.h"

// Import of a filled roster template: sheet 1, the fifteen titles in row 1, one student per row
// from row 2. The program's own export is taken too: its title in row 1, the column titles in
// row 2, the students from row 3. The sheet is read and checked before anything is written, so a
// damaged, foreign or over-long workbook leaves the semester's roster as it was.
namespace roster {

inline constexpr int kMaxImportRows = 1000;
inline const QString kWrongWorkbook =
    QStringLiteral("请用先下载导入模板！填写完整后导入！本次导入失败！！！");
inline const QString kNoStudents =
    QStringLiteral("工作表中没有学生（标题下一行的A列是空的），本次导入失败，原有名单未改动。");

// Without leading and trailing white space (ASCII, and the full-width space of Chinese input
// methods): a value typed "男 " is 男, as the record editor would store it.
QString trimBlanks(const QString& text);
// Why an identifier cell that holds a number of more than 15 digits is refused.
QString longNumberMessage(int row, int field, const QString& shown);

// How much of a workbook the import reads: the title and header rows, the student rows and one
// column past the titles (a sixteenth title makes the header wrong).
workbook::ReadLimits importLimits();

struct ImportSheet {
    QString readError;      // the workbook could not be read; nothing else is filled
    QStringList headers;    // the header row up to the first blank cell, as read
    bool headerOk = false;  // headers are exactly the roster's fifteen titles
    QString headerProblem;  // when not: the first title that differs and what belongs there
    int headerRow = 1;      // 1 for the template, 2 for the program's own export
    // Why the checked rows cannot be stored (a value longer than its field, no student at all);
    // empty when `records` may replace the roster.
    QString refusal;
    QList<Record> records;  // what replaces the roster (only when headerOk and no refusal)
    bool readOk() const { return readError.isEmpty(); }
    bool ok() const { return readOk() && headerOk && refusal.isEmpty(); }
};

// The header and the records of an already read sheet.
ImportSheet checkSheet(const workbook::Grid& grid);
// Reads the workbook and checks it. Safe to run on a worker thread: it touches no table.
ImportSheet readImport(const QString& path);
// Replaces every record of the roster table in one transaction, creating the table when missing.
bool replaceRoster(const QString& tablePath, const QList<Record>& records);

}  // namespace roster
