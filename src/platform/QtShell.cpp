#include "platform/QtShell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

bool QtShell::open(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtShell::explore(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString QtShell::desktopFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString QtShell::startupFolder() const {
#ifdef Q_OS_WIN
    // %APPDATA%\Microsoft\Windows\Start Menu\Programs\Startup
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
