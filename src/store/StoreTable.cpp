/*
 * Implements a table of records kept in an SQLite table named records, addressed by 1-based
 * position through an in-memory list of row ids, with each record's values also held packed in
 * memory. Reads take values from that copy after ensureLoaded or refresh has filled it. Each
 * mutation opens a WriteTransaction, runs its statements and commits, and only then patches the
 * in-memory ids and rows, so the copy changes only after a successful commit. Values are
 * normalized per field and turned into Stored form, sealed with the key and the record's id when a
 * key is set, before binding. The store_detail helpers build the f1..fn column SQL and bind Stored
 * values.
 */
#include <QDebug>
#include <QFileInfo>

#include "store/StoreInternal.h"

// The table: records by position, reads from memory, one transaction per mutation.

namespace store_detail {

// Maps each Stored kind to the matching sqlite3_bind call and returns its SQLite result code.
// SQLITE_TRANSIENT makes SQLite copy the bytes, so v need not outlive the statement step.
// SQLITE_MISUSE comes back only for a kind outside the four cases.
int bind(sqlite3_stmt* st, int index, const Stored& v) {
    switch (v.kind) {
        case Stored::Null:
            return sqlite3_bind_null(st, index);
        case Stored::Int:
            return sqlite3_bind_int64(st, index, v.i);
        case Stored::Text:
            return sqlite3_bind_text(st, index, v.bytes.constData(), int(v.bytes.size()),
                                     SQLITE_TRANSIENT);
        case Stored::Blob:
            // An empty blob is bound as a zero-length zeroblob, so the column holds a blob of
            // length 0.
            if (v.bytes.isEmpty()) return sqlite3_bind_zeroblob(st, index, 0);
            return sqlite3_bind_blob(st, index, v.bytes.constData(), int(v.bytes.size()),
                                     SQLITE_TRANSIENT);
    }
    return SQLITE_MISUSE;
}

// Columns are named f followed by the 1-based field position: n=3 gives "f1,f2,f3".
QByteArray columnList(int n) {
    QByteArray out;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += ',';
        out += 'f' + QByteArray::number(i);
    }
    return out;
}

// n=3 gives "?,?,?"; n=0 gives an empty string.
QByteArray placeholders(int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i) out += i ? ",?" : "?";
    return out;
}

// n=2 gives "f1=?,f2=?". Its placeholders take bind indices 1..n, so the "WHERE id=?" that callers
// append takes index n+1.
QByteArray assignments(int n) {
    QByteArray out;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += ',';
        out += 'f' + QByteArray::number(i) + "=?";
    }
    return out;
}

}  // namespace store_detail

const Schema& Table::schema() const {
    return d->schema;
}
QString Table::path() const {
    return d->path;
}
bool Table::isProtected() const {
    return d->key != nullptr;
}

// Asking SQLite whether another connection committed takes a file lock, far more than a read from
// memory; callers that count on every turn of a loop must not pay that for each record.
int Table::count() const {
    // A table that cannot be loaded counts as 0, the same as an empty one.
    return d->ensureLoaded() ? int(d->ids.size()) : 0;
}

