#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// Workbook jobs (exports, reads for the timetable) run one at a time, in the order submitted, on
// one worker thread. The result comes back on the thread of the context object (the GUI thread)
// through a queued call; the GUI never waits for a job.
class WorkbookQueue : public QObject {
    Q_OBJECT
public:
    explicit WorkbookQueue(QObject* parent = nullptr);
    ~WorkbookQueue() override;  // lets the running job finish; pending jobs are dropped

    // `done` runs on context's thread, and only while context still exists.
    template <typename R>
    void submit(QObject* context, std::function<R()> job, std::function<void(R)> done) {
        QPointer<QObject> guard(context);
        enqueue([guard, job = std::move(job), done = std::move(done)]() {
            auto result = std::make_shared<R>(job());
            if (!guard) return;
            QMetaObject::invokeMethod(guard.data(), [guard, result, done]() {
                if (guard && done) done(std::move(*result));
            }, Qt::QueuedConnection);
        });
    }

    // For tests and shutdown: blocks until every submitted job has run.
    void waitForIdle();

private:
    void enqueue(std::function<void()> task);
    struct Impl;
    std::unique_ptr<Impl> d;
};
