/*
 * Keeps the lesson outline: a list of books, each with its chapters, and sections under each
 * chapter. The outline lives in three outline tables in the program's table area, is mirrored by
 * folders under the lessons area, and has one file table per section. load() creates any missing
 * tables, reads books and chapters into m_books, and makes missing folders; sections are not
 * cached and are read from their table on every call. Adds make the folders first, then write the
 * row, and update memory last. Renames read every affected table into Edit records, rename the
 * folders, then commit the edits, and each failed step undoes the earlier ones. Deletes remove
 * folders at once or hand them to the caller, then drop matching rows; startSelection clamps a
 * saved selection to what the outline holds.
 */
#include "lessons/Outline.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <optional>

#include "base/FsHelpers.h"
#include "base/GbkText.h"
#include "store/FieldFit.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

namespace lessons {

namespace {

// Columns of a record: book name, chapter name, section name and, in section file tables, a stored
// path in L4; rows written to the outline tables leave L4 empty.
enum Column { L1 = 0, L2 = 1, L3 = 2, L4 = 3 };

// A record shorter than `col` reads as an empty name, so short rows never index out of range.
QString field(const Record& r, int col) {
    return col < r.size() ? r.at(col).toString() : QString();
}

// Pads the record with empty strings until `col` exists; for example, setting L4 on a two-field
// record first grows it to four fields.
void setField(Record& r, int col, const QString& value) {
    while (r.size() <= col) r.append(QString());
    r[col] = value;
}

// The stored-path length is L4's maxLength from the outline schema; it falls back to 255 when the
// schema has no fourth column or that limit is zero.
int pathLimit() {
    const Schema& s = schemas::outline();
    return s.size() > L4 && s.at(L4).maxLength > 0 ? s.at(L4).maxLength : 255;
}

// std::nullopt when the table is there but cannot be opened or read.
std::optional<QList<Record>> readTable(const QString& path) {
    // A table that does not exist reads as no rows, so a fresh workspace needs no special case; an
    // open table whose readAll yields nothing also gives std::nullopt.
    auto t = Table::open(path);
    if (t) return t->readAll();
    if (QFileInfo::exists(path)) return std::nullopt;
    return QList<Record>{};
}

// For read-only use an unreadable table is folded into no rows; readTable is used wherever that
// difference decides whether to write.
QList<Record> readAll(const QString& path) {
    return readTable(path).value_or(QList<Record>{});
}

// The parent folders are made first so that Table::create has a folder to write into.
void createIfMissing(const QString& path) {
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    Table::create(path, schemas::outline());
}

// One table's content before and after an operation. The edits of one operation are written
// one table after the other; when a write fails, those already written get their old content
// back, so the tables never tell half of a rename.
struct Edit {
    QString path;
    QList<Record> before;
    QList<Record> after;
    bool unreadable = false;  // the table could not be read: nothing may be written over it
};

// Any unreadable edit refuses the whole set before a single table is touched. Writes then go in
// order; when edit i fails, edits i-1 down to 0 are put back to `before`, newest first. The failed
// table itself is not rewritten, and errors while restoring are ignored. Example: with three edits
// where the second write fails, the first table is restored and false is returned.
bool commit(const QList<Edit>& edits) {
    for (const Edit& e : edits)
        if (e.unreadable) return false;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const Edit& e = edits.at(i);
        auto t = Table::open(e.path);
        if (t && t->replaceAll(e.after)) continue;
        for (qsizetype k = i - 1; k >= 0; --k) {
            if (auto back = Table::open(edits.at(k).path)) back->replaceAll(edits.at(k).before);
        }
        return false;
    }
    return true;
}

// Rows of an outline table with the name at `col` changed where the row matches `match`.
template <typename Match>
Edit renamed(const QString& path, int col, const QString& to, Match match) {
    // An unreadable table yields empty before/after with unreadable set, which makes commit()
    // refuse the whole operation.
    const auto rows = readTable(path);
    Edit e{path, rows.value_or(QList<Record>{}), {}, !rows};
    e.after = e.before;
    for (Record& r : e.after)
        if (match(r)) setField(r, col, to);
    return e;
}

// A stored path below `oldPrefix` moved below `newPrefix`, in the form the table keeps it.
QString movedPath(const QString& stored, const QString& oldPrefix, const QString& newPrefix) {
    // Only paths under oldPrefix change. For example, "X/old/a.doc" with prefixes "X/old/" and
    // "X/new/" becomes "X/new/a.doc", cut to pathLimit() by GBK length.
    if (!stored.startsWith(oldPrefix)) return stored;
    return gbk::truncate(newPrefix + stored.mid(oldPrefix.size()), pathLimit());
}

// Every section file table at `tableFile` (one file) or below `tableFolder`, as it will be after
// the rename: found at its new place, its names and its stored paths moved with it.
void addSectionTableEdits(QList<Edit>& edits, const QStringList& oldFiles,
                          const QString& oldTablePrefix, const QString& newTablePrefix, int col,
                          const QString& newName, const QString& oldLessonPrefix,
                          const QString& newLessonPrefix) {
    // Each table's path is rebuilt under the new prefix: with old prefix ".../B1" and new
    // ".../B2", ".../B1/C/S.edb" becomes ".../B2/C/S.edb". This is the place it will have once the
    // folder rename has run, which is before commit(). Every row gets the new name, not only
    // matching ones. A table is added only when it changes or is unreadable, so an unreadable
    // table still blocks the commit.
    for (const QString& oldFile : oldFiles) {
        const auto rows = readTable(oldFile);
        Edit e{newTablePrefix + oldFile.mid(oldTablePrefix.size()),
               rows.value_or(QList<Record>{}),
               {},
               !rows};
        e.after = e.before;
        for (Record& r : e.after) {
            setField(r, col, newName);
            setField(r, L4, movedPath(field(r, L4), oldLessonPrefix, newLessonPrefix));
        }
        if (e.after != e.before || e.unreadable) edits << e;
    }
}

QList<int> matchingRecords(const QList<Record>& records,
                           const std::function<bool(const Record&)>& match) {
    // Record numbers are 1-based (index + 1), the form removeMany is given below.
    QList<int> numbers;
    for (qsizetype i = 0; i < records.size(); ++i)
        if (match(records.at(i))) numbers << int(i + 1);
    return numbers;
}

// Reads through the same open handle it removes with; a table that cannot be opened or read is
// left alone without a report.
void removeRecords(const QString& path, const std::function<bool(const Record&)>& match) {
    auto t = Table::open(path);
    const auto records = t ? t->readAll() : std::nullopt;
    if (!records) return;
    const QList<int> doomed = matchingRecords(*records, match);
    if (!doomed.isEmpty()) t->removeMany(doomed);
}

}  // namespace