// Names match case-insensitively and the first match wins; an unknown name gives -1.
int Table::fieldIndex(const QString& name) const {
    for (int i = 0; i < d->fieldCount(); ++i)
        if (d->schema.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Table::read(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    // When rowOf finds no row but has set f to a known field, the field's empty value is returned.
    // If f is still -1, the result is an invalid QVariant.
    return row ? d->unpack(*row, f) : f < 0 ? QVariant() : d->emptyValue(f);
}

QString Table::text(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    if (!row) return {};
    // Text cells are decoded straight from the packed bytes as UTF-8, skipping unpack. A missing
    // row gives an empty string here, not the field's empty value.
    if (d->schema.at(f).type == FieldType::Text) return QString::fromUtf8(d->cellView(*row, f));
    return d->unpack(*row, f).toString();
}

int Table::integer(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    if (!row) return 0;
    if (d->schema.at(f).type == FieldType::Integer)
        return qFromLittleEndian<qint32>(d->cellView(*row, f).data());
    return d->unpack(*row, f).toInt();
}

QDateTime Table::dateTime(int record, const QString& field) const {
    int f = -1;
    const QByteArray* row = d->rowOf(record, field, "read", &f);
    return row ? d->unpack(*row, f).toDateTime() : QDateTime();
}

Record Table::record(int record) const {
    // Positions are 1-based, hence record - 1. A failed load or an out-of-range position gives
    // emptyRecord.
    if (!d->ensureLoaded() || !d->inRange(record)) return d->emptyRecord();
    return d->unpackAll(d->rows.at(record - 1));
}

std::optional<QList<Record>> Table::readAll() const {
    // refresh is used here rather than ensureLoaded, and nullopt keeps an unreadable table apart
    // from an empty list.
    if (!d->refresh()) return std::nullopt;
    QList<Record> all;
    all.reserve(d->rows.size());
    for (const QByteArray& row : std::as_const(d->rows)) all.append(d->unpackAll(row));
    return all;
}

bool Table::readable() const {
    return d->refresh();
}

// The path is shown absolute and in native form.
QString Table::unreadableMessage(const QString& path) {
    return tr("数据表“%1”无法读取，可能已损坏。\n为了不丢失其中的记录，程序没有改动它；"
              "请从备份中恢复这个文件。")
        .arg(nativePath(QFileInfo(path).absoluteFilePath()));
}

bool Table::write(int record, const QString& field, const QVariant& value) {
    // The field is resolved before any transaction, so an unknown name fails without opening one.
    const int f = d->fieldOf(field, "write");
    if (f < 0) return false;
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(record)) return false;
    // The same normalized value is stored and cached, so memory matches what was written.
    const QVariant v = d->normalize(f, value);
    // Columns are 1-based, so field 0 is f1.
    Statement st(d->db, "UPDATE records SET f" + QByteArray::number(f + 1) + "=? WHERE id=?");
    const qint64 id = d->ids.at(record - 1);
    // toStored gets the record's id, so a sealed value is tied to that record.
    if (!st.ok() || bind(st.get(), 1, d->toStored(f, v, d->key.get(), id)) != SQLITE_OK ||
        sqlite3_bind_int64(st.get(), 2, id) != SQLITE_OK || st.step() != SQLITE_DONE ||
        !t.commit()) {
        d->warn("write");
        return false;
    }
    // Memory is patched only after commit: the row is unpacked, one value replaced and repacked.
    Record row = d->unpackAll(d->rows.at(record - 1));
    row[f] = v;
    d->rows[record - 1] = d->pack(row);
    return true;
}

bool Table::writeRecord(int record, const Record& values) {
    const int n = int(values.size());
    // More values than fields is refused before a transaction opens. Fewer are allowed: only the
    // first n fields change and the rest keep their values.
    if (n > d->fieldCount()) {
        qWarning("Table %s: %d values for %d fields", qUtf8Printable(nativePath(d->path)), n,
                 d->fieldCount());
        return false;
    }
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(record)) return false;
    // With no values, a valid position succeeds without running any SQL.
    if (n == 0) return true;
    Record normalized;
    // With 2 values this reads "UPDATE records SET f1=?,f2=? WHERE id=?", and the id is bound at
    // index 3.
    Statement st(d->db, "UPDATE records SET " + assignments(n) + " WHERE id=?");
    bool ok = st.ok();
    for (int f = 0; ok && f < n; ++f) {
        normalized.append(d->normalize(f, values.at(f)));
        ok = bind(st.get(), f + 1,
                  d->toStored(f, normalized.last(), d->key.get(), d->ids.at(record - 1))) ==
             SQLITE_OK;
    }
    ok = ok && sqlite3_bind_int64(st.get(), n + 1, d->ids.at(record - 1)) == SQLITE_OK &&
         st.step() == SQLITE_DONE && t.commit();
    if (!ok) {
        d->warn("writeRecord");
        return false;
    }
    Record row = d->unpackAll(d->rows.at(record - 1));
    for (int f = 0; f < n; ++f) row[f] = normalized.at(f);
    d->rows[record - 1] = d->pack(row);
    return true;
}

