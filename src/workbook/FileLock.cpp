/*
 * Builds the lock file paths beside a file: for d/x.xlsx, d/.~lock.x.xlsx# and d/~$x.xlsx.
 */
#include "workbook/FileLock.h"

#include <QFileInfo>

namespace filelock {

QStringList lockFilesFor(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.path() + u'/';
    const QString name = info.fileName();
    return {folder + QStringLiteral(".~lock.") + name + u'#', folder + QStringLiteral("~$") + name};
}

}  // namespace filelock
