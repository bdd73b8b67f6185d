// Shortcuts on Windows are shell links (WinSystem_win.cpp); this file only converts the paths.
#include <QDir>
#include <QFileInfo>

#include "platform/Shortcut.h"
#include "platform/WinSystem.h"

namespace platform {

bool createShortcut(const QString& shortcutPath, const QString& target) {
    const QString absTarget = QFileInfo(QDir::fromNativeSeparators(target)).absoluteFilePath();
    return winsys::writeShellLink(QDir::toNativeSeparators(shortcutPath).toStdWString(),
                                  QDir::toNativeSeparators(absTarget).toStdWString());
}

QString shortcutTarget(const QString& shortcutPath) {
    const std::wstring target =
        winsys::readShellLink(QDir::toNativeSeparators(shortcutPath).toStdWString());
    return QDir::fromNativeSeparators(QString::fromStdWString(target));
}

}  // namespace platform
