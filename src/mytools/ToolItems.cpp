/*
 * Keeps the list of one tab. A table shared by all tabs holds the records (number, tab, stored
 * path, display name), and the tab folder holds the entries themselves. syncAndRead makes this
 * tab's records match the folder's visible entries: it keeps known ones in order, appends new
 * ones, then renumbers every record. Callers' row indices count only this tab's records, and
 * tabRecordNumbers turns them into 1-based record numbers. Paths too long for the field are stored
 * cut short and found again through PathResolver. Disk changes are made only for entries directly
 * inside the tab folder that also lie inside the tools area, the tab folder's parent.
 */
#include "mytools/ToolItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "base/FsHelpers.h"
#include "base/GbkText.h"

namespace {

enum Column { NumberCol = 0, TabCol = 1, PathCol = 2, NameCol = 3 };

// A record missing trailing columns reads them as empty text, so a short record compares as if
// those fields were empty.
QString field(const Record& r, int col) {
    return col < r.size() ? r.at(col).toString() : QString();
}

// The number 0 is only a placeholder until renumber sets it. An empty display name makes captionOf
// fall back to the file name.
Record newRecord(int number, const QString& tab, const QString& path,
                 const QString& displayName = {}) {
    return Record{number, tab, path, displayName};
}

bool sameRecords(const QList<Record>& a, const QList<Record>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Record& x = a.at(i);
        const Record& y = b.at(i);
        // Numbers are compared as integers, so a number read back as text, such as "3", still
        // equals 3.
        if (x.value(NumberCol).toInt() != y.value(NumberCol).toInt()) return false;
        for (int c : {TabCol, PathCol, NameCol})
            if (field(x, c) != field(y, c)) return false;
    }
    return true;
}

// 二级 holds at most this many GBK bytes; a longer path is kept cut short.
int pathLimit() {
    // Computed once, from the schema's path column. It falls back to 255 when the schema has no
    // such column or gives it no positive length.
    static const int limit = [] {
        const Schema& s = schemas::toolItems();
        return s.size() > PathCol && s.at(PathCol).maxLength > 0 ? s.at(PathCol).maxLength : 255;
    }();
    return limit;
}

// A path as the table keeps it.
QString storedForm(const QString& path) {
    return gbk::truncate(path, pathLimit());
}

// Turns paths read from the table back into the entries they stand for. Only a path that fills
// the field may have been cut short; it is looked up among the folder's entries, listed once.
class PathResolver {
public:
    explicit PathResolver(QString folder) : m_folder(std::move(folder)) {}
    QString real(const QString& stored) {
        // A stored path at least one byte short of the limit is returned as is. With a limit of
        // 255, a 253-byte path is returned unchanged, while 254- or 255-byte paths are looked up.
        if (m_folder.isEmpty() || gbk::byteLength(stored) < pathLimit() - 1) return stored;
        // The folder is listed only on the first lookup that needs it, so a loop over many rows
        // lists it at most once. A stored path with no matching entry comes back unchanged.
        if (!m_listed) {
            m_listed = true;
            for (const QString& e : ToolItems::folderEntries(m_folder))
                m_byStored.insert(storedForm(e), e);
        }
        return m_byStored.value(stored, stored);
    }

private:
    QString m_folder;
    bool m_listed = false;
    QHash<QString, QString> m_byStored;
};

// Every record of every tab is numbered 1..n in list order. An empty record first gets a column so
// the number has a place.
void renumber(QList<Record>& records) {
    for (qsizetype i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        if (r.isEmpty()) r.append(0);
        r[NumberCol] = int(i + 1);
    }
}

}  // namespace

ToolItems::ToolItems(QString tablePath, QString tab, QString folder)
    : m_table(std::move(tablePath)), m_tab(std::move(tab)), m_folder(std::move(folder)) {}

void ToolItems::ensureStorage() const {
    // The table and its parent folders are made only when the file is missing. A table that exists
    // but cannot be read is left alone.
    if (!QFileInfo::exists(m_table)) {
        QDir().mkpath(QFileInfo(m_table).absolutePath());
        Table::create(m_table, schemas::toolItems());
    }
    if (usable() && !QFileInfo(m_folder).isDir()) QDir().mkpath(m_folder);
}

bool ToolItems::isHiddenName(const QString& name) {
    return name.startsWith(QLatin1String(".~")) || name.startsWith(QLatin1String("~$"));
}

