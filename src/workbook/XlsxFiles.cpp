#include "workbook/XlsxFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#endif

namespace workbook::detail {
namespace {

// The names of the temporary files this process is writing right now: a cleaning pass in the same
// folder must not take them for leftovers. Exports run on the workbook queue, templates on the
// interface thread.
QMutex g_liveMutex;
QSet<QString> g_live;

void setLive(const QString& fileName, bool live) {
    const QMutexLocker lock(&g_liveMutex);
    if (live)
        g_live.insert(fileName);
    else
        g_live.remove(fileName);
}

bool isLive(const QString& fileName) {
    const QMutexLocker lock(&g_liveMutex);
    return g_live.contains(fileName);
}

// ".<target name>.<8 hex digits>.part"; the target name always ends in its extension (see
// tempName), so a leftover is told from other programs' files by the workbook extension too.
const QRegularExpression& leftoverName() {
    static const QRegularExpression re(QStringLiteral(R"(^\..+\.xlsx\.[0-9a-f]{8}\.part$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString tempName(const QFileInfo& target) {
    // Short enough that a long target name still leaves room for the additions; the extension is
    // kept, which is how a leftover is recognised.
    QString shown = target.fileName();
    const QString suffix = target.suffix();
    if (shown.size() > 40)
        shown =
            suffix.size() < 10 ? shown.left(39 - suffix.size()) + u'.' + suffix : shown.left(40);
    return QStringLiteral(".%1.%2.part")
        .arg(shown)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Creates `file` anew, never opening one that exists (nor following a link planted at its name).
// Owner-only files get their mode at creation, so there is no moment in which others could open
// them.
bool createNew(QFile& file, TempBeside::Access access) {
    if (access == TempBeside::Access::OwnerOnly)
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

}  // namespace

int removeLeftovers(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!leftoverName().match(name).hasMatch() || isLive(name)) continue;
        const QFileInfo info(dir.filePath(name));
        if (info.isSymLink() || !info.isFile()) continue;
#ifndef Q_OS_WIN
        // A folder shared with others may hold another user's export in progress.
        if (info.ownerId() != uint(::getuid())) continue;
#endif
        if (QFile::remove(info.filePath())) ++removed;
    }
    return removed;
}

TempBeside::TempBeside(QString target, Access access)
    : m_target(std::move(target)), m_access(access) {}

TempBeside::~TempBeside() {
    if (!m_done && !m_temp.isEmpty()) QFile::remove(m_temp);
    if (!m_temp.isEmpty()) setLive(QFileInfo(m_temp).fileName(), false);
}

bool TempBeside::reserve(QString* reason) {
    // Opened with "new only" rather than through QTemporaryFile, so the file gets the permissions
    // asked for (QTemporaryFile always makes it private to the owner).
    const QFileInfo info(m_target);
    removeLeftovers(info.absolutePath());
    QString error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString fileName = tempName(info);
        // Claimed before it exists, so a cleaning pass meanwhile cannot take it.
        setLive(fileName, true);
        QFile file(info.absolutePath() + u'/' + fileName);
        if (createNew(file, m_access)) {
            m_temp = file.fileName();
            return true;
        }
        setLive(fileName, false);
        error = file.errorString();
        if (!info.dir().exists()) break;
    }
    *reason = QStringLiteral("无法在文件夹“%1”中创建文件（%2）")
                  .arg(QDir::toNativeSeparators(info.absolutePath()), error);
    return false;
}

QByteArray cLibraryPath(const QString& path) {
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    const QByteArray ansi = native.toLocal8Bit();
    if (QString::fromLocal8Bit(ansi) == native) return ansi;
    const std::wstring wide = native.toStdWString();
    const DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n == 0) return ansi;
    std::wstring shortName(n, L'\0');
    const DWORD got = GetShortPathNameW(wide.c_str(), shortName.data(), n);
    if (got == 0 || got >= n) return ansi;
    shortName.resize(got);
    return QString::fromStdWString(shortName).toLocal8Bit();
#else
    return QFile::encodeName(path);
#endif
}

QByteArray TempBeside::nativeName() const {
    return cLibraryPath(m_temp);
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
