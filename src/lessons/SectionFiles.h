#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "frame/FileCopyJobs.h"
#include "lessons/LessonFs.h"
#include "store/Store.h"

class Prompter;

// The files of one section: its folder holds them, its file table keeps the order they are listed
// in (一级..三级: book, chapter, section; 四级: the entry's full path). The folder is the truth:
// every sync makes the table list exactly the folder's entries, keeping the order of those it
// knew and appending new ones (folders first, then files).
namespace lessons {

struct SectionRow {
    QString path;     // the entry inside the section folder
    QString caption;  // its name without extension
};

class SectionFiles {
public:
    // `area`: the lesson folder the section folder belongs in. Every entry is checked against it,
    // never against the section folder itself: a section, chapter or book folder replaced by a
    // link to somewhere else leads out of the area, and nothing there is listed or touched.
    SectionFiles(QString book, QString chapter, QString section, QString folder, QString table,
                 QString area);

    const QString& folder() const { return m_folder; }
    const QString& table() const { return m_table; }
    const QString& area() const { return m_area; }
    bool usable() const { return !m_folder.isEmpty() && !m_section.isEmpty(); }
    // The section folder is where it should be: inside the lesson folder once links are resolved
    // (or not made yet).
    bool insideArea() const;

    // Brings the table in step with the folder (made when missing, as is the table) and gives
    // the rows in table order.
    QList<SectionRow> sync() const;

    // The entry of a row as the table has it now; empty when there is no such row.
    QString pathOfRow(int row) const;
    QStringList pathsOfRows(const QList<int>& rows) const;
    int rowCount() const;

    enum class Move { Forward, ToTop, ToEnd };
    enum class MoveResult { Moved, AtTop, AtEnd, NoRow };
    // Exchanges the row with its predecessor, the first row or the last row.
    MoveResult move(Move kind, int row) const;

    // Renames a row's entry to `typed` (as typed) + its old extension, keeping its place.
    bool rename(int row, const QString& typed) const;

    // Moves the entries of these rows to the trash; those the trash does not take are handed
    // back. Rows whose entry lies outside the section folder are left alone.
    QStringList trashRows(const QList<int>& rows,
                          const lessonfs::TrashFn& trash = lessonfs::moveToTrash) const;
    // Removes entries of the section folder for good (a link as a link).
    void removeForGood(const QStringList& paths) const;

    // Drops the records of replaced entries (they come back at the end), then syncs.
    void forgetReplaced(const QStringList& destinations) const;

    // The sync on records in memory: the table's records and the folder's entries as full paths.
    // Gives whether the records changed.
    static bool syncRecords(QList<Record>& records, const QStringList& entries, const QString& book,
                            const QString& chapter, const QString& section);
    // Full paths of the folder's sub-folders, then its files, in file-system order.
    static QStringList folderEntries(const QString& folder);
    // A path in the form the table keeps it (cut to the field's length in GBK bytes).
    static QString storedPath(const QString& path);

private:
    QList<Record> read() const;
    QString realPath(const QString& stored) const;

    bool isEntry(const QString& path) const;

    QString m_book, m_chapter, m_section, m_folder, m_table, m_area;
};

// Copies onto the page and off it (drops into the section, copies to the desktop). The user is
// asked on the GUI thread; the copying may run on any thread.
namespace copyjobs {

using filecopy::copyEntry;
using filecopy::CopyFn;
using filecopy::execute;
using filecopy::Job;
using filecopy::Outcome;
using filecopy::planCopyTo;
using filecopy::replaceQuestion;

// filecopy::planDrop into the section folder, seeing what is in it now; "No" to replacing says
// nothing more.
QList<Job> planDrop(const SectionFiles& files, const QStringList& paths, bool ctrl,
                    Prompter& prompter);

}  // namespace copyjobs

}  // namespace lessons
