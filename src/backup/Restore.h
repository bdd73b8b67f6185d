#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Workspace;

// Puts a snapshot's tables back into the program folder.
//
// The snapshot is checked whole first (a damaged one is refused), then the state of now becomes a
// snapshot of its own ("before-restore"; when that cannot be written nothing is restored), then
// every chosen file is staged beside its place and renamed over it. A rename that fails puts back
// what was already replaced.
//
// Two files are not taken as they are, since they describe this computer rather than the records:
// 初始化.ini keeps this computer's work folder (section 目录) when it has one, and the access
// password (section 初始化) always travels with the vault table, so the vault opens with the
// password the configuration holds whichever of the two is restored.
namespace backup {

struct RestoreResult {
    bool ok = false;
    QString message;         // for the user, success or not
    QString beforeSnapshot;  // the snapshot of the state before, when one was taken
    QStringList restored;    // relative paths
};

// `paths`: relative paths of the snapshot's entries; empty restores all of them.
RestoreResult restore(const Workspace& ws, const QString& snapshotFolder, const QStringList& paths,
                      const QDateTime& now);

}  // namespace backup
