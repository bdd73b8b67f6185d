// Start at log-in through the user's Startup folder. No Qt: this file is built and tried with
// mingw-w64 and Wine on its own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <system_error>

#include "platform/Autostart.h"
#include "platform/WinSystem.h"

namespace fs = std::filesystem;

namespace {
const wchar_t kEntryName[] = L"Zevrin2.1";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}  // namespace

namespace platform::autostart {

fs::path programFile(const fs::path& programFolder) {
    return programFolder / L"Zevrin2.1.exe";
}

fs::path entryPath(const fs::path& startupFolder) {
    return startupFolder / L"Zevrin2.1.lnk";
}

bool add(const fs::path& startupFolder, const fs::path& programFolder) {
    std::error_code ec;
    const fs::path program = fs::absolute(programFile(programFolder), ec);
    if (ec || !fs::is_regular_file(program, ec)) return false;
    fs::create_directories(startupFolder, ec);
    fs::path entry = entryPath(startupFolder);
    fs::path target = program;
    const bool ok =
        winsys::writeShellLink(entry.make_preferred().wstring(), target.make_preferred().wstring());
    // Explorer shows the folder's new content without a refresh by hand.
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSHNOWAIT,
                   fs::path(startupFolder).make_preferred().c_str(), nullptr);
    return ok;
}

void remove(const fs::path& startupFolder) {
    // The machine-wide value needs rights the user may not have; then it stays, silently. The
    // user's own Run value of that name goes as well: it would start a second copy at log-in.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, kEntryName);
        RegCloseKey(key);
    }
    winsys::removeRunValue(kEntryName);
    std::error_code ec;
    if (fs::remove(entryPath(startupFolder), ec))
        SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSHNOWAIT,
                       fs::path(startupFolder).make_preferred().c_str(), nullptr);
}

bool removeStale(const fs::path& startupFolder) {
    std::error_code ec;
    const fs::path entry = entryPath(startupFolder);
    if (!fs::is_regular_file(entry, ec)) return false;
    const std::wstring target = winsys::readShellLink(entry.wstring());
    if (target.empty() || fs::exists(fs::path(target), ec) || ec) return false;
    if (!fs::remove(entry, ec)) return false;
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSHNOWAIT,
                   fs::path(startupFolder).make_preferred().c_str(), nullptr);
    return true;
}

}  // namespace platform::autostart
