#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Shortcut.h"

namespace platform {

bool createShortcut(const QString& shortcutPath, const QString& target) {
    const QString link = QDir::fromNativeSeparators(shortcutPath);
    // A relative target would be resolved against the link's folder, not ours.
    const QString to = QFileInfo(QDir::fromNativeSeparators(target)).absoluteFilePath();
    const QFileInfo existing(link);
    if (existing.isSymLink() || existing.isFile()) {
        if (!QFile::remove(link)) return false;
    } else if (existing.exists()) {
        return false;  // a folder of that name is not ours to replace
    }
    return QFile::link(to, link);
}

QString shortcutTarget(const QString& shortcutPath) {
    const QFileInfo info(QDir::fromNativeSeparators(shortcutPath));
    if (!info.isSymLink()) return {};
    return info.symLinkTarget();
}

}  // namespace platform
