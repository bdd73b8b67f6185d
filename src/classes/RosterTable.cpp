#include "classes/RosterTable.h"

#include <QDir>
#include <QFileInfo>

#include "classes/RosterRules.h"

namespace roster {

bool ensureTable(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    // The semester's folder may be missing too (a semester whose folders were deleted meanwhile).
    QDir().mkpath(QFileInfo(path).absolutePath());
    return Table::create(path, schemas::roster());
}

std::optional<QList<Record>> load(const QString& path) {
    if (!QFileInfo::exists(path)) return QList<Record>{};
    const auto table = Table::open(path);
    return table ? table->readAll() : std::nullopt;
}

std::optional<QStringList> studentBoxes(const QString& path, int record) {
    if (record < 1 || !QFileInfo::exists(path)) return std::nullopt;
    const auto table = Table::open(path);
    if (!table || record > table->count()) return std::nullopt;
    const Record values = table->record(record);
    QStringList boxes;
    boxes << QString::number(record);
    for (int field = Name; field < kFieldCount; ++field) boxes << values.value(field).toString();
    return boxes;
}

int addStudent(const QString& path, const QStringList& boxes) {
    if (!ensureTable(path)) return -1;
    const auto table = Table::open(path);
    if (!table || !table->readable()) return -1;
    const int n = table->count();
    return table->append(recordFromBoxes(n + 1, boxes)) ? n : -1;
}

bool modifyStudent(const QString& path, int row, const QStringList& boxes) {
    if (row < 0) return false;
    if (!ensureTable(path)) return false;
    const auto table = Table::open(path);
    if (!table || row + 1 > table->count()) return false;
    return table->writeRecord(row + 1, recordFromBoxes(toInteger(boxes.value(Number)), boxes));
}

bool deleteStudent(const QString& path, int row) {
    if (row < 0 || !QFileInfo::exists(path)) return false;
    const auto table = Table::open(path);
    if (!table || row + 1 > table->count()) return false;
    return table->remove(row + 1);
}

}  // namespace roster
