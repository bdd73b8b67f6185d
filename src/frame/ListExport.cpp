#include "frame/ListExport.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include "base/FsHelpers.h"
#include "frame/AppContext.h"
#include "frame/ExportNote.h"
#include "frame/MainPage.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

namespace listexport {

workbook::ListExport snapshot(const QTreeWidget& list, const QString& title) {
    workbook::ListExport copy;
    copy.title = title;
    const int columns = list.columnCount();
    if (const QTreeWidgetItem* header = list.headerItem())
        for (int c = 0; c < columns; ++c) copy.columns << header->text(c);
    const int rows = list.topLevelItemCount();
    copy.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QTreeWidgetItem* item = list.topLevelItem(r);
        QStringList texts;
        texts.reserve(columns);
        for (int c = 0; c < columns; ++c) texts << item->text(c);
        copy.rows << texts;
    }
    return copy;
}

QString startFolder(AppContext& ctx) {
    // A dialog given a folder that does not exist opens in the working folder, which for a
    // program started from its icon is the program's own.
    const QString area = ctx.workspace.classArea();
    const QString work = area.isEmpty() ? QString() : QFileInfo(area).absolutePath();
    for (const QString& folder : {ctx.shell.desktopFolder(), ctx.shell.homeFolder(), work}) {
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return QDir::rootPath();
}

QString chooseTarget(AppContext& ctx, const QString& title, const QString& fileName) {
    const QString folder = startFolder(ctx);
    const QString name = (fileName.isEmpty() ? title : fileName).trimmed();
    const QString proposal =
        fs::isSafeName(name) ? QDir(folder).filePath(name + QStringLiteral(".xlsx")) : folder;
    QString path = ctx.prompter.saveFile(title, proposal, kSaveFilter);
    if (path.isEmpty()) return {};
    // The dialog's default extension: a name typed without it still becomes a workbook file.
    if (QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    return path;
}

void write(AppContext& ctx, QObject* context, const QString& path, workbook::ListExport list,
           std::function<void(bool ok)> finished) {
    struct Outcome {
        bool ok = false;
        QString error;
    };
    AppContext* app = &ctx;
    ctx.workbooks.submit<Outcome>(
        context,
        [path, list = std::move(list)]() {
            Outcome outcome;
            outcome.ok = workbook::exportList(path, list, &outcome.error);
            return outcome;
        },
        [app, path, context, finished = std::move(finished)](Outcome outcome) {
            // Runs only while `context` exists.
            if (outcome.ok) {
                // A list inside a main-window page (the leave list) reports through its page.
                for (QObject* o = context; o; o = o->parent()) {
                    if (auto* page = qobject_cast<MainPage*>(o)) {
                        emit page->statusText(0, exportnote::text(path));
                        break;
                    }
                }
                if (auto* widget = qobject_cast<QWidget*>(context))
                    exportnote::show(*app, widget->window(), path);
            } else {
                // The workbook layer's error names the file and the reason.
                const QString reason =
                    outcome.error.isEmpty()
                        ? QStringLiteral("无法写入“%1”。").arg(QDir::toNativeSeparators(path))
                        : outcome.error;
                app->prompter.message(
                    QStringLiteral(
                        "导出失败！\n%1\n请确认该文件没有在其他程序中打开，并且目录可以写入。")
                        .arg(reason));
            }
            if (finished) finished(outcome.ok);
        },
        QDir::toNativeSeparators(path));
}

void start(AppContext& ctx, QObject* context, const QTreeWidget& list, const QString& title,
           std::function<void(bool ok)> finished, const QString& fileName) {
    const QString path = chooseTarget(ctx, title, fileName);
    if (path.isEmpty()) return;
    // Copied after the dialog, so the workbook holds what the list shows when the user commits.
    write(ctx, context, path, snapshot(list, title), std::move(finished));
}

}  // namespace listexport
