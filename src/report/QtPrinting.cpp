/*
 * Prints or previews already laid-out report pages through Qt's printer dialogs, behind the
 * Printing interface that the rest of the report code calls. Both commands prepare an A4 printer
 * the same way with setUp, and both draw through paintPages. For print, paintPages runs once the
 * print dialog is accepted. For preview, it runs each time the preview dialog asks for pages. Each
 * command returns a Result holding the outcome, the printer's name and, on failure, the reason in
 * Chinese. One shared QtPrinting object is handed out by qtPrinting.
 */
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <algorithm>

#include "report/Printing.h"

namespace report {
namespace {

// Full-page mode with zero margins puts the origin at the paper's corner, so each page is drawn
// over the whole sheet and its margins come from the layout itself. Landscape is chosen only when
// the laid-out pages say so.
void setUp(QPrinter& printer, const LaidOut& pages) {
    printer.setDocName(pages.document().title);
    printer.setCreator(QStringLiteral("Zevrin2.1"));
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      pages.orientation() == Orientation::Landscape
                                          ? QPageLayout::Landscape
                                          : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
}

// Pages from..to (1-based, 0 for all) onto the printer; false when the printer refused.
bool paintPages(QPrinter& printer, const LaidOut& pages, QString* why) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        *why = QStringLiteral("打印机“%1”无法开始打印。").arg(printer.printerName());
        return false;
    }
    // The dialog's page numbers are 1-based and 0 means no range. They become a half-open 0-based
    // range clamped to the page count. For example, a range of 2..5 on a 3-page document gives i =
    // 1 and 2, which prints pages 2 and 3.
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to =
        printer.toPage() > 0 ? std::min(printer.toPage(), pages.pageCount()) : pages.pageCount();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int i = from; i < to; ++i) {
        // The painter's begin already starts the first page, so a new page is asked for only
        // before the second and later ones; a refusal stops at that page.
        if (i > from && !printer.newPage()) {
            *why =
                QStringLiteral("打印机“%1”在第 %2 页出错。").arg(printer.printerName()).arg(i + 1);
            return false;
        }
        // The target rectangle is the whole paper in device pixels, with its origin at 0,0 rather
        // than at the paper rect's own offset.
        pages.paint(painter, i, QRectF(0, 0, paper.width(), paper.height()));
    }
    // An error can surface only when the job is closed, so the printer state is checked after end
    // as well.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        *why = QStringLiteral("打印机“%1”报告了错误。").arg(printer.printerName());
        return false;
    }
    return true;
}

class QtPrinting : public Printing {
public:
    Result print(QWidget* parent, const LaidOut& pages) override {
        // Without any installed printer the dialog is never shown, and the result carries no
        // printer name.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) return {Outcome::NoPrinter, {}, {}};
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer, pages);
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("打印_对话框"));
        dialog.setWindowTitle(QStringLiteral("打印"));
        // The page range offered in the dialog runs from 1 to the page count, and printing to a
        // file is switched off.
        dialog.setMinMax(1, pages.pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (dialog.exec() != QDialog::Accepted)
            return {Outcome::Cancelled, printer.printerName(), {}};
        QString why;
        if (!paintPages(printer, pages, &why)) return {Outcome::Failed, printer.printerName(), why};
        return {Outcome::Printed, printer.printerName(), {}};
    }

    Result preview(QWidget* parent, const LaidOut& pages) override {
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer, pages);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("打印预览_对话框"));
        dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(pages.document().title));
        QString why;
        bool failed = false;
        // The lambda holds references to locals, which is valid only because exec runs in this
        // scope. The lambda runs on every repaint and on a print from the preview window, so
        // failed and why describe the last painting only.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter* target) { failed = !paintPages(*target, pages, &why); });
        // A whole page at a readable size, on a 1366x768 screen as on a larger one.
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
        dialog.resize(std::min(1000, room.width() - 40), std::min(760, room.height() - 60));
        // After the resize, the preview widget inside the dialog is fitted so that one whole page
        // shows.
        if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->fitInView();
        const bool printed = dialog.exec() == QDialog::Accepted;
        // A failure counts only when the user printed from the preview. Closing the preview
        // reports Closed even if a repaint failed.
        if (printed && failed) return {Outcome::Failed, printer.printerName(), why};
        return {printed ? Outcome::Printed : Outcome::Closed, printer.printerName(), {}};
    }
};

}  // namespace

// The function-local static is built on first use and shared by every caller.
Printing& qtPrinting() {
    static QtPrinting printing;
    return printing;
}

}  // namespace report
