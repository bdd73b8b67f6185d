#pragma once

#include <QString>

// A shortcut file that points at another file or folder. On Windows a shell link (.lnk) written
// and read through the shell's own interfaces; elsewhere a symbolic link at the same path.
namespace platform {
// Replaces an existing file at shortcutPath.
bool createShortcut(const QString& shortcutPath, const QString& target);
// The target, with '/' separators; empty when the file is not a shortcut or cannot be read.
QString shortcutTarget(const QString& shortcutPath);
}  // namespace platform
