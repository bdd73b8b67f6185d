#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// Decides, one test at a time, when the user has finished editing a file in another program.
// The wait is over when the file is gone, or unlocked after it had been seen locked. A program
// that was just asked to open the file needs a moment before it locks it, so an unlocked file only
// ends the wait once `graceTests` further tests have found it unlocked (0: at the first test).
class UnlockWatch {
public:
    explicit UnlockWatch(int graceTests) : m_grace(graceTests) {}
    // True when the wait is over.
    bool test(bool exists, bool locked);
    bool seenLocked() const { return m_seenLocked; }

private:
    int m_grace;
    int m_unlockedTests = 0;
    bool m_seenLocked = false;
};

// Waits for a file to be unlocked without blocking: tests at once, then once per interval on a
// timer, so the window keeps handling events (and its own timers) meanwhile. The path is built
// anew before each test. `done` runs once, on the owner's thread; the wait deletes itself after.
// Destroying the parent cancels the wait.
class UnlockWait : public QObject {
    Q_OBJECT
public:
    using PathFn = std::function<QString()>;
    using LockTest = std::function<bool(const QString&)>;

    struct Options {
        int intervalMs = 1000;
        int graceTests = 30;  // how long an office suite may take to start and lock the file
        LockTest isLocked;    // empty: filelock::is_file_locked
    };

    // Starts the wait; returns it (owned by parent) so a caller may watch `finished`.
    static UnlockWait* start(QObject* parent, PathFn path, std::function<void()> done,
                             Options options);
    static UnlockWait* start(QObject* parent, PathFn path, std::function<void()> done) {
        return start(parent, std::move(path), std::move(done), Options{});
    }

signals:
    void finished();

private:
    UnlockWait(QObject* parent, PathFn path, std::function<void()> done, Options options);
    void testOnce();

    PathFn m_path;
    std::function<void()> m_done;
    LockTest m_isLocked;
    UnlockWatch m_watch;
    QTimer m_timer;
};
