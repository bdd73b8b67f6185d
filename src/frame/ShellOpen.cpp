#include "frame/ShellOpen.h"

#include <QDir>
#include <QFileInfo>

#include "frame/AppContext.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"

namespace shellopen {

QString noProgramText(const QString& path) {
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) name = QDir::toNativeSeparators(path);
    return QStringLiteral("没有可以打开《%1》的程序").arg(name);
}

bool open(AppContext& ctx, const QString& path) {
    if (ctx.shell.open(path)) return true;
    ctx.prompter.message(noProgramText(path));
    return false;
}

bool explore(AppContext& ctx, const QString& folder) {
    if (ctx.shell.explore(folder)) return true;
    ctx.prompter.message(noProgramText(folder));
    return false;
}

}  // namespace shellopen
