// The Qt face of the shell links in ShellLink_win.cpp.
#include <QDir>
#include <QFileInfo>
#include <string>

#include "platform/ShellLink_win.h"
#include "platform/Shortcut.h"

namespace platform {

bool createShortcut(const QString& shortcutPath, const QString& target) {
    const QString absTarget = QFileInfo(QDir::fromNativeSeparators(target)).absoluteFilePath();
    return win::writeShellLink(QDir::toNativeSeparators(shortcutPath).toStdWString(),
                               QDir::toNativeSeparators(absTarget).toStdWString());
}

QString shortcutTarget(const QString& shortcutPath) {
    const std::wstring target =
        win::readShellLink(QDir::toNativeSeparators(shortcutPath).toStdWString());
    return QDir::fromNativeSeparators(QString::fromStdWString(target));
}

}  // namespace platform
