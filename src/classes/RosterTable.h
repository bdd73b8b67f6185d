#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "store/Store.h"

// The roster table operations behind the page and the record editor. Each opens the table, does its
// work in one transaction and closes it again.
namespace roster {

// Creates the table (and its folder) when the file is missing.
bool ensureTable(const QString& path);
// The table, made when missing, ready for a write: fields that a table made by an earlier version
// holds narrower than the roster schema are widened first (no value changes). Null on failure.
std::unique_ptr<Table> openForWriting(const QString& path);
// Every record in table order; none when the table is missing, std::nullopt when it is there and
// cannot be opened or read. A table made with narrower name fields is widened on the way (as
// openForWriting does).
std::optional<QList<Record>> load(const QString& path);
// The fifteen field texts of record `record` (1-based), or nothing when there is no such record.
std::optional<QStringList> studentBoxes(const QString& path, int record);
// Appends a student numbered count + 1; creates the table when missing. The new row (0-based), or
// -1 when the table could not be written.
int addStudent(const QString& path, const QStringList& boxes);
// Rewrites the record of list row `row` with 序号 = numberText as an integer. False when there is
// no such record (nothing written).
bool modifyStudent(const QString& path, int row, const QStringList& boxes);
// Removes the record of list row `row`; the records behind move up. 序号 values are left as they
// are.
bool deleteStudent(const QString& path, int row);

}  // namespace roster
