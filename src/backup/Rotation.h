#pragma once

#include <QList>
#include <QStringList>

#include "backup/Snapshot.h"

// Which snapshots stay: the last 14 daily ones, the first daily one of each of the last 8 ISO
// weeks that have one, and the last 30 taken for a reason (before an import, a clearing, a
// restore, ...). A snapshot whose manifest cannot be read is never removed here: it is shown as
// damaged and the user decides.
namespace backup {

struct Keep {
    int daily = 14;
    int weekly = 8;
    int reasons = 30;
};

// The folders (full paths) to remove from `snapshots`.
QStringList toRemove(const QList<SnapshotInfo>& snapshots, const Keep& keep = {});

// Removes them below `backupRoot`. Run only after a snapshot succeeded.
void rotate(const QString& backupRoot, const Keep& keep = {});

}  // namespace backup
