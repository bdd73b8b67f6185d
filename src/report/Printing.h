#pragma once

#include <QString>

#include "report/Layout.h"

class QWidget;

// The printer seam: the print dialog and the print preview of Qt's print support, which tests
// replace (no printer, a cancelled dialog, a printer that fails) without showing a dialog.
namespace report {

class Printing {
public:
    enum class Outcome { Printed, Cancelled, NoPrinter, Failed, Closed };
    struct Result {
        Outcome outcome = Outcome::Cancelled;
        QString printer;  // the printer's name, when one was chosen
        QString detail;   // why printing failed
    };
    virtual ~Printing() = default;
    // The print dialog, then the pages the user chose on the chosen printer.
    virtual Result print(QWidget* parent, const LaidOut& pages) = 0;
    // The preview window; it prints through its own button (Printed) or is closed (Closed).
    virtual Result preview(QWidget* parent, const LaidOut& pages) = 0;
};

// Qt's dialogs and the system's printers.
Printing& qtPrinting();

}  // namespace report
