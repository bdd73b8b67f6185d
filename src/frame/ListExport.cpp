#include "frame/ListExport.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTreeWidget>

#include "base/FsHelpers.h"
#include "frame/AppContext.h"
#include "frame/MainPage.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "workbook/WorkbookQueue.h"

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

QString chooseTarget(AppContext& ctx, const QString& title, const QString& fileName) {
    const QString desktop = ctx.shell.desktopFolder();
    const QString name = (fileName.isEmpty() ? title : fileName).trimmed();
    const QString proposal = fs::isSafeName(name) && !desktop.isEmpty()
                                 ? desktop + u'/' + name + QStringLiteral(".xlsx")
                                 : desktop;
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
    Prompter* prompter = &ctx.prompter;
    ctx.workbooks.submit<Outcome>(
        context,
        [path, list = std::move(list)]() {
            Outcome outcome;
            outcome.ok = workbook::exportList(path, list, &outcome.error);
            return outcome;
        },
        [prompter, path, page = QPointer<MainPage>(qobject_cast<MainPage*>(context)),
         finished = std::move(finished)](Outcome outcome) {
            if (outcome.ok && page)
                emit page->statusText(
                    0, QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)));
            if (!outcome.ok) {
                // The workbook layer's error names the file and the reason.
                const QString reason =
                    outcome.error.isEmpty()
                        ? QStringLiteral("无法写入“%1”。").arg(QDir::toNativeSeparators(path))
                        : outcome.error;
                prompter->message(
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
