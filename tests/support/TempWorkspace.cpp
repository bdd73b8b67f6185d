/*
 * Makes the program folder on construction; file() also makes each path's parent folders.
 */
#include "TempWorkspace.h"

#include <QDir>
#include <QFileInfo>

TempWorkspace::TempWorkspace() {
    QDir().mkpath(programDir());
}

QString TempWorkspace::file(const QString& relative) const {
    const QString path = root() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}