// Checks run in order: empty, then not a safe path component, then too long. Book, chapter and
// section names are all measured against the L1 field.
NameCheck checkName(const QString& name) {
    if (name.isEmpty()) return NameCheck::Empty;
    // A name longer than its field would be cut in the tables while its folder keeps it whole.
    if (!fs::isSafeName(name) || !fieldfit::fits(schemas::outline().at(L1), name))
        return NameCheck::Invalid;
    return NameCheck::Ok;
}

namespace {
// What an add or rename answers for a typed name that cannot be one.
std::optional<Result> refusal(const QString& name) {
    // Maps the two failing checks to their Result; std::nullopt means the caller goes on.
    switch (checkName(name)) {
        case NameCheck::Empty:
            return Result::Empty;
        case NameCheck::Invalid:
            return Result::Invalid;
        case NameCheck::Ok:
            break;
    }
    return std::nullopt;
}
}  // namespace

Outline::Outline(const Workspace& workspace) : m_ws(workspace) {}

QString Outline::lessonArea() const {
    return m_ws.lessonsArea();
}
// The outline tables sit at the top of this folder; book and chapter subfolders below it hold the
// section file tables.
QString Outline::tableArea() const {
    return m_ws.program(QStringLiteral("备课管理"));
}
QString Outline::booksTable() const {
    return tableArea() + QStringLiteral("/备课_书名.edb");
}
QString Outline::chaptersTable() const {
    return tableArea() + QStringLiteral("/备课_章名.edb");
}
QString Outline::sectionsTable() const {
    return tableArea() + QStringLiteral("/备课_节名.edb");
}
QString Outline::bookFolder(const QString& book) const {
    return lessonArea() + u'/' + book;
}
QString Outline::chapterFolder(const QString& book, const QString& chapter) const {
    return bookFolder(book) + u'/' + chapter;
}
QString Outline::sectionFolder(const QString& book, const QString& chapter,
                               const QString& section) const {
    return chapterFolder(book, chapter) + u'/' + section;
}
QString Outline::sectionTable(const QString& book, const QString& chapter,
                              const QString& section) const {
    // Mirrors sectionFolder under the table area: book B, chapter C, section S gives
    // tableArea/B/C/S.edb.
    return tableArea() + u'/' + book + u'/' + chapter + u'/' + section + QStringLiteral(".edb");
}

