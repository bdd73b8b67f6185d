/*
 * Does the backup file work off the GUI thread, one job at a time under the m_busy mutex. On the
 * daily path, startDaily arms an hourly timer and starts takeDaily on the pool without waiting.
 * takeDaily does nothing if a readable daily snapshot for that date exists; otherwise it takes one
 * and copies it to the second location. snapshotBefore, restore, exportAll and importAll go
 * through runWaiting instead, which holds the caller in a local event loop until the pool job
 * ends. Pool code tells the GUI thread through queued changed() and failed() emissions, and
 * m_lastFailure keeps the same failure from being told twice in a row.
 */
#include "backup/Backups.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>

#include "backup/Rotation.h"
#include "backup/Snapshot.h"
#include "base/FsHelpers.h"
#include "base/ProfileFile.h"
#include "platform/Clock.h"
#include "workspace/Workspace.h"

namespace backup {
namespace {

// One hour in milliseconds, the interval of the timer that repeats the daily check.
constexpr int kHourMs = 60 * 60 * 1000;
const QString kLogName = QStringLiteral("备份记录.txt");

}  // namespace

Backups::Backups(const Workspace& ws, const Clock& clock, QObject* parent)
    : QObject(parent), m_ws(ws), m_clock(clock) {}

// The daily job captures this, so the destructor has to wait for it to end before the members go
// away.
Backups::~Backups() {
    waitForDaily();
}

QString Backups::folder() const {
    return backupFolder(m_ws);
}

// The timer is made only on the first call, and its timeout calls this method again; later calls
// only repeat the check.
void Backups::startDaily() {
    if (!m_hourly) {
        m_hourly = new QTimer(this);
        m_hourly->setInterval(kHourMs);
        connect(m_hourly, &QTimer::timeout, this, &Backups::startDaily);
        m_hourly->start();
    }
    // At most one daily job at a time: a call made while one runs, such as an hourly tick during a
    // slow copy, is dropped, not queued.
    if (m_daily.isRunning()) return;
    // The time is read on the calling thread and passed in, so the whole job measures "today"
    // against one moment.
    const QDateTime now = m_clock.now();
    m_daily = QtConcurrent::run([this, now] {
        // Waits while a restore, export or import holds the lock.
        QMutexLocker hold(&m_busy);
        takeDaily(now);
    });
}

void Backups::waitForDaily() {
    m_daily.waitForFinished();
}

void Backups::takeDaily(const QDateTime& now) {
    removeLeftovers(folder());
    // Only a snapshot whose manifest reads well counts, so a daily snapshot with a damaged
    // manifest does not stop a fresh one being taken.
    for (const SnapshotInfo& s : listSnapshots(folder()))
        if (s.manifestOk && s.manifest.reason == reasonWord(Reason::Daily) &&
            s.manifest.time.date() == now.date())
            return;
    QString snapshot;
    // Only a snapshot that succeeded is copied; its folder comes back through the out-parameter.
    if (takeLocked(Reason::Daily, now, &snapshot)) copyToSecondLocation(snapshot);
}

// Must run with m_busy held. On success m_lastFailure is cleared, so the next failure is told even
// when its text repeats the last one.
bool Backups::takeLocked(Reason reason, const QDateTime& now, QString* folderOut) {
    const TakeResult r = takeSnapshot(m_ws, now, reason);
    if (!r.ok) {
        report(r.error, true);
        return false;
    }
    if (folderOut) *folderOut = r.folder;
    m_lastFailure.clear();
    rotate(folder());
    // Queued, because this runs on a pool thread and changed should reach receivers through this
    // object's thread.
    QMetaObject::invokeMethod(this, &Backups::changed, Qt::QueuedConnection);
    return true;
}

void Backups::copyToSecondLocation(const QString& snapshot) {
    const QString location = secondLocation();
    if (location.isEmpty()) return;
    // A stick that is not plugged in, a network folder out of reach: the next day tries again.
    if (!QFileInfo(location).isDir()) {
        report(QStringLiteral("第二备份位置“%1”现在不可用，这次没有复制。")
                   .arg(QDir::toNativeSeparators(location)),
               false);
        return;
    }
    // The copy goes under a ".tmp-" name and is renamed into place only once it is whole; a
    // leftover of an earlier attempt is removed first.
    const QString root = location + u'/' + kSecondFolderName;
    const QString name = QFileInfo(snapshot).fileName();
    const QString temp = root + QStringLiteral("/.tmp-") + name;
    QDir(temp).removeRecursively();
    if (!QDir().mkpath(root) || !fs::copyFolder(snapshot, temp) ||
        !QDir().rename(temp, root + u'/' + name)) {
        QDir(temp).removeRecursively();
        report(QStringLiteral("每日备份没有复制到第二备份位置“%1”（无法写入，可能空间不足）。")
                   .arg(QDir::toNativeSeparators(location)),
               true);
        return;
    }
    // Rotation runs over the copies' own folder, apart from the main backup folder.
    rotate(root);
}

// Every message is logged, both through qWarning and in the text log. A message with failure
// false, such as an unavailable second location, stops there. A failure is signalled only when its
// text differs from the last one told.
void Backups::report(const QString& message, bool failure) {
    qWarning("Backup: %s", qUtf8Printable(message));
    // The log sits beside the snapshots; a disk too full for the snapshot may refuse it as well.
    QFile log(folder() + u'/' + kLogName);
    // If the log cannot be opened it is skipped, and the signal below is still sent.
    if (QDir().mkpath(folder()) && log.open(QIODevice::Append | QIODevice::Text))
        log.write((m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + message + u'\n')
                      .toUtf8());
    if (!failure || message == m_lastFailure) return;
    m_lastFailure = message;
    // Queued through a lambda because report runs on the pool thread; message is captured by
    // value.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

// Blocks the caller until work has run on the pool under m_busy. The local loop keeps drawing and
// timers going but leaves out user input; the watcher's finished signal quits it.
void Backups::runWaiting(const std::function<void()>& work) {
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // work is captured by reference; this holds because this method does not return before the job
    // has ended.
    watcher.setFuture(QtConcurrent::run([this, &work] {
        QMutexLocker hold(&m_busy);
        work();
    }));
    // The loop is entered only while the job is still running. The final waitForFinished covers
    // the gap between the check and the loop, so the captured references outlive the job.
    if (!watcher.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    watcher.waitForFinished();
}

bool Backups::snapshotBefore(Reason reason) {
    const QDateTime now = m_clock.now();
    bool ok = false;
    // ok is written on the pool thread and read only after runWaiting returns, when the job is
    // over.
    runWaiting([&] { ok = takeLocked(reason, now); });
    return ok;
}

RestoreResult Backups::restore(const QString& snapshotFolder, const QStringList& paths) {
    const QDateTime now = m_clock.now();
    RestoreResult result;
    runWaiting([&] {
        result = backup::restore(m_ws, snapshotFolder, paths, now);
        // Rotation runs only when restore reports a before-restore snapshot, that is, only when
        // one was added.
        if (!result.beforeSnapshot.isEmpty()) rotate(folder());
    });
    // Emitted directly: this line runs on the caller's thread after the job has ended.
    emit changed();
    return result;
}

ArchiveResult Backups::exportAll(const QString& zipPath) {
    const QDateTime now = m_clock.now();
    ArchiveResult result;
    runWaiting([&] {
        // The export is a fresh snapshot that stays in the backup folder; it is rotated like any
        // other before it is written out.
        const TakeResult taken = takeSnapshot(m_ws, now, Reason::Export);
        if (!taken.ok) {
            result.message = QStringLiteral("无法导出：%1").arg(taken.error);
            return;
        }
        rotate(folder());
        result = writeArchive(taken.folder, zipPath);
    });
    emit changed();
    return result;
}

RestoreResult Backups::importAll(const QString& zipPath) {
    const QDateTime now = m_clock.now();
    RestoreResult result;
    runWaiting([&] {
        // An empty path list restores the imported snapshot whole.
        const ArchiveResult read = readArchive(zipPath, folder(), now);
        if (!read.ok) {
            result.message = read.message;
            return;
        }
        result = backup::restore(m_ws, read.folder, {}, now);
        // Rotation runs even when the restore fails, because the imported snapshot was added all
        // the same.
        rotate(folder());
    });
    emit changed();
    return result;
}

QString Backups::secondLocation() const {
    // Kept with native separators in the ini and returned with '/'; an empty value means no second
    // location.
    return QDir::fromNativeSeparators(
        profile::read(m_ws.configFile(), kSettingsSection, kSecondLocationKey));
}

bool Backups::setSecondLocation(const QString& folder) {
    return profile::write(m_ws.configFile(), kSettingsSection, kSecondLocationKey,
                          QDir::toNativeSeparators(folder));
}

}  // namespace backup
