/*
 * Each operation opens the leave table at `path` and works on it through the store's `Table`.
 * Writes first create a missing file and its folder with the leave schema. A 0-based list row maps
 * to table position row + 1. Operations that number or change records refuse a table that opens
 * but is not readable, so no count or position is taken from records that could not be read.
 */
#include "classes/LeaveTable.h"

#include <QDir>
#include <QFileInfo>

#include "base/DateText.h"

namespace leave {

bool ensureTable(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return Table::create(path, schemas::leave());
}

std::optional<QList<Record>> load(const QString& path) {
    if (!QFileInfo::exists(path)) return QList<Record>{};
    const auto table = Table::open(path);
    return table ? table->readAll() : std::nullopt;
}

// An entry without students fails before any table is created. `before` is passed to `records` so
// the new records are numbered on from the current count. With 12 records already there, the first
// new one is at position 13, which is what `firstPosition` receives.
bool enter(const QString& path, const Entry& entry, int* firstPosition) {
    if (entry.students.isEmpty() || !ensureTable(path)) return false;
    const auto table = Table::open(path);
    // A table whose records cannot be read gets no entries numbered as if it were empty.
    if (!table || !table->readable()) return false;
    const int before = table->count();
    if (!table->appendMany(records(entry, before))) return false;
    if (firstPosition) *firstPosition = before + 1;
    return true;
}

ReturnOutcome returnFromLeave(const QString& path, int row, const QDateTime& now) {
    if (!ensureTable(path)) return ReturnOutcome::Failed;
    const auto table = Table::open(path);
    if (!table || !table->readable()) return ReturnOutcome::Unreadable;
    // Positions are 1-based, so with 5 records only rows 0 to 4 exist.
    if (row < 0 || row + 1 > table->count()) return ReturnOutcome::NoRecord;
    const QString field = schemas::leave().at(Returned).name;
    // Only a record whose 销假 field still holds `kAway` is written; any other text there counts as
    // a return already made.
    if (table->text(row + 1, field) != kAway) return ReturnOutcome::AlreadyReturned;
    return table->write(row + 1, field, dateTimeText(now)) ? ReturnOutcome::Returned
                                                           : ReturnOutcome::Failed;
}

bool remove(const QString& path, int row) {
    // Unlike entering and returning, removing never creates a missing table.
    if (row < 0 || !QFileInfo::exists(path)) return false;
    const auto table = Table::open(path);
    if (!table || !table->readable() || row + 1 > table->count()) return false;
    return table->remove(row + 1);
}

}  // namespace leave
