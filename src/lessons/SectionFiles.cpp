#include "lessons/SectionFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "base/FsHelpers.h"
#include "base/GbkText.h"

namespace lessons {

namespace {

enum Column { L1 = 0, L2 = 1, L3 = 2, L4 = 3 };

QString field(const Record& r, int col) {
    return col < r.size() ? r.at(col).toString() : QString();
}

int pathLimit() {
    static const int limit = [] {
        const Schema& s = schemas::outline();
        return s.size() > L4 && s.at(L4).maxLength > 0 ? s.at(L4).maxLength : 255;
    }();
    return limit;
}

// Only a path that fills the field may have been cut short.
bool mayBeCut(const QString& stored) {
    return stored.size() * 2 >= pathLimit() - 1 && gbk::byteLength(stored) >= pathLimit() - 1;
}

bool isDirectlyInside(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QFileInfo fi(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    const QString name = fi.fileName();
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    return fi.path() == QDir::cleanPath(QDir::fromNativeSeparators(folder)) &&
           lessonfs::isInsideArea(path, folder);
}

}  // namespace

SectionFiles::SectionFiles(QString book, QString chapter, QString section, QString folder,
                           QString table, QString area)
    : m_book(std::move(book)),
      m_chapter(std::move(chapter)),
      m_section(std::move(section)),
      m_folder(std::move(folder)),
      m_table(std::move(table)),
      m_area(std::move(area)) {}

bool SectionFiles::insideArea() const {
    if (!usable()) return false;
    // The nearest part of the path that is there must resolve to a place inside the area (what is
    // missing below it the sync makes there): its content then lies inside the area.
    QString at = QDir::cleanPath(QDir::fromNativeSeparators(m_folder));
    while (!fs::presentOnDisk(at)) {
        const QString up = QFileInfo(at).path();
        if (up == at) return false;
        at = up;
    }
    return lessonfs::isInsideArea(at + QStringLiteral("/entry"), m_area);
}

bool SectionFiles::isEntry(const QString& path) const {
    return isDirectlyInside(path, m_folder) && lessonfs::isInsideArea(path, m_area);
}

QString SectionFiles::storedPath(const QString& path) {
    if (path.size() * 2 <= pathLimit()) return path;
    return gbk::truncate(path, pathLimit());
}

QStringList SectionFiles::folderEntries(const QString& folder) {
    QStringList entries;
    const QString base = folder + u'/';
    const QStringList folders = fs::listFolders(folder, false);
    const QStringList files = fs::listFiles(folder, QStringLiteral("*.*"), false, false);
    entries.reserve(folders.size() + files.size());
    // A copy cut short by an ended program leaves its temporary behind: it is no entry of ours.
    const auto temporary = [](const QString& name) {
        return name.startsWith(QLatin1String(".~")) &&
               (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String(".old")));
    };
    for (const QString& name : folders)
        if (!temporary(name)) entries << base + name;
    for (const QString& name : files)
        if (!temporary(name)) entries << base + name;
    return entries;
}

bool SectionFiles::syncRecords(QList<Record>& records, const QStringList& entries,
                               const QString& book, const QString& chapter,
                               const QString& section) {
    // One pass over each side with a set in between: no scan of the table per entry.
    QSet<QString> present;
    present.reserve(entries.size());
    for (const QString& e : entries) present.insert(storedPath(e));
    QSet<QString> known;
    known.reserve(entries.size());
    QList<Record> result;
    result.reserve(entries.size());
    for (const Record& r : records) {
        const QString path = field(r, L4);
        if (!present.contains(path) || known.contains(path)) continue;
        known.insert(path);
        result << Record{book, chapter, section, path};
    }
    for (const QString& e : entries) {
        const QString stored = storedPath(e);
        if (known.contains(stored)) continue;
        known.insert(stored);
        result << Record{book, chapter, section, stored};
    }
    if (result.size() == records.size()) {
        bool same = true;
        for (qsizetype i = 0; same && i < result.size(); ++i) {
            const Record& a = result.at(i);
            const Record& b = records.at(i);
            for (int c = L1; same && c <= L4; ++c) same = field(a, c) == field(b, c);
        }
        if (same) return false;
    }
    records = std::move(result);
    return true;
}

QList<SectionRow> SectionFiles::sync() const {
    // What lies behind a link out of the lesson folder is not the section's: not listed, and the
    // table keeps what it knew.
    if (!insideArea()) return {};
    if (!QFileInfo(m_folder).isDir()) QDir().mkpath(m_folder);
    auto t = Table::open(m_table);
    if (!t) {
        // The table only keeps the order; a lost or damaged one is made again.
        QDir().mkpath(QFileInfo(m_table).absolutePath());
        Table::create(m_table, schemas::outline());
        t = Table::open(m_table);
        if (!t) return {};
    }
    const QStringList entries = folderEntries(m_folder);
    // A table that cannot be read is never written over with the folder's entries alone.
    const auto read = t->readAll();
    if (!read) return {};
    QList<Record> records = *read;
    if (syncRecords(records, entries, m_book, m_chapter, m_section)) t->replaceAll(records);

    QHash<QString, QString> cut;  // stored form -> entry, for paths the field cut short
    for (const QString& e : entries)
        if (e.size() * 2 > pathLimit()) cut.insert(storedPath(e), e);
    QList<SectionRow> rows;
    rows.reserve(records.size());
    for (const Record& r : records) {
        const QString stored = field(r, L4);
        const QString path = cut.value(stored, stored);
        rows << SectionRow{path, fs::fileName(path, false)};
    }
    return rows;
}

QList<Record> SectionFiles::read() const {
    auto t = Table::open(m_table);
    return t ? t->readAll().value_or(QList<Record>{}) : QList<Record>{};
}

QString SectionFiles::realPath(const QString& stored) const {
    if (!mayBeCut(stored)) return stored;
    for (const QString& e : folderEntries(m_folder))
        if (storedPath(e) == stored) return e;
    return stored;
}

int SectionFiles::rowCount() const {
    auto t = Table::open(m_table);
    return t ? t->count() : 0;
}

QString SectionFiles::pathOfRow(int row) const {
    const QList<Record> records = read();
    if (row < 0 || row >= records.size()) return {};
    return realPath(field(records.at(row), L4));
}

QStringList SectionFiles::pathsOfRows(const QList<int>& rows) const {
    const QList<Record> records = read();
    QStringList out;
    for (int row : rows)
        if (row >= 0 && row < records.size()) out << realPath(field(records.at(row), L4));
    return out;
}

SectionFiles::MoveResult SectionFiles::move(Move kind, int row) const {
    auto t = Table::open(m_table);
    if (!t) return MoveResult::NoRow;
    const int n = t->count();
    if (row < 0 || row >= n) return MoveResult::NoRow;
    int other = 0;
    switch (kind) {
        case Move::Forward:
            if (row == 0) return MoveResult::AtTop;
            other = row - 1;
            break;
        case Move::ToTop:
            if (row == 0) return MoveResult::AtTop;
            other = 0;
            break;
        case Move::ToEnd:
            if (row == n - 1) return MoveResult::AtEnd;
            other = n - 1;
            break;
    }
    return t->swap(row + 1, other + 1) ? MoveResult::Moved : MoveResult::NoRow;
}

bool SectionFiles::rename(int row, const QString& typed) const {
    if (!usable() || typed.isEmpty()) return false;
    auto t = Table::open(m_table);
    if (!t || row < 0 || row >= t->count()) return false;
    const QString oldPath = realPath(t->text(row + 1, QStringLiteral("四级")));
    if (!isEntry(oldPath)) return false;
    const QString ext = fs::extension(oldPath);
    // The typed text is one name: a separator or ".." would carry the entry out of the section.
    if (!fs::isSafeName(typed + ext) || !fs::isSafeName(typed)) return false;
    const QString newPath = m_folder + u'/' + typed + ext;
    if (!fs::validatedRename(oldPath, newPath)) return false;
    t->write(row + 1, QStringLiteral("四级"), storedPath(newPath));
    return true;
}

QStringList SectionFiles::trashRows(const QList<int>& rows, const lessonfs::TrashFn& trash) const {
    QStringList failed;
    if (!usable()) return failed;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const QString& path : pathsOfRows(sorted)) {
        // A record could name anything (a damaged or copied table): only entries of this very
        // folder are touched.
        if (!isEntry(path) || !fs::presentOnDisk(path)) continue;
        if (!trash(path)) failed << path;
    }
    return failed;
}