// Each entry is given as folder + '/' + name, sub-folders before files. Names for which
// isHiddenName holds are left out.
QStringList ToolItems::folderEntries(const QString& folder) {
    QStringList entries;
    const QString base = folder + u'/';
    const QStringList folders = fs::listFolders(folder, false);
    const QStringList files = fs::listFiles(folder, QStringLiteral("*.*"), false, false);
    entries.reserve(folders.size() + files.size());
    for (const QString& name : folders)
        if (!isHiddenName(name)) entries << base + name;
    for (const QString& name : files)
        if (!isHiddenName(name)) entries << base + name;
    return entries;
}

// Example: records [A/x, B/y, A/z], with A's folder holding z and w, become [B/y #1, A/z #2, A/w
// #3]. Here x is gone from the folder, B's record passes through untouched, and w is new with an
// empty display name.
bool ToolItems::syncRecords(QList<Record>& records, const QString& tab,
                            const QStringList& entries) {
    // Entries are compared in the form the table keeps them, so a path too long for the field
    // still finds its record.
    QSet<QString> present;
    present.reserve(entries.size());
    for (const QString& e : entries) present.insert(storedForm(e));
    QSet<QString> known;
    QList<Record> result;
    result.reserve(records.size() + entries.size());
    for (const Record& r : records) {
        if (field(r, TabCol) != tab) {
            result << r;
            continue;
        }
        const QString path = field(r, PathCol);
        if (!present.contains(path)) continue;  // its entry is gone
        known.insert(path);
        result << r;
    }
    for (const QString& e : entries) {
        const QString stored = storedForm(e);
        if (known.contains(stored)) continue;
        known.insert(stored);
        result << newRecord(0, tab, stored);
    }
    renumber(result);
    // Gives false when the renumbered result equals the input, so callers write the table only on
    // a real change.
    if (sameRecords(records, result)) return false;
    records = std::move(result);
    return true;
}

bool ToolItems::sync() const {
    return syncAndRead().has_value();
}

// A table that cannot be read is left exactly as it is: writing the folder's entries over it would
// cost every other tab its items and every item its display name.
std::optional<QList<Record>> ToolItems::syncAndRead() const {
    // An unusable tab gives an empty list without touching the table. An unreadable table gives
    // nullopt and is never written.
    if (!usable()) return QList<Record>{};
    ensureStorage();
    const QStringList entries = folderEntries(m_folder);
    auto t = Table::open(m_table);
    std::optional<QList<Record>> records = t ? t->readAll() : std::nullopt;
    if (records && syncRecords(*records, m_tab, entries)) t->replaceAll(*records);
    return records;
}

// Position k of the result is row k of the tab, so numbers.at(row) - 1 is that row's index in the
// record list.
QList<int> ToolItems::tabRecordNumbers(const QList<Record>& records, const QString& tab) {
    QList<int> numbers;
    for (qsizetype i = 0; i < records.size(); ++i)
        if (field(records.at(i), TabCol) == tab) numbers << int(i + 1);
    return numbers;
}

QList<ToolRow> ToolItems::rowsOf(const QList<Record>& records) const {
    QList<ToolRow> rows;
    rows.reserve(records.size());
    // A single resolver serves all rows, so the folder is listed at most once per call.
    PathResolver resolver(m_folder);
    for (const Record& r : records) {
        if (field(r, TabCol) != m_tab) continue;
        const QString path = resolver.real(field(r, PathCol));
        rows << ToolRow{path, captionOf(path, field(r, NameCol))};
    }
    return rows;
}

// Reads the table as it is, without syncing it with the folder.
std::optional<QList<ToolRow>> ToolItems::rows() const {
    auto t = Table::open(m_table);
    const auto records = t ? t->readAll() : std::nullopt;
    if (!records) return std::nullopt;
    return rowsOf(*records);
}

std::optional<QList<ToolRow>> ToolItems::refresh() const {
    // An unusable tab is only read. Otherwise the table is synced first, and nullopt means it
    // could not be read.
    if (!usable()) return rows();
    const auto records = syncAndRead();
    if (!records) return std::nullopt;
    return rowsOf(*records);
}

QString ToolItems::pathOfRow(int row) const {
    if (row < 0) return {};
    auto t = Table::open(m_table);
    const auto read = t ? t->readAll() : std::nullopt;
    if (!read) return {};
    const QList<Record>& records = *read;
    const QList<int> numbers = tabRecordNumbers(records, m_tab);
    if (row >= numbers.size()) return {};
    return PathResolver(m_folder).real(field(records.at(numbers.at(row) - 1), PathCol));
}

