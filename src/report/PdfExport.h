#pragma once

#include <QString>

#include "report/Layout.h"

// "导出PDF": the laid-out pages into a PDF file with the Chinese font embedded, so the file shows
// the same text on a machine without that font. Runs on any thread (QPdfWriter needs no window).
namespace report {

// Empty when the file is complete, else why it is not (the file is then left as it was: the
// pages go into a temporary file that replaces it only when whole).
QString writePdf(const LaidOut& laid, const QString& path, const Progress& progress = {});

}  // namespace report