void SectionFiles::removeForGood(const QStringList& paths) const {
    for (const QString& path : paths)
        if (isEntry(path)) lessonfs::removeInside(path, m_folder);
}

void SectionFiles::forgetReplaced(const QStringList& destinations) const {
    if (!destinations.isEmpty()) {
        if (auto t = Table::open(m_table)) {
            QSet<QString> replaced;
            for (const QString& d : destinations) replaced.insert(storedPath(d));
            const QList<Record> records = t->readAll().value_or(QList<Record>{});
            QList<int> doomed;
            for (qsizetype i = 0; i < records.size(); ++i)
                if (replaced.contains(field(records.at(i), L4))) doomed << int(i + 1);
            if (!doomed.isEmpty()) t->removeMany(doomed);
        }
    }
    sync();
}

// --- copies --------------------------------------------------------------------------------------

namespace copyjobs {

QList<Job> planDrop(const SectionFiles& files, const QStringList& paths, bool ctrl,
                    Prompter& prompter) {
    if (!files.usable() || !files.insideArea()) return {};
    filecopy::DropTarget target;
    target.folder = files.folder();
    // The question must see what is in the folder now, not what the last refresh saw.
    for (const SectionRow& row : files.sync()) target.listed.insert(fs::fileName(row.path, true));
    target.place = QStringLiteral("此节");
    return filecopy::planDrop(paths, ctrl, target, prompter);
}

}  // namespace copyjobs

}  // namespace lessons