// Both moves share their checks and their write: a row of this tab other than the first is
// taken, the records are put in their new order, renumbered and written in one transaction.
template <typename Reorder>
ToolItems::MoveResult ToolItems::moveRow(int row, Reorder reorder) const {
    auto t = Table::open(m_table);
    // A negative row skips the read, which ends in NoRow.
    const auto read = t && row >= 0 ? t->readAll() : std::nullopt;
    if (!read) return MoveResult::NoRow;
    const QList<Record>& records = *read;
    const QList<int> numbers = tabRecordNumbers(records, m_tab);
    if (row >= numbers.size()) return MoveResult::NoRow;
    // Row 0 is refused before any reorder, so both reorder functions can rely on row - 1 existing.
    if (row == 0) return MoveResult::AlreadyFirst;
    QList<Record> result = reorder(records, numbers);
    renumber(result);
    t->replaceAll(result);
    return MoveResult::Moved;
}

ToolItems::MoveResult ToolItems::moveForward(int row) const {
    // Example: tab records at numbers [2, 4, 5, 7], row 2 (number 5). Records 4 and 7 are moved to
    // the end, giving record order 1, 2, 3, 5, 6, 4, 7. The tab's order is then 2, 5, 4, 7.
    return moveRow(row, [row](const QList<Record>& records, const QList<int>& numbers) {
        // The row before and every row after the selected one go to the end of the table in
        // their order, which leaves the selected row in front of its former predecessor.
        QSet<int> taken{numbers.at(row - 1)};
        for (int k = row + 1; k < numbers.size(); ++k) taken.insert(numbers.at(k));
        QList<Record> kept, moved;
        for (qsizetype i = 0; i < records.size(); ++i)
            (taken.contains(int(i + 1)) ? moved : kept) << records.at(i);
        return kept << moved;
    });
}

ToolItems::MoveResult ToolItems::moveToFront(int row) const {
    // Other tabs' records come first, then this tab's with the chosen row at their head. Example:
    // [A1, B1, A2], row 1 of A, becomes [B1, A2, A1].
    return moveRow(row, [this, row](const QList<Record>& records, const QList<int>&) {
        QList<Record> result, tabRecords;
        for (const Record& r : records) (field(r, TabCol) == m_tab ? tabRecords : result) << r;
        result << tabRecords.at(row);
        tabRecords.removeAt(row);
        return result << tabRecords;
    });
}

int ToolItems::removeRows(QList<int> rows, QStringList* toRemove) const {
    auto t = Table::open(m_table);
    const auto read = t ? t->readAll() : std::nullopt;
    if (!read) return 0;
    const QList<Record>& records = *read;
    const QList<int> numbers = tabRecordNumbers(records, m_tab);

    // Sorting first lets unique drop every repeated row, and rows are then handled from the
    // highest down.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> doomed;
    PathResolver resolver(m_folder);
    for (int row : rows) {
        // Every valid row loses its record, even when its entry fails the disk checks. The count
        // returned is the number of records removed this way.
        if (row < 0 || row >= numbers.size()) continue;
        const int number = numbers.at(row);
        const QString path = resolver.real(field(records.at(number - 1), PathCol));
        // A record could name anything (a table from another work folder, a damaged file): the
        // disk is touched only for entries of this tab's own folder, and only where that folder
        // really lies inside the tools area.
        if (usable() && isDirectlyInside(path, m_folder) && fs::liesInside(path, area())) {
            // With toRemove, the entries are only collected for the caller to remove. Otherwise
            // each is removed at once.
            if (toRemove)
                *toRemove << path;
            else
                fs::removeEntry(path);
        }
        doomed << number;
    }
    if (!doomed.isEmpty()) t->removeMany(doomed);
    return int(doomed.size());
}