void Outline::load() {
    // Cleared first so a second load does not append the books again.
    m_books.clear();
    createIfMissing(booksTable());
    createIfMissing(chaptersTable());
    createIfMissing(sectionsTable());
    // The file-name table is only created here; Outline never reads it.
    createIfMissing(tableArea() + QStringLiteral("/备课_文件名.edb"));
    // With no lessons area, no lesson folders are made, on load or on add.
    const bool haveArea = !lessonArea().isEmpty();

    // Book order is the row order of the books table, and book indexes everywhere follow it.
    for (const Record& r : readAll(booksTable())) m_books << Book{field(r, L1), {}};

    QHash<QString, QStringList> chaptersOf;
    // Chapters are grouped by book name: rows naming no loaded book are dropped, and two books of
    // one name would share a chapter list.
    for (const Record& r : readAll(chaptersTable())) chaptersOf[field(r, L1)] << field(r, L2);

    for (Book& book : m_books) {
        book.chapters = chaptersOf.value(book.name);
        // A name that is no single path component (an old table, a hand edit) gets no folder:
        // it could land anywhere.
        if (!haveArea || !fs::isSafeName(book.name)) continue;
        const QString folder = bookFolder(book.name);
        // mkpath results are not checked; a folder that cannot be made does not fail the load.
        if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
        for (const QString& chapter : book.chapters) {
            if (!fs::isSafeName(chapter)) continue;
            const QString sub = chapterFolder(book.name, chapter);
            if (!QFileInfo(sub).isDir()) QDir().mkpath(sub);
        }
    }
}

QStringList Outline::bookNames() const {
    QStringList names;
    for (const Book& b : m_books) names << b.name;
    return names;
}

QString Outline::bookName(int book) const {
    return book >= 0 && book < m_books.size() ? m_books.at(book).name : QString();
}

QString Outline::chapterName(int book, int chapter) const {
    if (book < 0 || book >= m_books.size()) return {};
    const QStringList& chapters = m_books.at(book).chapters;
    return chapter >= 0 && chapter < chapters.size() ? chapters.at(chapter) : QString();
}

int Outline::chapterCount(int book) const {
    return book >= 0 && book < m_books.size() ? int(m_books.at(book).chapters.size()) : 0;
}

QStringList Outline::sections(int book, int chapter) const {
    QStringList out;
    // chapterCount() returns 0 for a bad book index, so this one check rejects a bad book as well
    // as a bad chapter.
    if (chapter < 0 || chapter >= chapterCount(book)) return out;
    const QString b = bookName(book);
    const QString c = chapterName(book, chapter);
    // Section order is the row order of the sections table, and a section index refers to this
    // list.
    for (const Record& r : readAll(sectionsTable()))
        if (field(r, L1) == b && field(r, L2) == c) out << field(r, L3);
    return out;
}

// --- add -----------------------------------------------------------------------------------------

Result Outline::addBook(const QString& typed) {
    // Trimmed before every check, so " A " and "A" count as one name.
    const QString name = typed.trimmed();
    if (const auto refused = refusal(name)) return *refused;
    // A second book of the same name would share the first one's folders and rows.
    for (const Book& b : m_books)
        if (b.name == name) return Result::Exists;
    // The book's table subfolder is made even when there is no lessons area.
    QDir().mkpath(tableArea() + u'/' + name);
    if (!lessonArea().isEmpty()) QDir().mkpath(bookFolder(name));

    // The books table is rewritten in full from the in-memory list plus the new name; m_books only
    // grows after that write succeeds.
    QList<Record> rows;
    for (const Book& b : m_books) rows << Record{b.name, QString(), QString(), QString()};
    rows << Record{name, QString(), QString(), QString()};
    auto t = Table::open(booksTable());
    if (!t || !t->replaceAll(rows)) return Result::RenameFailed;
    m_books << Book{name, {}};
    return Result::Done;
}

