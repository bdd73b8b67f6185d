#include "classes/RosterTable.h"

#include <QDir>
#include <QFileInfo>

#include "classes/RosterRules.h"
#include "store/FieldFit.h"

namespace roster {

bool ensureTable(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    // The semester's folder may be missing too (a semester whose folders were deleted meanwhile).
    QDir().mkpath(QFileInfo(path).absolutePath());
    return Table::create(path, schemas::roster());
}

namespace {
// Tables made before 姓名, 父亲 and 母亲 held 20 bytes keep their 8 (the phone fields their 11)
// until widened here; only the limits change, never a stored value.
bool widenToSchema(Table& table) {
    return fieldfit::widenTo(table, schemas::roster());
}
}  // namespace

std::unique_ptr<Table> openForWriting(const QString& path) {
    if (!ensureTable(path)) return nullptr;
    auto table = Table::open(path);
    if (!table || !widenToSchema(*table)) return nullptr;
    return table;
}

std::optional<QList<Record>> load(const QString& path) {
    if (!QFileInfo::exists(path)) return QList<Record>{};
    const auto table = Table::open(path);
    if (!table || !table->readable()) return std::nullopt;
    // Widened as soon as the roster is shown; a table that cannot be written is still listed.
    widenToSchema(*table);
    return table->readAll();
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
    const auto table = openForWriting(path);
    // A roster whose records cannot be read gets no student numbered as if it were empty.
    if (!table || !table->readable()) return -1;
    const int n = table->count();
    return table->append(recordFromBoxes(n + 1, boxes)) ? n : -1;
}

bool modifyStudent(const QString& path, int row, const QStringList& boxes) {
    if (row < 0) return false;
    const auto table = openForWriting(path);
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
