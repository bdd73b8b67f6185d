#pragma once

#include <QDateTime>
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "backup/BackupSet.h"
#include "backup/DataArchive.h"
#include "backup/Restore.h"

class Clock;
class QTimer;
class Workspace;

namespace backup {

// The program's backups while it runs: the daily snapshot, the snapshots right before an
// operation that replaces or removes many records, restore, and the one-file export and import.
// Made in main() and reached by the pages through AppContext.
//
// All the file work runs on a pool thread, one job at a time. A caller that has to wait for it
// (an operation that may only go on once its snapshot exists) waits in an event loop that keeps
// its windows drawn and takes no input meanwhile.
//
// A failed snapshot never stops the teacher's work: it is written to the log and told once
// through failed() (the main window shows it in its status bar); the same fault is not told again
// until a snapshot succeeds.
class Backups : public QObject {
    Q_OBJECT
public:
    Backups(const Workspace& ws, const Clock& clock, QObject* parent = nullptr);
    ~Backups() override;

    QString folder() const;
    // The daily snapshot, when today has none yet; then every hour the same check, for a program
    // that runs through the night. Returns at once.
    void startDaily();
    // Waits for a daily snapshot under way (tests, the end of the program).
    void waitForDaily();

    // A snapshot for `reason`, taken before the caller goes on. False when it failed (already
    // reported).
    bool snapshotBefore(Reason reason);

    RestoreResult restore(const QString& snapshotFolder, const QStringList& paths);
    // A fresh snapshot ("export") written into one file.
    ArchiveResult exportAll(const QString& zipPath);
    // The archive becomes a snapshot of its own, which is then restored whole.
    RestoreResult importAll(const QString& zipPath);

    // The second folder each daily snapshot is copied to (a USB stick, a synced folder); empty
    // for none. Kept in 初始化.ini, section 数据备份.
    QString secondLocation() const;
    bool setSecondLocation(const QString& folder);
    // The folder inside the second location that holds the copies.
    static inline const QString kSecondFolderName = QStringLiteral("Zevrin2.1备份");

    // Runs `work` on the pool thread with the backups to itself, the caller waiting as above.
    void runWaiting(const std::function<void()>& work);

signals:
    // A snapshot failed; `message` says what and that the older ones are whole.
    void failed(const QString& message);
    // Snapshots were added or removed.
    void changed();

private:
    // On the pool thread, the backups held.
    void takeDaily(const QDateTime& now);
    bool takeLocked(Reason reason, const QDateTime& now, QString* folder = nullptr);
    void copyToSecondLocation(const QString& snapshot);
    void report(const QString& message, bool failure);

    const Workspace& m_ws;
    const Clock& m_clock;
    QMutex m_busy;  // one snapshot, restore or archive at a time
    QFuture<void> m_daily;
    QTimer* m_hourly = nullptr;
    QString m_lastFailure;  // guarded by m_busy
};

// The hook of the pages: a snapshot for `reason` when the program keeps backups (tests of other
// pages run without).
inline void snapshotBefore(Backups* backups, Reason reason) {
    if (backups) backups->snapshotBefore(reason);
}

}  // namespace backup
