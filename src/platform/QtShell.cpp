#include "platform/QtShell.h"

#ifdef Q_OS_WIN
#include "platform/WinSystem.h"
#endif

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Windows reports a file type without a program itself. xdg-open starts in the background and
// succeeds whatever happens next, so the desktop's default for the file's type is asked first;
// where that cannot be asked the opening is simply tried.
bool hasDefaultProgram(const QString& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return true;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return true;
    return !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool openWithDefaultProgram(const QString& path) {
    if (!QFileInfo::exists(path) || !hasDefaultProgram(path)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace

bool QtShell::open(const QString& path) {
    return openWithDefaultProgram(path);
}

bool QtShell::explore(const QString& folder) {
    return openWithDefaultProgram(folder);
}

QString QtShell::desktopFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString QtShell::homeFolder() const {
    return QDir::homePath();
}

QString QtShell::startupFolder() const {
#ifdef Q_OS_WIN
    // The shell's own answer (a redirected Startup folder included), as Explorer uses it.
    const std::wstring folder = winsys::startupFolder();
    if (!folder.empty()) return QDir::fromNativeSeparators(QString::fromStdWString(folder));
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
           QStringLiteral("/Startup");
#else
    // XDG autostart folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
#endif
}

void QtShell::setClipboardText(const QString& text) {
    if (auto* cb = QGuiApplication::clipboard()) cb->setText(text);
}
