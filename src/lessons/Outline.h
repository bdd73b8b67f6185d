#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "lessons/LessonFs.h"
#include "workspace/StartupRepair.h"

class Workspace;

// The book / chapter / section outline of the lesson page. Every entry has a folder in the lesson
// folder (the user's files) and a place in the outline table folder (the tables): books and
// chapters a folder each, a section its file table "<section>.edb". The three outline tables keep
// the names and their order. No widget here: the page shows what this keeps.
namespace lessons {

struct Book {
    QString name;
    QStringList chapters;
};

enum class NameCheck { Ok, Empty, Invalid };
// A typed name (already trimmed) that becomes one folder and one table row: not empty, one path
// component without forbidden characters, at most the 64 GBK bytes of the name fields.
NameCheck checkName(const QString& name);

enum class Result {
    Done,
    Empty,         // nothing typed
    Invalid,       // not usable as a name ("无效的名称！")
    Exists,        // a sibling of that name exists
    Unchanged,     // the new name is the old one
    RenameFailed,  // a folder or table file could not be renamed, or a table not written
    NoEntry,       // the index names no entry
};

class Outline {
public:
    static inline const QString kLevel1 = QStringLiteral("一级");
    static inline const QString kLevel2 = QStringLiteral("二级");
    static inline const QString kLevel3 = QStringLiteral("三级");
    static inline const QString kLevel4 = QStringLiteral("四级");

    explicit Outline(const Workspace& workspace);

    // Paths. The lesson side lies below the lesson folder, the table side below <program>/备课管理.
    QString lessonArea() const;
    QString tableArea() const;
    QString booksTable() const;
    QString chaptersTable() const;
    QString sectionsTable() const;
    QString bookFolder(const QString& book) const;
    QString chapterFolder(const QString& book, const QString& chapter) const;
    QString sectionFolder(const QString& book, const QString& chapter,
                          const QString& section) const;
    QString sectionTable(const QString& book, const QString& chapter, const QString& section) const;

    // Reads the books and their chapters from the tables and makes every missing lesson-side
    // book and chapter folder. Missing outline tables are made again empty.
    void load();
    const QList<Book>& books() const { return m_books; }
    QStringList bookNames() const;
    int bookCount() const { return int(m_books.size()); }
    QString bookName(int book) const;
    QString chapterName(int book, int chapter) const;
    int chapterCount(int book) const;
    // The sections of a chapter in table order.
    QStringList sections(int book, int chapter) const;

    Result addBook(const QString& name);
    Result addChapter(int book, const QString& name);
    Result addSection(int book, int chapter, const QString& name);

    // Each renames the lesson-side folder, then the table-side folder or file, then rewrites
    // every table row that carries the old name (section file tables and their stored paths
    // included). When any step fails, the steps done are undone.
    Result renameBook(int book, const QString& name);
    Result renameChapter(int book, int chapter, const QString& name);
    Result renameSection(int book, int chapter, const QString& section, const QString& name);

    // Each removes the rows and the outline entry. The folders and table files are removed at
    // once, or, with `toRemove`, moved aside under hidden names and handed back (with the area
    // each lies in: path, area, path, area, ...) for removal off the GUI thread.
    Result deleteBook(int book, QStringList* toRemove = nullptr);
    Result deleteChapter(int book, int chapter, QStringList* toRemove = nullptr);
    Result deleteSection(int book, int chapter, const QString& section,
                         QStringList* toRemove = nullptr);

    // Entries moved aside by deletes that an ended program did not finish removing, in the
    // form the deletes hand them back (path, area, ...).
    QStringList leftAside() const;

    void setRenameFunction(lessonfs::RenameFn rename) { m_rename = std::move(rename); }

private:
    // Removes or moves aside one entry of an area.
    void discard(const QString& path, const QString& area, QStringList* toRemove) const;
    // Renames `from` to `to` on one tree; a missing `from` counts as done when `to` can be made.
    bool renameOnDisk(const QString& from, const QString& to, bool isFolder) const;

    const Workspace& m_ws;
    QList<Book> m_books;
    lessonfs::RenameFn m_rename = lessonfs::renameEntry;
};

// The selection saved at the last exit as a start shows it: an index that lies outside the outline
// (entries removed by hand) selects nothing.
startup::OutlineSelection startSelection(const Outline& outline,
                                         const startup::OutlineSelection& saved);

}  // namespace lessons
