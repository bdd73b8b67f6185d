/*
 * Hands the path, with native separators as a wide string, to winsys::isFileLocked.
 */
#include <QDir>

#include "platform/WinSystem.h"
#include "workbook/FileLock.h"

namespace filelock {

bool is_file_locked(const QString& path) {
    return winsys::isFileLocked(QDir::toNativeSeparators(path).toStdWString());
}

}  // namespace filelock
