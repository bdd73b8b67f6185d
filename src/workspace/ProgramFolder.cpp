#include "workspace/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "base/FsHelpers.h"

namespace programfolder {

bool canWriteIn(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(folder + QStringLiteral("/.~zevrin-write-test-XXXXXX"));
    return probe.open();
}

bool isInstalledLayout(const QString& executableDir) {
    // The Windows installer puts the program into the user's own (writable) Programs folder and
    // leaves a mark beside it, so that removing the program never takes the data with it.
    return QFileInfo::exists(executableDir +
                             QStringLiteral("/../share/metainfo/org.zevrin.Zevrin21.metainfo.xml")) ||
           QFileInfo::exists(executableDir + QStringLiteral("/") + QLatin1String(kInstalledMark));
}

Choice choose(const QString& executableDir, const QString& userDataDir) {
    Choice out;
    const QString exe = QDir::cleanPath(executableDir);
    const bool setUpHere = QFileInfo::exists(exe + QStringLiteral("/初始化.ini"));
    if (!isInstalledLayout(exe) && canWriteIn(exe)) {
        out.folder = exe;
        out.portable = true;
        return out;
    }
    if (setUpHere && !isInstalledLayout(exe)) {
        out.message = QStringLiteral("程序目录《%1》中有本程序的设置和数据，但现在无法写入。"
                                     "请让该目录恢复可写（或把整个程序目录复制到可写的位置）后再启动。")
                          .arg(QDir::toNativeSeparators(exe));
        return out;
    }
    const QString data = QDir::cleanPath(userDataDir);
    // Private from the start: it will hold the access password and the students' records.
    if (data.isEmpty() || !fs::makePrivatePath(data) || !canWriteIn(data)) {
        out.message = QStringLiteral("无法写入程序目录《%1》，也无法写入用户数据目录《%2》")
                          .arg(QDir::toNativeSeparators(exe), QDir::toNativeSeparators(data));
        return out;
    }
    out.folder = data;
    return out;
}

}  // namespace programfolder
