/*
 * UnlockWatch turns each exists/locked reading into a verdict; UnlockWait takes a reading at start
 * and on each timer tick until the verdict says over, then stops the timer, emits finished and
 * runs done once.
 */
#include "workbook/UnlockWait.h"

#include <QFileInfo>

#include "workbook/FileLock.h"

bool UnlockWatch::test(bool exists, bool locked) {
    if (!exists) return true;
    if (locked) {
        m_seenLocked = true;
        return false;
    }
    if (m_seenLocked) return true;
    // Counts unlocked tests while no lock has been seen: with grace 2 the third ends the wait.
    return m_unlockedTests++ >= m_grace;
}

UnlockWait::UnlockWait(QObject* parent, PathFn path, std::function<void()> done, Options options)
    : QObject(parent),
      m_path(std::move(path)),
      m_done(std::move(done)),
      m_isLocked(options.isLocked ? std::move(options.isLocked)
                                  : LockTest(filelock::is_file_locked)),
      m_watch(options.graceTests) {
    m_timer.setInterval(options.intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &UnlockWait::testOnce);
}

UnlockWait* UnlockWait::start(QObject* parent, PathFn path, std::function<void()> done,
                              Options options) {
    auto* wait = new UnlockWait(parent, std::move(path), std::move(done), std::move(options));
    wait->testOnce();
    return wait;
}

void UnlockWait::testOnce() {
    if (!m_done) return;  // already over
    const QString path = m_path();
    const bool exists = QFileInfo(path).isFile();
    if (!m_watch.test(exists, exists && m_isLocked(path))) {
        if (!m_timer.isActive()) m_timer.start();
        return;
    }
    m_timer.stop();
    // Clearing m_done first makes any later tick or re-entrant call return at once; deleteLater
    // waits for the event loop, so the object still exists while done runs.
    auto done = std::move(m_done);
    m_done = nullptr;
    emit finished();
    deleteLater();
    if (done) done();
}
