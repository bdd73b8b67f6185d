#include "workbook/WorkbookQueue.h"

#include <QDebug>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

struct WorkbookQueue::Impl {
    std::mutex mutex;
    std::condition_variable wake;  // a task arrived or the queue stops
    std::condition_variable idle;  // the queue ran dry
    struct Task {
        std::function<void()> run;
        QString label;
    };
    std::deque<Task> tasks;
    bool running = false;
    bool stopping = false;
    // A thread Qt starts itself: what Qt keeps per thread (a regular expression's JIT stack, for
    // one) is released inside it as it ends. Of a thread the standard library starts, Windows
    // builds of Qt clean up from another thread after it has gone, which crashed there.
    std::unique_ptr<QThread> worker;

    void loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (stopping) break;
            std::function<void()> task = std::move(tasks.front().run);
            tasks.pop_front();
            running = true;
            lock.unlock();
            try {
                task();
            } catch (const std::exception& e) {
                qWarning("workbook job failed: %s", e.what());
            } catch (...) {
                qWarning("workbook job failed");
            }
            task = nullptr;  // release what the job held before the queue counts as idle
            lock.lock();
            running = false;
            if (tasks.empty()) idle.notify_all();
        }
        running = false;
        idle.notify_all();
    }
};

WorkbookQueue::WorkbookQueue(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    d->worker.reset(QThread::create([impl = d.get()] { impl->loop(); }));
    d->worker->start();
}

WorkbookQueue::~WorkbookQueue() {
    std::deque<Impl::Task> dropped;
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
        dropped.swap(d->tasks);
    }
    d->wake.notify_all();
    d->worker->wait();
    dropped.clear();  // outside the lock: dropping a job releases what it captured
}

void WorkbookQueue::enqueue(std::function<void()> task, const QString& label) {
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        if (d->stopping) return;
        d->tasks.push_back({std::move(task), label});
    }
    d->wake.notify_one();
}

void WorkbookQueue::waitForIdle() {
    std::unique_lock<std::mutex> lock(d->mutex);
    d->idle.wait(lock, [this] { return d->stopping || (d->tasks.empty() && !d->running); });
}

QStringList WorkbookQueue::finishPending(int timeoutMs) {
    std::deque<Impl::Task> dropped;
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        d->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return d->stopping || (d->tasks.empty() && !d->running); });
        dropped.swap(d->tasks);
    }
    QStringList labels;
    for (const Impl::Task& task : dropped)
        if (!task.label.isEmpty()) labels << task.label;
    dropped.clear();  // outside the lock: dropping a job releases what it captured
    return labels;
}

void WorkbookQueue::exportList(QObject* context, const QString& path,
                               const workbook::ListExport& list,
                               std::function<void(bool, QString)> done) {
    struct Outcome {
        bool ok;
        QString error;
    };
    submit<Outcome>(
        context,
        [path, list]() {
            Outcome o;
            o.ok = workbook::exportList(path, list, &o.error);
            return o;
        },
        [done = std::move(done)](Outcome o) {
            if (done) done(o.ok, o.error);
        },
        path);
}

void WorkbookQueue::readFirstSheet(QObject* context, const QString& path,
                                   std::function<void(workbook::ReadResult)> done) {
    submit<workbook::ReadResult>(
        context, [path]() { return workbook::readFirstSheet(path); }, std::move(done));
}
