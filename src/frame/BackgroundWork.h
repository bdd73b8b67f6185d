#pragma once

#include <QApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QProgressBar>
#include <QtConcurrent>
#include <functional>

// Long file work of a page (copies, removals) on a pool thread, with the window telling the user
// that it runs. The page keeps its own controls disabled meanwhile.
namespace background {

// The look of work under way: the bar shown counting `total` steps (running without steps below
// two, where one big folder gives none to count) and the busy cursor; both gone when it ends.
inline void showBusy(QProgressBar* bar, bool busy, int total = 0) {
    bar->setVisible(busy);
    if (busy) {
        bar->setRange(0, total > 1 ? total : 0);
        bar->setValue(0);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

// A step count reported from the pool thread, for a bar that may be gone by the time it arrives.
using Progress = std::function<void(int done, int total)>;

// Runs `work` on a pool thread; its progress moves `bar` (none: no bar to move). `done` gets the result on the thread of
// `owner`, and not at all once `owner` is gone.
template <class Result>
void run(QObject* owner, QProgressBar* bar, std::function<Result(const Progress&)> work,
         std::function<void(const Result&)> done) {
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, owner, [watcher, done] {
        const Result result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    QPointer<QProgressBar> guarded = bar;
    watcher->setFuture(QtConcurrent::run([work, guarded] {
        return work([guarded](int step, int) {
            QMetaObject::invokeMethod(
                qApp,
                [guarded, step] {
                    if (guarded && guarded->maximum() > 0) guarded->setValue(step);
                },
                Qt::QueuedConnection);
        });
    }));
}

// The same for work without steps or result.
inline void run(QObject* owner, std::function<void()> work, std::function<void()> done) {
    auto* watcher = new QFutureWatcher<void>(owner);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, owner, [watcher, done] {
        watcher->deleteLater();
        done();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace background
