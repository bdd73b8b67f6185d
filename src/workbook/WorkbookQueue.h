#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "workbook/Workbook.h"

namespace workbook_detail {
// Carries one job's completion to the context's thread. A queued connection to the context is what
// makes delivery safe when the context is destroyed meanwhile: Qt drops the call, with no window
// between a liveness check and the post.
class Relay : public QObject {
    Q_OBJECT
signals:
    void finished();
};
}  // namespace workbook_detail

// Workbook jobs (exports, reads for the timetable) run one at a time, in the order submitted, on
// one worker thread. The result comes back on the thread of the context object (the GUI thread)
// through a queued call; the GUI never waits for a job.
class WorkbookQueue : public QObject {
    Q_OBJECT
public:
    explicit WorkbookQueue(QObject* parent = nullptr);
    ~WorkbookQueue() override;  // lets the running job finish; queued jobs are dropped

    // `done` runs on context's thread, and only while context still exists.
    // `label` names what the job writes for the user (an export's file); a labelled job still
    // waiting when the program ends is named by finishPending().
    template <typename R>
    void submit(QObject* context, std::function<R()> job, std::function<void(R)> done,
                const QString& label = {}) {
        auto result = std::make_shared<std::optional<R>>();
        // The relay lives on the submitting thread and is deleted there once the job is over or
        // dropped.
        std::shared_ptr<workbook_detail::Relay> relay(
            new workbook_detail::Relay, [](workbook_detail::Relay* r) { r->deleteLater(); });
        if (context) {
            QObject::connect(
                relay.get(), &workbook_detail::Relay::finished, context,
                [result, done]() {
                    if (done && result->has_value()) done(std::move(**result));
                },
                Qt::QueuedConnection);
        }
        enqueue(
            [relay, result, job = std::move(job)]() {
                result->emplace(job());
                emit relay->finished();
            },
            label);
    }

    // The two jobs of the program. The list is copied into the job before it is queued, so the
    // caller's list may change at once.
    void exportList(QObject* context, const QString& path, const workbook::ListExport& list,
                    std::function<void(bool ok, QString error)> done);
    void readFirstSheet(QObject* context, const QString& path,
                        std::function<void(workbook::ReadResult)> done);

    // For tests and shutdown: blocks until every submitted job has run.
    void waitForIdle();

    // At the end of the program: waits up to `timeoutMs` for the running and the queued jobs.
    // What is still queued then is dropped, and the labels of the dropped jobs are returned, so
    // the user learns which files were not written. The running job is never cut off.
    QStringList finishPending(int timeoutMs);

private:
    void enqueue(std::function<void()> task, const QString& label = {});
    struct Impl;
    std::unique_ptr<Impl> d;
};
