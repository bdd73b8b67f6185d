#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "classes/LeaveRules.h"
#include "store/Store.h"

// The leave table operations behind the leave pages. Each opens the semester's table, does its work
// in one transaction and closes it again. A semester whose table is missing gets it first, so
// leave can be entered and returned in any semester the roster box offers.
namespace leave {

// Creates the table (and its folder) when the file is missing.
bool ensureTable(const QString& path);
// Every record in table order; none when the table is missing, std::nullopt when it is there and
// cannot be opened or read.
std::optional<QList<Record>> load(const QString& path);
// Appends one record per chosen student, all in one transaction. False when nothing was written.
// `firstPosition` receives the position of the first new record.
bool enter(const QString& path, const Entry& entry, int* firstPosition = nullptr);

// Unreadable: the table is there and its records cannot be read; nothing was written.
enum class ReturnOutcome { Returned, AlreadyReturned, NoRecord, Failed, Unreadable };
// 销假 for list row `row` (0-based): 销假时间 becomes the date text of `now` unless the student
// has come back already.
ReturnOutcome returnFromLeave(const QString& path, int row, const QDateTime& now);
// Removes the record of list row `row`; the records behind move up, 序号 values stay. Nothing is
// removed from a table whose records cannot be read.
bool remove(const QString& path, int row);

}  // namespace leave
