/*
 * Runs the print, preview and PDF commands for one window. Layout happens on a QtConcurrent
 * worker, tracked by a QFutureWatcher owned by the runner. Its finished handler runs back on the
 * interface thread and then either opens the printing dialogs through m_printing or reports the
 * PDF result. setBusy brackets each command with the busy cursor, the progress bar and
 * busyChanged. end clears busy, writes the status line and emits finished. Workers share m_cancel
 * by shared_ptr, so the flag outlives the runner.
 */
#include "report/ReportRunner.h"

#include <QApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QLabel>
#include <QProgressBar>
#include <QtConcurrent>

#include "frame/AppContext.h"
#include "frame/ExportNote.h"
#include "frame/ListExport.h"
#include "platform/Prompter.h"
#include "report/Layout.h"
#include "report/PdfExport.h"
#include "report/Printing.h"

using namespace report;

const QString ReportRunner::kPdfFilter = QStringLiteral("PDF文件 (*.pdf)");

namespace {
const QString kPrintTitle = QStringLiteral("打印");
const QString kNoPrinter = QStringLiteral(
    "没有找到可用的打印机。\n请先在系统中添加打印机，或用“导出PDF”保存后在别处打印。");

// The bar counts in hundredths: laying out is the first 80, writing the PDF's pages the rest.
constexpr int kLayoutShare = 80;

// Moves the bar from a worker thread; the bar may be gone by the time the step arrives.
std::function<void(int, int)> barMover(QPointer<QProgressBar> bar, int from, int share) {
    return [bar, from, share](int done, int total) {
        // Maps a worker's done/total onto the bar's 0..100 range. With from 80, share 20, done 1
        // and total 2, the bar shows 90. A zero total jumps straight to the end of the share.
        const int value = total > 0 ? from + share * done / total : from + share;
        // The value is queued to the application object so the bar is touched only on the
        // interface thread. The QPointer check drops the step if the bar has been deleted
        // meanwhile.
        QMetaObject::invokeMethod(
            qApp,
            [bar, value] {
                if (bar) bar->setValue(value);
            },
            Qt::QueuedConnection);
    };
}
}  // namespace

ReportRunner::ReportRunner(AppContext& ctx, QWidget* window, QProgressBar* bar, QLabel* status)
    : QObject(window),
      m_ctx(ctx),
      m_window(window),
      m_bar(bar),
      m_status(status),
      m_printing(&qtPrinting()) {
    if (m_bar) m_bar->setVisible(false);
}

ReportRunner::~ReportRunner() {
    // The flag tells any running layout to stop. The override cursor is popped here, since no
    // finished handler will run after the runner is gone.
    m_cancel->store(true);
    if (m_busy) QApplication::restoreOverrideCursor();
}

void ReportRunner::setBusy(bool busy, const QString& what) {
    // Repeated calls with the same state are no-ops, so the override cursor is pushed and popped
    // exactly once per command.
    if (busy == m_busy) return;
    m_busy = busy;
    if (m_bar) {
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        m_bar->setVisible(busy);
    }
    if (m_status && busy) m_status->setText(what);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    emit busyChanged(busy);
}

void ReportRunner::end(const QString& message) {
    // After setBusy(false) has already run, as in the print paths, this call does nothing, but the
    // status text and finished still follow.
    setBusy(false);
    if (m_status) m_status->setText(message);
    emit finished(message);
}

void ReportRunner::afterLayout(Document document,
                               std::function<void(std::shared_ptr<const LaidOut>)> then) {
    setBusy(true, QStringLiteral("正在排版“%1”……").arg(document.title));
    auto* watcher = new QFutureWatcher<std::shared_ptr<const LaidOut>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, then] {
        const auto laid = watcher->result();
        watcher->deleteLater();
        // A null layout ends the command with an empty message, and then is never called.
        if (!laid) return end({});
        then(laid);
    });
    const auto progress = barMover(m_bar, 0, 100);
    watcher->setFuture(
        QtConcurrent::run([document = std::move(document), progress, cancel = m_cancel] {
            return layOut(document, progress, cancel.get());
        }));
}