bool Table::append(const Record& values) {
    return appendMany({values});
}

bool Table::appendMany(const QList<Record>& records) {
    if (d->tooManyValues(records)) return false;
    // An empty list succeeds without opening a transaction.
    if (records.isEmpty()) return true;
    Impl::WriteTransaction t(*d, false);
    QList<qint64> newIds;
    QList<QByteArray> newRows;
    if (!t.ok() || !d->insertAll(records, &newIds, &newRows, d->loaded) || !t.commit()) {
        d->warn("append");
        return false;
    }
    // New ids and rows are added to memory only if the table was already loaded; otherwise the
    // next load reads them.
    if (d->loaded) {
        d->ids += newIds;
        d->rows += newRows;
    }
    return true;
}

bool Table::replaceAll(const QList<Record>& records) {
    if (d->tooManyValues(records)) return false;
    Impl::WriteTransaction t(*d, false);
    QList<qint64> newIds;
    QList<QByteArray> newRows;
    if (!t.ok() || !d->exec("DELETE FROM records") ||
        !d->insertAll(records, &newIds, &newRows, true) || !t.commit()) {
        d->warn("replaceAll");
        return false;
    }
    // The whole content is known now: no need to read it back.
    d->ids = std::move(newIds);
    d->rows = std::move(newRows);
    d->dataVersion = t.version();
    d->loaded = true;
    return true;
}

bool Table::clear() {
    // Goes through replaceAll, so the table is left loaded with no rows.
    return replaceAll({});
}

bool Table::remove(int record) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(record)) return false;
    Statement st(d->db, "DELETE FROM records WHERE id=?");
    if (!st.ok() || sqlite3_bind_int64(st.get(), 1, d->ids.at(record - 1)) != SQLITE_OK ||
        st.step() != SQLITE_DONE || !t.commit()) {
        d->warn("remove");
        return false;
    }
    // Later positions shift down by one: removing 2 of 4 records makes the old 3 the new 2.
    d->ids.removeAt(record - 1);
    d->rows.removeAt(record - 1);
    return true;
}

// Positions name the records as they are before the call. Positions where there is no record
// change nothing (and make the result false); the others are removed all the same.
bool Table::removeMany(QList<int> records) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok()) return false;
    // Sorting and dropping duplicates means a position listed twice is deleted once.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    bool allInRange = true;
    // doomed flags records by their old position, so after commit the in-memory lists are rebuilt
    // in one pass and keep their order. Example: removing {3,1,3} from 4 records deletes the first
    // and third, and the old 2 and 4 become 1 and 2.
    QList<bool> doomed(d->ids.size(), false);
    Statement st(d->db, "DELETE FROM records WHERE id=?");
    bool ok = st.ok();
    for (int r : records) {
        if (!d->inRange(r)) {
            allInRange = false;
            continue;
        }
        doomed[r - 1] = true;
        ok = ok && sqlite3_bind_int64(st.get(), 1, d->ids.at(r - 1)) == SQLITE_OK &&
             st.step() == SQLITE_DONE;
        // reset lets the same statement run again for the next id. Once ok is false, no further
        // deletes are stepped.
        st.reset();
    }
    // On failure memory is left as it was.
    if (!ok || !t.commit()) {
        d->warn("removeMany");
        return false;
    }
    QList<qint64> keptIds;
    QList<QByteArray> keptRows;
    for (qsizetype i = 0; i < doomed.size(); ++i) {
        if (doomed.at(i)) continue;
        keptIds.append(d->ids.at(i));
        keptRows.append(d->rows.at(i));
    }
    d->ids = std::move(keptIds);
    d->rows = std::move(keptRows);
    return allInRange;
}

