#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/Store.h"

// One row of a tool list: the entry inside the tab folder and the text shown under its icon.
struct ToolRow {
    QString path;
    QString caption;
};

// What the status bar tells about an item.
struct ToolItemInfo {
    QString folder;   // "文件目录：..."
    QString size;     // "文件大小：...MB"
    QString created;  // "创建时间：yyyy-MM-dd HH:mm:ss"
};

// The items of one tool tab. The tab folder is the truth: every sync makes the item table agree
// with the folder's content, and the table adds only the display order and a display name. Rows
// are the tab's records in table order (row 0 first).
class ToolItems {
public:
    static inline const QString kNumber = QStringLiteral("序号");
    static inline const QString kTab = QStringLiteral("一级");
    static inline const QString kPath = QStringLiteral("二级");
    static inline const QString kDisplayName = QStringLiteral("列表名称");

    // `folder` empty means the tab cannot name a folder of its own; then nothing is read from or
    // done to the disk.
    ToolItems(QString tablePath, QString tab, QString folder);

    const QString& tablePath() const { return m_table; }
    const QString& tab() const { return m_tab; }
    const QString& folder() const { return m_folder; }
    bool usable() const { return !m_folder.isEmpty(); }
    // The tools area that holds the tab folder. Nothing is removed, renamed or replaced unless it
    // lies inside this folder once links are resolved.
    QString area() const;

    // Creates the item table empty when it is missing, and the tab folder when it is missing.
    void ensureStorage() const;

    // Makes the tab's records agree with the folder: entries new to the table are appended,
    // records whose entry is gone are removed, and 序号 is renumbered 1..count over the table.
    // False (and nothing written) when the item table could not be read.
    bool sync() const;
    // The tab's rows in table order; std::nullopt when the item table could not be read.
    std::optional<QList<ToolRow>> rows() const;
    // sync() and rows(): what a list refresh shows.
    std::optional<QList<ToolRow>> refresh() const;

    // The entry of a row, or empty text when there is no such row.
    QString pathOfRow(int row) const;

    enum class MoveResult { Moved, AlreadyFirst, NoRow };
    // Row s changes place with row s - 1.
    MoveResult moveForward(int row) const;
    // Row s becomes row 0; the others keep their order.
    MoveResult moveToFront(int row) const;

    // Deletes the entries of these rows, highest row first, from the disk (only entries directly
    // inside the tab folder) and their records from the table. Gives the number of records removed.
    // With `toRemove`, the entries are not touched but handed back for removal elsewhere (a big
    // folder takes its time, which the window must not wait for).
    int removeRows(QList<int> rows, QStringList* toRemove = nullptr) const;

    // Renames the entry of a row to newName + its old extension. On success the new name becomes
    // the record's display name. False when the name is not usable or the rename failed.
    bool rename(int row, const QString& newName) const;

    // The entries of these rows (highest row first) that may be removed: directly inside the tab
    // folder, and inside the tools area once links are resolved. The records stay; the next sync
    // drops those whose entries are gone.
    QStringList entriesOfRows(QList<int> rows) const;

    // Folder to show for "打开文件夹": the parent of a shortcut's target, else of the entry.
    static QString containingFolder(const QString& path);

    // Removes every record of a tab from the item table (one transaction). False when the table
    // could not be read (nothing removed) or written.
    static bool removeTabRecords(const QString& tablePath, const QString& tab);

    // Office lock files (".~lock.*#", "~$*") and the program's own temporary names (".~*") are
    // never items.
    static bool isHiddenName(const QString& name);
    // True when `path` names an entry directly inside `folder` (after cleaning "." and "..").
    static bool isDirectlyInside(const QString& path, const QString& folder);

    // The sync on records in memory: the table's records (all tabs) and the tab folder's entries as
    // full paths. Gives whether the records changed.
    static bool syncRecords(QList<Record>& records, const QString& tab, const QStringList& entries);
    // Full paths of the folder's sub-folders, then its files.
    static QStringList folderEntries(const QString& folder);

    // A path in the form the table keeps it (cut to the field's length in GBK bytes).
    static QString storedPath(const QString& path);

    static QString captionOf(const QString& path, const QString& displayName);
    static ToolItemInfo info(const QString& path);
    // Bytes as megabytes for the status bar: rounded up to whole kilobytes, then to one decimal,
    // without trailing zeros ("0", "1.5", "12").
    static QString megabytes(qint64 bytes);

private:
    std::optional<QList<Record>> syncAndRead() const;
    QList<ToolRow> rowsOf(const QList<Record>& records) const;
    // Table record numbers (1-based) of the tab's rows, in row order.
    static QList<int> tabRecordNumbers(const QList<Record>& records, const QString& tab);
    template <typename Reorder>
    MoveResult moveRow(int row, Reorder reorder) const;

    QString m_table;
    QString m_tab;
    QString m_folder;
};
