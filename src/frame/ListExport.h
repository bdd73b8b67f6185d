#pragma once

#include <QString>
#include <functional>

#include "workbook/Workbook.h"

class QTreeWidget;
class QObject;
struct AppContext;

// "Export list to workbook" for any list of the program: the save dialog starts in the desktop
// folder, a copy of the list's titles and texts is taken here on the GUI thread, and the workbook
// is written as a job of the workbook queue, so the window stays usable. A failure to write is
// shown; success is silent.
namespace listexport {

inline const QString kSaveFilter = QStringLiteral("EXCEL文件 (*.xlsx)");

// The list's column titles and every row's texts, as shown.
workbook::ListExport snapshot(const QTreeWidget& list, const QString& title);

// The save dialog: starts in the desktop folder, ".xlsx" added when the name lacks it. Empty when
// the user cancels.
QString chooseTarget(AppContext& ctx, const QString& title);

// Writes `list` to `path` as a job of the workbook queue. `finished` runs on the GUI thread
// afterwards (only while `context` exists) with the outcome; a failure has been shown by then.
void write(AppContext& ctx, QObject* context, const QString& path, workbook::ListExport list,
           std::function<void(bool ok)> finished = {});

// The whole command for a list on screen: dialog, copy of the list, background write.
void start(AppContext& ctx, QObject* context, const QTreeWidget& list, const QString& title,
           std::function<void(bool ok)> finished = {});

}  // namespace listexport