bool Table::widenText(int field, int maxLength) {
    if (field < 0 || field >= d->schema.size()) return false;
    const Field& f = d->schema.at(field);
    // Only Text fields can be widened, up to kMaxTextBytes. A length not above the current limit
    // succeeds with no write.
    if (f.type != FieldType::Text || maxLength > kMaxTextBytes) return false;
    if (maxLength <= f.maxLength) return true;
    Impl::WriteTransaction t(*d, false);
    if (!t.ok()) return false;
    // The WHERE clause also checks the type, and sqlite3_changes must be exactly 1, so only that
    // one field row may change.
    Statement st(d->db, "UPDATE fields SET max_length=? WHERE pos=? AND type=?");
    if (!st.ok() || sqlite3_bind_int(st.get(), 1, maxLength) != SQLITE_OK ||
        sqlite3_bind_int(st.get(), 2, field + 1) != SQLITE_OK ||
        sqlite3_bind_int(st.get(), 3, int(FieldType::Text)) != SQLITE_OK ||
        st.step() != SQLITE_DONE || sqlite3_changes(d->db) != 1 || !t.commit()) {
        d->warn("widenText");
        return false;
    }
    d->schema[field].maxLength = maxLength;
    d->loaded = false;  // values in memory were cut to the old limit
    return true;
}

bool Table::swap(int a, int b) {
    Impl::WriteTransaction t(*d, true);
    if (!t.ok() || !d->inRange(a) || !d->inRange(b)) return false;
    // The transaction is opened and both positions are checked before equal positions are accepted
    // as a no-op.
    if (a == b) return true;
    const int n = d->fieldCount();
    const qint64 ids[2] = {d->ids.at(a - 1), d->ids.at(b - 1)};
    Statement put(d->db, "UPDATE records SET " + assignments(n) + " WHERE id=?");
    bool ok = put.ok();
    // The two branches differ in whether values are resealed or moved as stored bytes; both write
    // full rows with the same UPDATE.
    if (d->key && d->recordBound) {
        // Sealed values are bound to their record: each is sealed anew for the one it moves to.
        const QByteArray* rows[2] = {&d->rows.at(a - 1), &d->rows.at(b - 1)};
        for (int i = 0; ok && i < 2; ++i) {
            // Each target id i takes the values of the other record, unpacked from memory.
            const Record values = d->unpackAll(*rows[1 - i]);
            for (int c = 0; ok && c < n; ++c)
                ok = bind(put.get(), c + 1, d->toStored(c, values.at(c), d->key.get(), ids[i])) ==
                     SQLITE_OK;
            ok = ok && sqlite3_bind_int64(put.get(), n + 1, ids[i]) == SQLITE_OK &&
                 put.step() == SQLITE_DONE;
            put.reset();
        }
    } else {
        // The stored values change places as they are, sealed or not: each stays in its own field.
        Statement get(d->db, "SELECT " + columnList(n) + " FROM records WHERE id=?");
        ok = ok && get.ok();
        QList<sqlite3_value*> values[2];
        for (int i = 0; ok && i < 2; ++i) {
            sqlite3_bind_int64(get.get(), 1, ids[i]);
            ok = get.step() == SQLITE_ROW;
            for (int c = 0; ok && c < n; ++c) {
                // The value is duplicated because column values become invalid once the statement
                // is reset. A null duplicate counts as failure.
                values[i].append(sqlite3_value_dup(sqlite3_column_value(get.get(), c)));
                ok = values[i].last() != nullptr;
            }
            get.reset();
        }
        for (int i = 0; ok && i < 2; ++i) {
            for (int c = 0; ok && c < n; ++c)
                ok = sqlite3_bind_value(put.get(), c + 1, values[1 - i].at(c)) == SQLITE_OK;
            ok = ok && sqlite3_bind_int64(put.get(), n + 1, ids[i]) == SQLITE_OK &&
                 put.step() == SQLITE_DONE;
            put.reset();
        }
        // Every duplicate collected is freed, whether or not the swap succeeded.
        for (auto& list : values)
            for (sqlite3_value* v : list) sqlite3_value_free(v);
    }
    if (!ok || !t.commit()) {
        d->warn("swap");
        return false;
    }
    // Only the packed rows trade places; each id stays at its position, because the ids themselves
    // kept their rows and only the contents moved.
    d->rows.swapItemsAt(a - 1, b - 1);
    return true;
}
