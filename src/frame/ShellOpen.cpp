/*
 * Opens a path through the shell and falls back to messages when that fails. For a file,
 * reportNoProgram names its folder and offers to open it. When that folder does not exist, or
 * exploring it also fails, the full path is shown in a copyable box. explore() goes straight to
 * the copyable path.
 */
#include "frame/ShellOpen.h"

#include <QDir>
#include <QFileInfo>

#include "frame/AppContext.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"

namespace shellopen {
namespace {

// The last resort: the path itself, for the user to paste into a file manager or a terminal.
void showPath(AppContext& ctx, const QString& text, const QString& path) {
    ctx.prompter.showCopyable(text, Prompter::kDefaultTitle, QDir::toNativeSeparators(path));
}

}  // namespace

QString noProgramText(const QString& path) {
    QString name = QFileInfo(path).fileName();
    // A path that ends in a separator, or an empty one, has no file name, so the whole native path
    // is named instead.
    if (name.isEmpty()) name = QDir::toNativeSeparators(path);
    return QStringLiteral("没有可以打开《%1》的程序").arg(name);
}

void reportNoProgram(AppContext& ctx, const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        showPath(ctx, noProgramText(path) + QStringLiteral("。它的完整路径："), path);
        return;
    }
    const QString text =
        noProgramText(path) +
        QStringLiteral("。\n它在文件夹“%1”中。").arg(QDir::toNativeSeparators(folder));
    // When the user declines the offer, nothing more is shown.
    if (!ctx.prompter.offer(text, Prompter::kDefaultTitle, kOpenFolder)) return;
    if (ctx.shell.explore(folder)) return;
    showPath(ctx,
             QStringLiteral("也没有可以打开文件夹的程序。《%1》的完整路径如下，可以复制：")
                 .arg(info.fileName()),
             info.absoluteFilePath());
}

bool open(AppContext& ctx, const QString& path) {
    if (ctx.shell.open(path)) return true;
    reportNoProgram(ctx, path);
    return false;
}

bool explore(AppContext& ctx, const QString& folder) {
    if (ctx.shell.explore(folder)) return true;
    showPath(ctx, noProgramText(folder) + QStringLiteral("。文件夹的完整路径如下，可以复制："),
             QFileInfo(folder).absoluteFilePath());
    return false;
}

}  // namespace shellopen