Result Outline::addChapter(int book, const QString& typed) {
    if (book < 0 || book >= m_books.size()) return Result::NoEntry;
    const QString name = typed.trimmed();
    if (const auto refused = refusal(name)) return *refused;
    const QString b = bookName(book);
    // A duplicate is looked for both in the chapter table rows and in memory; either one blocks
    // the add.
    for (const Record& r : readAll(chaptersTable()))
        if (field(r, L1) == b && field(r, L2) == name) return Result::Exists;
    if (m_books.at(book).chapters.contains(name)) return Result::Exists;
    if (!lessonArea().isEmpty()) QDir().mkpath(chapterFolder(b, name));
    QDir().mkpath(tableArea() + u'/' + b + u'/' + name);
    auto t = Table::open(chaptersTable());
    if (!t || !t->append(Record{b, name, QString(), QString()})) return Result::RenameFailed;
    m_books[book].chapters << name;
    return Result::Done;
}

Result Outline::addSection(int book, int chapter, const QString& typed) {
    if (chapter < 0 || chapter >= chapterCount(book)) return Result::NoEntry;
    const QString name = typed.trimmed();
    if (const auto refused = refusal(name)) return *refused;
    // A second add of the same name would make the section's file table anew, empty.
    if (sections(book, chapter).contains(name)) return Result::Exists;
    const QString b = bookName(book);
    const QString c = chapterName(book, chapter);
    if (!lessonArea().isEmpty()) QDir().mkpath(sectionFolder(b, c, name));
    const QString table = sectionTable(b, c, name);
    // A table left behind by hand keeps the order it knows; the next sync puts it right.
    if (!Table::open(table)) {
        // Section tables sit two folders down (book/chapter), which may not exist yet.
        QDir().mkpath(QFileInfo(table).absolutePath());
        Table::create(table, schemas::outline());
    }
    auto t = Table::open(sectionsTable());
    // Nothing is cached for sections, so a successful append is the whole update.
    if (!t || !t->append(Record{b, c, name, QString()})) return Result::RenameFailed;
    return Result::Done;
}

// --- rename --------------------------------------------------------------------------------------

bool Outline::renameOnDisk(const QString& from, const QString& to, bool isFolder) const {
    // When the old entry exists, m_rename moves it. Otherwise a taken target fails; a folder is
    // made fresh, and a file needs nothing, so the call returns true.
    if (fs::presentOnDisk(from)) return m_rename(from, to);
    // Nothing to carry over (removed by hand): the new name only needs its place.
    if (fs::presentOnDisk(to)) return false;
    return isFolder ? QDir().mkpath(to) : true;
}

Result Outline::renameBook(int book, const QString& typed) {
    if (book < 0 || book >= m_books.size()) return Result::NoEntry;
    const QString name = typed.trimmed();
    if (const auto refused = refusal(name)) return *refused;
    const QString old = bookName(book);
    if (name == old) return Result::Unchanged;
    for (const Book& b : m_books)
        if (b.name == name) return Result::Exists;

    // Everything is read before the disk changes, so a failure can still put it all back.
    const auto isOld = [&old](const Record& r) { return field(r, L1) == old; };
    // All rows whose book is `old` are renamed in the three outline tables. Each section table
    // under the old book's table folder also gets the new book name in L1 and its stored paths
    // moved from the old book folder to the new one.
    QList<Edit> edits{renamed(booksTable(), L1, name, isOld),
                      renamed(chaptersTable(), L1, name, isOld),
                      renamed(sectionsTable(), L1, name, isOld)};
    const QString oldTables = tableArea() + u'/' + old;
    const QString newTables = tableArea() + u'/' + name;
    addSectionTableEdits(edits, fs::listFiles(oldTables, QStringLiteral("*.edb"), true, true),
                         oldTables, newTables, L1, name, bookFolder(old) + u'/',
                         bookFolder(name) + u'/');

    const bool lessonSide = !lessonArea().isEmpty();
    // Steps run in a fixed order: lesson folder, then table folder, then table contents. A failure
    // undoes the steps already taken, newest first.
    if (lessonSide && !renameOnDisk(bookFolder(old), bookFolder(name), true))
        return Result::RenameFailed;
    if (!renameOnDisk(oldTables, newTables, true)) {
        if (lessonSide) m_rename(bookFolder(name), bookFolder(old));
        return Result::RenameFailed;
    }
    if (!commit(edits)) {
        // commit() has already restored whatever tables it wrote, so only the two folder renames
        // remain to undo.
        m_rename(newTables, oldTables);
        if (lessonSide) m_rename(bookFolder(name), bookFolder(old));
        return Result::RenameFailed;
    }
    // Memory changes last, so any failure above leaves the old name in place.
    m_books[book].name = name;
    return Result::Done;
}

