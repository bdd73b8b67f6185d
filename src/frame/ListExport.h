#pragma once

#include <QString>
#include <functional>

#include "workbook/Workbook.h"

class QTreeWidget;
class QObject;
struct AppContext;

// "Export list to workbook" for any list of the program: the save dialog proposes a file named
// after the list in the desktop folder, a copy of the list's titles and texts is taken here on the
// GUI thread, and the workbook is written as a job of the workbook queue, so the window stays
// usable. A failure to write is shown; where the workbook went is told in the window that started
// the export, with a button that opens its folder (frame/ExportNote).
namespace listexport {

inline const QString kSaveFilter = QStringLiteral("EXCEL文件 (*.xlsx)");

// The list's column titles and every row's texts, as shown.
workbook::ListExport snapshot(const QTreeWidget& list, const QString& title);

// The folder the program's file dialogs start in: one that exists, never the program's own. The
// desktop, else the home folder, else the work folder, else the root.
QString startFolder(AppContext& ctx);

// The save dialog: proposes <startFolder>/<fileName>.xlsx (the title when no file name is given),
// ".xlsx" added when the chosen name lacks it. Empty when the user cancels.
QString chooseTarget(AppContext& ctx, const QString& title, const QString& fileName = {});

// Writes `list` to `path` as a job of the workbook queue. `finished` runs on the GUI thread
// afterwards (only while `context` exists) with the outcome; a failure has been shown by then.
void write(AppContext& ctx, QObject* context, const QString& path, workbook::ListExport list,
           std::function<void(bool ok)> finished = {});

// The whole command for a list on screen: dialog, copy of the list, background write.
void start(AppContext& ctx, QObject* context, const QTreeWidget& list, const QString& title,
           std::function<void(bool ok)> finished = {}, const QString& fileName = {});

}  // namespace listexport