void ReportRunner::preview(Document document) {
    // A command given while another is running is dropped without any message.
    if (m_busy) return;
    afterLayout(std::move(document), [this](std::shared_ptr<const LaidOut> laid) {
        // The preview window takes over from here; the busy look ends before it comes up.
        setBusy(false);
        const Printing::Result result = m_printing->preview(m_window, *laid);
        if (result.outcome == Printing::Outcome::Failed) {
            m_ctx.prompter.message(QStringLiteral("打印失败：") + result.detail, kPrintTitle,
                                   Prompter::Buttons::Ok, Prompter::Icon::Warning);
            return end(QStringLiteral("打印失败。"));
        }
        end(result.outcome == Printing::Outcome::Printed
                ? QStringLiteral("已打印“%1”。").arg(laid->document().title)
                : QString());
    });
}

void ReportRunner::print(Document document) {
    if (m_busy) return;
    afterLayout(std::move(document), [this](std::shared_ptr<const LaidOut> laid) {
        setBusy(false);
        // The busy look ends before the modal print dialog opens. The switch then turns each
        // outcome into a prompt and a status line.
        const Printing::Result result = m_printing->print(m_window, *laid);
        switch (result.outcome) {
            case Printing::Outcome::NoPrinter:
                m_ctx.prompter.message(kNoPrinter, kPrintTitle, Prompter::Buttons::Ok,
                                       Prompter::Icon::Warning);
                return end(QStringLiteral("没有可用的打印机，没有打印。"));
            case Printing::Outcome::Failed:
                m_ctx.prompter.message(QStringLiteral("打印失败：") + result.detail, kPrintTitle,
                                       Prompter::Buttons::Ok, Prompter::Icon::Warning);
                return end(QStringLiteral("打印失败。"));
            case Printing::Outcome::Cancelled:
            case Printing::Outcome::Closed:
                return end(QStringLiteral("已取消打印。"));
            case Printing::Outcome::Printed:
                return end(QStringLiteral("已发送到打印机“%1”，共 %2 页。")
                               .arg(result.printer)
                               .arg(laid->pageCount()));
        }
    });
}

void ReportRunner::exportPdf(Document document) {
    if (m_busy) return;
    // The file name comes from the document's fileName, or from its title when that is empty,
    // passed through safeFileName.
    const QString proposed =
        listexport::startFolder(m_ctx) + u'/' +
        safeFileName(document.fileName.isEmpty() ? document.title : document.fileName) +
        QStringLiteral(".pdf");
    QString path = m_ctx.prompter.saveFile(QStringLiteral("导出PDF"), proposed, kPdfFilter);
    if (path.isEmpty()) return;
    // The suffix check ignores case, so "名单.PDF" is kept as it is, while "名单" becomes "名单.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    exportPdfTo(std::move(document), path);
}

void ReportRunner::exportPdfTo(Document document, const QString& path) {
    if (m_busy) return;
    setBusy(true, QStringLiteral("正在导出PDF“%1”……").arg(document.title));
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        const QString error = watcher->result();
        watcher->deleteLater();
        // If the runner is being torn down, no prompt or status is shown.
        if (m_cancel->load()) return;
        if (!error.isEmpty()) {
            m_ctx.prompter.message(error, QStringLiteral("导出PDF"), Prompter::Buttons::Ok,
                                   Prompter::Icon::Warning);
            return end(QStringLiteral("PDF没有导出。"));
        }
        // Where the file went, with its folder a click away, as after a workbook export.
        if (m_window) exportnote::show(m_ctx, m_window->window(), path);
        end(QStringLiteral("PDF已保存：%1").arg(QDir::toNativeSeparators(path)));
    });
    // Layout fills the first 80 hundredths and page writing the last 20. Half the layout shows 40;
    // half the pages shows 90.
    const auto layoutProgress = barMover(m_bar, 0, kLayoutShare);
    const auto pageProgress = barMover(m_bar, kLayoutShare, 100 - kLayoutShare);
    watcher->setFuture(QtConcurrent::run(
        [document = std::move(document), path, layoutProgress, pageProgress, cancel = m_cancel] {
            const auto laid = layOut(document, layoutProgress, cancel.get());
            // A cancelled layout returns an empty string, so nothing is written.
            if (!laid) return QString();
            return writePdf(*laid, path, pageProgress);
        }));
}
