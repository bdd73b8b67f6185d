/*
 * Reads and saves the start-with-the-system switch, and hands the log-in entry's creation, removal
 * and clean-up to the platform autostart code with Qt paths turned into std::filesystem paths.
 */
#include "appearance/StartAtLogin.h"

#include <filesystem>

#include "base/ProfileFile.h"
#include "platform/Autostart.h"
#include "workspace/Workspace.h"

namespace startatlogin {

namespace {
std::filesystem::path fsPath(const QString& path) {
    // Built from UTF-16 so folder names outside ASCII keep their characters.
    return std::filesystem::path(path.toStdU16String());
}
}  // namespace

bool isOn(const Workspace& ws) {
    return profile::read(ws.settingsConfigFile(), kSection, kKey) == QStringLiteral("是");
}

bool save(const Workspace& ws, const QString& startupFolder, const QString& programFileFolder,
          bool on) {
    // With no startup folder the entry is left alone, but the switch is still written below.
    if (!startupFolder.isEmpty()) {
        if (on)
            platform::autostart::add(fsPath(startupFolder), fsPath(programFileFolder));
        else
            platform::autostart::remove(fsPath(startupFolder));
    }
    return profile::write(ws.settingsConfigFile(), kSection, kKey,
                          on ? QStringLiteral("是") : QStringLiteral("否"));
}

bool removeStale(const QString& startupFolder) {
    // An empty startup folder gives false without asking the platform code.
    return !startupFolder.isEmpty() && platform::autostart::removeStale(fsPath(startupFolder));
}

}  // namespace startatlogin
