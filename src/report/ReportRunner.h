#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "report/Document.h"

class QLabel;
class QProgressBar;
class QWidget;
struct AppContext;

namespace report {
class Printing;
class LaidOut;
}  // namespace report

// The three commands every printable page offers: 打印预览, 打印 and 导出PDF. The pages are laid
// out on a worker thread (a roster of a thousand students takes a moment) with the busy cursor and
// the progress line moving; the dialogs then come up on the window. What went wrong is said in
// Chinese: no printer, a cancelled dialog, a printer that fails, a PDF that cannot be written.
class ReportRunner : public QObject {
    Q_OBJECT
public:
    // `bar` and `status` (either may be null) show the progress and the outcome.
    ReportRunner(AppContext& ctx, QWidget* window, QProgressBar* bar = nullptr,
                 QLabel* status = nullptr);
    ~ReportRunner() override;

    void preview(report::Document document);
    void print(report::Document document);
    // The save dialog proposes <desktop>/<document's file name>.pdf (the folder every file
    // dialog of the program starts in).
    void exportPdf(report::Document document);
    // Without the save dialog: writes `path`.
    void exportPdfTo(report::Document document, const QString& path);

    bool busy() const { return m_busy; }
    // Tests put a printer seam of their own here.
    void setPrinting(report::Printing* printing) { m_printing = printing; }

    // "PDF文件 (*.pdf)"
    static const QString kPdfFilter;

signals:
    void busyChanged(bool busy);
    // A command has ended; `message` is what the status line says (empty when nothing to say).
    void finished(const QString& message);

private:
    void setBusy(bool busy, const QString& what = {});
    void end(const QString& message);
    void afterLayout(report::Document document,
                     std::function<void(std::shared_ptr<const report::LaidOut>)> then);

    AppContext& m_ctx;
    QPointer<QWidget> m_window;
    QPointer<QProgressBar> m_bar;
    QPointer<QLabel> m_status;
    report::Printing* m_printing;
    bool m_busy = false;
    // Set when the runner goes away: a layout still running stops early.
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
};
