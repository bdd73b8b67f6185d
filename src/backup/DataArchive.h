#pragma once

#include <QDateTime>
#include <QString>

// "导出全部数据" and "导入全部数据": a snapshot as one .zip file, to move the records to another
// computer. The archive holds one folder, named like the snapshot, with its manifest and files.
//
// Reading trusts nothing in the file: every entry name must stay inside that folder and name a
// table or file a backup may hold, every size must be what the manifest says and within reason,
// and the unpacked files must match the manifest's checksums before anything is used.
namespace backup {

struct ArchiveResult {
    bool ok = false;
    QString message;  // why not, for the user (the file named)
    QString folder;   // reading: the snapshot the archive became
};

// Writes `snapshotFolder` into `zipPath`, through a temporary file that replaces it only when the
// archive is complete.
ArchiveResult writeArchive(const QString& snapshotFolder, const QString& zipPath);

// Unpacks `zipPath` into a new snapshot below `backupRoot` (reason "imported"), checked whole.
ArchiveResult readArchive(const QString& zipPath, const QString& backupRoot, const QDateTime& now);

}  // namespace backup
