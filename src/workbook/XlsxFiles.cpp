#include "workbook/XlsxFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace workbook::detail {

TempBeside::TempBeside(QString target) : m_target(std::move(target)) {}

TempBeside::~TempBeside() {
    if (!m_done && !m_temp.isEmpty()) QFile::remove(m_temp);
}

bool TempBeside::reserve(QString* reason) {
    // Opened with "new only" rather than through QTemporaryFile, so the file gets the same
    // permissions as any file the user creates (QTemporaryFile makes it private to the owner).
    const QFileInfo info(m_target);
    QString error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Short enough that a long target name still leaves room for the additions.
        const QString name =
            info.absolutePath() + QStringLiteral("/.") + info.fileName().left(40) +
            QStringLiteral(".%1.part")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_temp = name;
            return true;
        }
        error = file.errorString();
        if (!info.dir().exists()) break;
    }
    *reason = QStringLiteral("无法在文件夹“%1”中创建文件（%2）")
                  .arg(QDir::toNativeSeparators(info.absolutePath()), error);
    return false;
}

QByteArray TempBeside::nativeName() const {
#ifdef Q_OS_WIN
    return m_temp.toUtf8();  // libxlsxwriter opens UTF-8 names on Windows
#else
    return QFile::encodeName(m_temp);
#endif
}

bool TempBeside::write(const QByteArray& bytes, QString* reason) {
    QFile file(m_temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        *reason = QStringLiteral("写入失败（%1）").arg(file.errorString());
        return false;
    }
    return true;
}

bool TempBeside::sync(QString* reason) {
#ifdef Q_OS_WIN
    Q_UNUSED(reason);
    return true;  // MOVEFILE_WRITE_THROUGH below flushes before the rename returns
#else
    const int fd = ::open(QFile::encodeName(m_temp).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *reason =
            QStringLiteral("写入磁盘失败（%1）").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
#endif
}

bool TempBeside::commitReplacing(QString* reason) {
    if (!sync(reason)) return false;
#ifdef Q_OS_WIN
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t*>(m_temp.utf16()),
                                reinterpret_cast<const wchar_t*>(m_target.utf16()),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        *reason = QStringLiteral("无法替换原有文件（可能正被其他程序打开）");
        return false;
    }
#else
    if (std::rename(QFile::encodeName(m_temp).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        *reason = QStringLiteral("无法放到目标位置（%1）")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
#endif
    m_done = true;
    return true;
}

bool TempBeside::commitIfMissing(QString* reason, bool* targetExists) {
    *targetExists = false;
    if (!sync(reason)) return false;
    // QFile::rename never replaces an existing file (an atomic no-replace rename where the system
    // has one), so a file that appeared meanwhile is kept.
    if (QFile::rename(m_temp, m_target)) {
        m_done = true;
        return true;
    }
    *targetExists = QFileInfo::exists(m_target);
    *reason = QStringLiteral("无法放到目标位置");
    return false;
}

}  // namespace workbook::detail
