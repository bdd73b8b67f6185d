#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "store/Store.h"
#include "workbook/Workbook.h"

// Import of a filled roster template: sheet 1, the fifteen titles in row 1, one student per row
// from row 2. The whole sheet is read and checked before anything is written, so a damaged or
// foreign workbook leaves the semester's roster as it was.
namespace roster {

inline constexpr int kMaxImportRows = 1000;
inline const QString kWrongWorkbook =
    QStringLiteral("请用先下载导入模板！填写完整后导入！本次导入失败！！！");

struct ImportSheet {
    QString readError;        // the workbook could not be read; nothing else is filled
    QStringList headers;      // row 1 up to the first blank cell, as read
    QList<QStringList> rows;  // sheet rows 2.. as the list shows them (one text per header)
    bool headerOk = false;    // headers are exactly the roster's fifteen titles
    QList<Record> records;    // what replaces the roster (only when headerOk)
    bool readOk() const { return readError.isEmpty(); }
};

// The header, the shown rows and the records of an already read sheet.
ImportSheet checkSheet(const workbook::Grid& grid);
// Reads the workbook and checks it. Safe to run on a worker thread: it touches no table.
ImportSheet readImport(const QString& path);
// Replaces every record of the roster table in one transaction, creating the table when missing.
bool replaceRoster(const QString& tablePath, const QList<Record>& records);

}  // namespace roster