Result Outline::renameChapter(int book, int chapter, const QString& typed) {
    if (chapter < 0 || chapter >= chapterCount(book)) return Result::NoEntry;
    const QString name = typed.trimmed();
    if (const auto refused = refusal(name)) return *refused;
    const QString b = bookName(book);
    const QString old = chapterName(book, chapter);
    if (name == old) return Result::Unchanged;
    // Unlike addChapter, a duplicate is looked for only in the in-memory chapter list.
    if (m_books.at(book).chapters.contains(name)) return Result::Exists;

    // Rows match on book and chapter together, since the same chapter name may appear under other
    // books.
    const auto isOld = [&b, &old](const Record& r) {
        return field(r, L1) == b && field(r, L2) == old;
    };
    QList<Edit> edits{renamed(chaptersTable(), L2, name, isOld),
                      renamed(sectionsTable(), L2, name, isOld)};
    const QString oldTables = tableArea() + u'/' + b + u'/' + old;
    const QString newTables = tableArea() + u'/' + b + u'/' + name;
    addSectionTableEdits(edits, fs::listFiles(oldTables, QStringLiteral("*.edb"), true, true),
                         oldTables, newTables, L2, name, chapterFolder(b, old) + u'/',
                         chapterFolder(b, name) + u'/');

    const bool lessonSide = !lessonArea().isEmpty();
    if (lessonSide && !renameOnDisk(chapterFolder(b, old), chapterFolder(b, name), true))
        return Result::RenameFailed;
    if (!renameOnDisk(oldTables, newTables, true)) {
        if (lessonSide) m_rename(chapterFolder(b, name), chapterFolder(b, old));
        return Result::RenameFailed;
    }
    if (!commit(edits)) {
        m_rename(newTables, oldTables);
        if (lessonSide) m_rename(chapterFolder(b, name), chapterFolder(b, old));
        return Result::RenameFailed;
    }
    m_books[book].chapters[chapter] = name;
    return Result::Done;
}

Result Outline::renameSection(int book, int chapter, const QString& old, const QString& typed) {
    if (chapter < 0 || chapter >= chapterCount(book) || old.isEmpty()) return Result::NoEntry;
    const QString name = typed.trimmed();
    if (const auto refused = refusal(name)) return *refused;
    if (name == old) return Result::Unchanged;
    // Sections are read fresh, and `old` must still be in the table; otherwise the rename answers
    // NoEntry.
    const QStringList siblings = sections(book, chapter);
    if (!siblings.contains(old)) return Result::NoEntry;
    if (siblings.contains(name)) return Result::Exists;
    const QString b = bookName(book);
    const QString c = chapterName(book, chapter);

    const auto isOld = [&](const Record& r) {
        return field(r, L1) == b && field(r, L2) == c && field(r, L3) == old;
    };
    QList<Edit> edits{renamed(sectionsTable(), L3, name, isOld)};
    const QString oldTable = sectionTable(b, c, old);
    const QString newTable = sectionTable(b, c, name);
    // A missing section table gets no edits; renameOnDisk then finds nothing to move and, for a
    // file, returns true.
    if (QFileInfo::exists(oldTable)) {
        addSectionTableEdits(edits, {oldTable}, oldTable, newTable, L3, name,
                             sectionFolder(b, c, old) + u'/', sectionFolder(b, c, name) + u'/');
    }

    const bool lessonSide = !lessonArea().isEmpty();
    if (lessonSide && !renameOnDisk(sectionFolder(b, c, old), sectionFolder(b, c, name), true))
        return Result::RenameFailed;
    if (!renameOnDisk(oldTable, newTable, false)) {
        if (lessonSide) m_rename(sectionFolder(b, c, name), sectionFolder(b, c, old));
        return Result::RenameFailed;
    }
    if (!commit(edits)) {
        // The table rename is undone only if it actually landed at the new name.
        if (QFileInfo::exists(newTable)) m_rename(newTable, oldTable);
        if (lessonSide) m_rename(sectionFolder(b, c, name), sectionFolder(b, c, old));
        return Result::RenameFailed;
    }
    // Sections are not cached, so nothing in memory changes.
    return Result::Done;
}

