/*
 * Checks WorkbookQueue from the submitting side: jobs submitted from the test thread run one after
 * another on a single other thread, and each result comes back later through the event loop of the
 * thread that owns the context object. A context destroyed before delivery gets no callback, yet
 * its job still runs. Destroying the queue lets the running job finish and drops the jobs queued
 * behind it, and exportList works on its own copy of the list. Gate holds the worker inside a job,
 * so the tests can arrange what happens while the job waits.
 */
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "workbook/WorkbookQueue.h"

namespace {

// Holds the worker inside a job until the test lets it go.
class Gate {
public:
    // Sets the flag under the lock before notifying, so a waiter checking the predicate cannot
    // miss the change. notify_all wakes every waiter, and a wait that starts later returns at
    // once.
    void open() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate guards against spurious wakeups and keeps the gate open for good once it
        // has been opened.
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Only read or written with m_mutex held.
    bool m_open = false;
};

}  // namespace

class WorkbookQueueTest : public QObject {
    Q_OBJECT

private slots:
    void jobsRunInOrderOffTheGuiThread();
    void resultArrivesLaterOnTheContextThread();
    void deadContextGetsNothing();
    void destructorFinishesTheRunningJobAndDropsTheRest();
    void exportWorksOnACopyOfTheList();
};

void WorkbookQueueTest::jobsRunInOrderOffTheGuiThread() {
    WorkbookQueue queue;
    QObject context;
    // Guards ran and jobThreads, which the jobs write on the worker thread. delivered needs no
    // lock because only the context's thread touches it.
    std::mutex mutex;
    QList<int> ran;
    QList<int> delivered;
    QSet<QThread*> jobThreads;
    for (int i = 0; i < 20; ++i) {
        queue.submit<int>(
            &context,
            [&, i] {
                const std::lock_guard<std::mutex> lock(mutex);
                ran.append(i);
                jobThreads.insert(QThread::currentThread());
                // Each result is the index times ten, so delivering r / 10 restores it: job 7
                // returns 70 and appends 7.
                return i * 10;
            },
            [&](int r) {
                QCOMPARE(QThread::currentThread(), context.thread());
                delivered.append(r / 10);
            });
    }
    // QTRY_COMPARE spins the event loop, and that is what lets the queued deliveries run at all.
    QTRY_COMPARE(delivered.size(), 20);
    QList<int> expected;
    for (int i = 0; i < 20; ++i) expected.append(i);
    QCOMPARE(ran, expected);
    QCOMPARE(delivered, expected);
    // All twenty jobs shared one thread, and it was not the test's thread.
    QCOMPARE(jobThreads.size(), 1);
    QVERIFY(!jobThreads.contains(QThread::currentThread()));
}

void WorkbookQueueTest::resultArrivesLaterOnTheContextThread() {
    WorkbookQueue queue;
    QObject context;
    Gate gate;
    bool done = false;
    queue.submit<QString>(
        &context,
        [&] {
            gate.wait();
            return QStringLiteral("结果");
        },
        [&](QString r) {
            QCOMPARE(r, QStringLiteral("结果"));
            done = true;
        });
    // The GUI thread goes on while the job is held.
    QCoreApplication::processEvents();
    QVERIFY(!done);
    gate.open();
    // waitForIdle blocks until the worker has finished the job. The test thread's event loop has
    // not run since.
    queue.waitForIdle();
    QVERIFY(!done);  // delivered through the event loop, never inside the job
    QTRY_VERIFY(done);
}

void WorkbookQueueTest::deadContextGetsNothing() {
    WorkbookQueue queue;
    Gate gate;
    // Atomic because the job sets it on the worker while the test thread reads it.
    std::atomic<bool> ran{false};
    bool delivered = false;
    auto* context = new QObject;
    queue.submit<int>(
        context,
        [&] {
            gate.wait();
            ran = true;
            return 1;
        },
        [&](int) { delivered = true; });
    // The context dies while its job is still held at the gate, and the job must still run to its
    // end.
    delete context;
    gate.open();
    queue.waitForIdle();
    QVERIFY(ran);
    // qWait runs the event loop for 50 ms, which gives any delivery already posted time to arrive.
    QTest::qWait(50);
    QVERIFY(!delivered);

    // Destroyed after the job finished but before the result was delivered.
    context = new QObject;
    queue.submit<int>(
        context, [] { return 2; }, [&](int) { delivered = true; });
    queue.waitForIdle();
    // The result now waits in the event queue, and deleting its context before the loop runs must
    // drop it.
    delete context;
    QTest::qWait(50);
    QVERIFY(!delivered);
}

void WorkbookQueueTest::destructorFinishesTheRunningJobAndDropsTheRest() {
    std::atomic<bool> first{false};
    std::atomic<bool> second{false};
    Gate started;
    {
        WorkbookQueue queue;
        // A null context and an empty callback are accepted: the job runs and its result goes
        // nowhere.
        queue.submit<int>(nullptr,
                          [&] {
                              started.open();
                              QThread::msleep(100);
                              first = true;
                              return 0;
                          },
                          {});
        queue.submit<int>(nullptr,
                          [&] {
                              second = true;
                              return 0;
                          },
                          {});
        // The queue goes out of scope only once the first job is surely running, so its destructor
        // meets one job in progress and one still waiting.
        started.wait();
    }
    // The first job slept 100 ms before setting its flag, so this holds only if the destructor
    // waited for it.
    QVERIFY(first);
    QVERIFY(!second);
}

void WorkbookQueueTest::exportWorksOnACopyOfTheList() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    WorkbookQueue queue;
    QObject context;
    Gate gate;
    // Holds the worker so that the export and the read below both queue behind this job.
    queue.submit<int>(&context,
                      [&] {
                          gate.wait();
                          return 0;
                      },
                      {});

    workbook::ListExport list{
        QStringLiteral("导出花名册"), {QStringLiteral("姓名")}, {{QStringLiteral("张三")}}};
    bool exported = false;
    QString exportError;
    // exportList must capture the list as it is at this call, because the worker reaches the
    // export only after the gate opens.
    queue.exportList(&context, path, list, [&](bool ok, QString error) {
        exported = ok;
        exportError = error;
    });
    // The list changes while the export waits its turn.
    list.rows[0][0] = QStringLiteral("李四");
    list.columns.append(QStringLiteral("多出来的列"));

    workbook::ReadResult read;
    bool readDone = false;
    // Queued after the export, so the in-order worker reads the file only once it has been
    // written.
    queue.readFirstSheet(&context, path, [&](workbook::ReadResult r) {
        read = r;
        readDone = true;
    });
    gate.open();
    QTRY_VERIFY(readDone);
    QVERIFY2(exported, qPrintable(exportError));
    QVERIFY2(read.ok(), qPrintable(read.error));
    // A3 is where the test expects the only data row. Finding the original first cell there, and
    // one column rather than two, shows the later edits were not seen.
    QCOMPARE(read.grid.cell(QStringLiteral("A3")), QStringLiteral("张三"));
    QCOMPARE(read.grid.columnCount, 1);
}

// Runs the tests under a QCoreApplication, whose event loop carries the results to each context.
QTEST_GUILESS_MAIN(WorkbookQueueTest)
#include "tst_workbook_queue.moc"
