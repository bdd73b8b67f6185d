/*
 * A regular file counts as locked while either office lock file for it exists.
 */
#include <QFileInfo>

#include "workbook/FileLock.h"

namespace filelock {

bool is_file_locked(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    for (const QString& lock : lockFilesFor(path))
        if (QFileInfo::exists(lock)) return true;
    return false;
}

}  // namespace filelock