QStringList Outline::leftAside() const {
    QStringList names = bookNames();
    for (const Book& b : m_books) names << b.chapters;
    // The names of every book and every chapter are passed to both lookups.
    QStringList out = lessonfs::leftAside(lessonArea(), names);
    // Both trees may share the folder the entries wait in: each entry is handed back once.
    const QStringList tableSide = lessonfs::leftAside(tableArea(), names);
    // Both lists are flat pairs. A table-side pair is added only when its first element is not
    // already somewhere in `out`.
    for (qsizetype i = 0; i + 1 < tableSide.size(); i += 2)
        if (!out.contains(tableSide.at(i))) out << tableSide.at(i) << tableSide.at(i + 1);
    return out;
}

// --- delete --------------------------------------------------------------------------------------

void Outline::discard(const QString& path, const QString& area, QStringList* toRemove) const {
    // With no list, the path is removed at once inside `area`. With a list, what
    // lessonfs::stepAside returns is appended, so the caller can finish the removal later.
    if (!toRemove) {
        lessonfs::removeInside(path, area);
        return;
    }
    *toRemove << lessonfs::stepAside(path, area);
}

Result Outline::deleteBook(int book, QStringList* toRemove) {
    if (book < 0 || book >= m_books.size()) return Result::NoEntry;
    const QString b = bookName(book);
    // A name that is not a safe component gets no disk removal, but its rows below are still
    // removed.
    if (fs::isSafeName(b)) {
        if (!lessonArea().isEmpty()) discard(bookFolder(b), lessonArea(), toRemove);
        discard(tableArea() + u'/' + b, tableArea(), toRemove);
    }
    const auto ofBook = [&b](const Record& r) { return field(r, L1) == b; };
    removeRecords(booksTable(), ofBook);
    removeRecords(chaptersTable(), ofBook);
    removeRecords(sectionsTable(), ofBook);
    // Rows and memory are dropped whether or not the discards worked, and every later book index
    // moves down by one.
    m_books.removeAt(book);
    return Result::Done;
}

Result Outline::deleteChapter(int book, int chapter, QStringList* toRemove) {
    if (chapter < 0 || chapter >= chapterCount(book)) return Result::NoEntry;
    const QString b = bookName(book);
    const QString c = chapterName(book, chapter);
    if (fs::isSafeName(b) && fs::isSafeName(c)) {
        if (!lessonArea().isEmpty()) discard(chapterFolder(b, c), lessonArea(), toRemove);
        discard(tableArea() + u'/' + b + u'/' + c, tableArea(), toRemove);
    }
    const auto ofChapter = [&](const Record& r) { return field(r, L1) == b && field(r, L2) == c; };
    removeRecords(chaptersTable(), ofChapter);
    removeRecords(sectionsTable(), ofChapter);
    // Later chapter indexes of this book move down by one.
    m_books[book].chapters.removeAt(chapter);
    return Result::Done;
}

Result Outline::deleteSection(int book, int chapter, const QString& section,
                              QStringList* toRemove) {
    if (chapter < 0 || chapter >= chapterCount(book) || section.isEmpty()) return Result::NoEntry;
    const QString b = bookName(book);
    const QString c = chapterName(book, chapter);
    if (fs::isSafeName(b) && fs::isSafeName(c) && fs::isSafeName(section)) {
        if (!lessonArea().isEmpty()) discard(sectionFolder(b, c, section), lessonArea(), toRemove);
        // The section's file table is removed at once even when a list is given; only the section
        // folder goes through discard().
        lessonfs::removeInside(sectionTable(b, c, section), tableArea());
    }
    removeRecords(sectionsTable(), [&](const Record& r) {
        return field(r, L1) == b && field(r, L2) == c && field(r, L3) == section;
    });
    return Result::Done;
}

// Clamps each level in turn and stops at the first that is out of range, leaving the rest at their
// defaults. For example, saved book 1, chapter 5, where book 1 has 3 chapters, keeps book 1 and
// drops both chapter and section.
startup::OutlineSelection startSelection(const Outline& outline,
                                         const startup::OutlineSelection& saved) {
    startup::OutlineSelection shown;
    if (saved.book < 0 || saved.book >= outline.bookCount()) return shown;
    shown.book = saved.book;
    if (saved.chapter < 0 || saved.chapter >= outline.chapterCount(shown.book)) return shown;
    shown.chapter = saved.chapter;
    if (saved.section >= 0 && saved.section < outline.sections(shown.book, shown.chapter).size())
        shown.section = saved.section;
    return shown;
}

}  // namespace lessons