bool ToolItems::rename(int row, const QString& newName) const {
    if (!usable() || newName.isEmpty()) return false;
    auto t = Table::open(m_table);
    const auto read = t ? t->readAll() : std::nullopt;
    if (!read) return false;
    const QList<Record>& records = *read;
    const QList<int> numbers = tabRecordNumbers(records, m_tab);
    if (row < 0 || row >= numbers.size()) return false;
    // The new name keeps the old entry's extension. Example: "calc.exe" renamed to "tool" becomes
    // "tool.exe".
    const QString oldPath =
        PathResolver(m_folder).real(field(records.at(numbers.at(row) - 1), PathCol));
    const QString ext = fs::extension(oldPath);
    const QString newPath = m_folder + u'/' + newName + ext;
    if (!fs::isSafeName(newName + ext) || !isDirectlyInside(oldPath, m_folder) ||
        !fs::liesInside(oldPath, area()) || !fs::liesInside(newPath, area()))
        return false;
    if (!fs::validatedRename(oldPath, newPath)) return false;
    // The path column is not written here. Only the typed name goes into the display-name column.
    t->write(numbers.at(row), kDisplayName, newName);
    return true;
}

// Gives the entries of the chosen rows, highest row first and without repeats. An entry is
// included only when it passes the same folder and area checks as removal.
QStringList ToolItems::entriesOfRows(QList<int> rows) const {
    QStringList out;
    if (!usable()) return out;
    auto t = Table::open(m_table);
    const auto read = t ? t->readAll() : std::nullopt;
    if (!read) return out;
    const QList<int> numbers = tabRecordNumbers(*read, m_tab);
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    PathResolver resolver(m_folder);
    for (int row : rows) {
        if (row < 0 || row >= numbers.size()) continue;
        const QString path = resolver.real(field(read->at(numbers.at(row) - 1), PathCol));
        if (isDirectlyInside(path, m_folder) && fs::liesInside(path, area())) out << path;
    }
    return out;
}

QString ToolItems::area() const {
    // The tools area is the parent of the tab folder. It is empty when no folder is set.
    return m_folder.isEmpty() ? QString() : QFileInfo(m_folder).path();
}

QString ToolItems::containingFolder(const QString& path) {
    QString entry = path;
    // For a ".lnk" file (in any letter case) with a readable target, the folder of the target is
    // given. Otherwise the folder of the path itself.
    if (fs::extension(path).compare(QStringLiteral(".lnk"), Qt::CaseInsensitive) == 0) {
        const QString target = fs::shortcutTarget(path);
        if (!target.isEmpty()) entry = target;
    }
    return fs::parentFolder(entry);
}

bool ToolItems::removeTabRecords(const QString& tablePath, const QString& tab) {
    auto t = Table::open(tablePath);
    const auto read = t ? t->readAll() : std::nullopt;
    if (!read) return false;
    const QList<int> numbers = tabRecordNumbers(*read, tab);
    // A tab with no records counts as done. An unreadable table gives false.
    return numbers.isEmpty() || t->removeMany(numbers);
}

// Compares only the cleaned parent path against the cleaned folder, as case-sensitive text,
// without resolving links. That is why callers also check liesInside. Example: "C:\t\a\x.exe" is
// inside "C:/t/a", but "C:/t/a/sub/x" is not.
bool ToolItems::isDirectlyInside(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QFileInfo fi(clean);
    const QString name = fi.fileName();
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    return fi.path() == QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

QString ToolItems::storedPath(const QString& path) {
    return storedForm(path);
}

QString ToolItems::captionOf(const QString& path, const QString& displayName) {
    return displayName.isEmpty() ? fs::fileName(path, false) : displayName;
}

// Bytes are rounded up to whole KB, then to MB with one decimal, and a trailing ".0" is dropped.
// For example, 1,572,864 bytes gives 1536 KB, shown as "1.5". A single byte gives 1 KB, which
// rounds to "0". Negative sizes count as 0.
QString ToolItems::megabytes(qint64 bytes) {
    const qint64 kb = (std::max<qint64>(bytes, 0) + 1023) / 1024;
    const double mb = std::round(double(kb) / 1024.0 * 10.0) / 10.0;
    QString text = QString::number(mb, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

ToolItemInfo ToolItems::info(const QString& path) {
    const QFileInfo fi(path);
    // A shortcut's own file is measured; a link made as a shortcut has no size of its own here.
    const qint64 bytes = (fi.isSymLink() || fi.isDir()) ? 0 : fi.size();
    // When the file system reports no creation time, the last-modified time is shown instead.
    QDateTime created = fi.birthTime();
    if (!created.isValid()) created = fi.lastModified();
    ToolItemInfo info;
    info.folder = QStringLiteral("文件目录：") + QDir::toNativeSeparators(containingFolder(path));
    info.size = QStringLiteral("文件大小：") + megabytes(bytes) + QStringLiteral("MB");
    info.created = QStringLiteral("创建时间：") +
                   created.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return info;
}
