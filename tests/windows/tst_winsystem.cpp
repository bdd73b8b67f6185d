// The Windows pieces on their own: built with mingw-w64 and run under Wine by
// scripts/test-windows.sh (no Qt, no CMake). Each check prints its result; the last line is the
// plain "N passed, N failed" summary.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Autostart.h"
#include "platform/WinSystem.h"

namespace {

// Shared by every check: check adds to one of the two counters, and main prints both in the
// summary and picks the exit code from failed.
int passed = 0;
int failed = 0;

// Prints PASS or FAIL before the description and counts the result but never stops the run, so
// every later check still runs after a failure.
void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what);
    (ok ? passed : failed)++;
}

// The folder's name carries the process id, so each run gets a folder of its own under the user's
// temp path. A CreateDirectoryW failure, such as a folder already there, is ignored and the path
// is returned anyway.
std::wstring tempFolder() {
    // Zero-filled with one spare slot, so the buffer reads as a terminated string even if
    // GetTempPathW writes nothing.
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, buffer);
    std::wstring folder = std::wstring(buffer) + L"zevrin-wintest-" +
                          std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// CREATE_ALWAYS truncates a file that already exists, so a rewrite leaves only the new text. The
// result reflects only whether CreateFileW and WriteFile report success.
bool writeFile(const std::wstring& path, const char* text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, text, DWORD(std::strlen(text)), &written, nullptr);
    CloseHandle(h);
    return ok != FALSE;
}

// Ordinal comparison ignoring case, so a target path read back in other letter case still matches.
// The lengths are passed explicitly, so no terminating null is needed.
bool sameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The target's name mixes Chinese characters and a space, so the link must carry the full wide
// path through a write and a read.
void shellLinks(const std::wstring& dir) {
    const std::wstring target = dir + L"\\目标 文件.txt";
    const std::wstring link = dir + L"\\快捷方式.lnk";
    check(writeFile(target, "x"), "a target file is written");
    check(winsys::writeShellLink(link, target), "a shell link is written");
    check(sameIgnoringCase(winsys::readShellLink(link), target),
          "the link reads back its target (Chinese name with a space)");
    // Replacing keeps one link that points at the new target.
    const std::wstring other = dir + L"\\other.txt";
    writeFile(other, "y");
    check(winsys::writeShellLink(link, other) && sameIgnoringCase(winsys::readShellLink(link), other),
          "writing over an existing link replaces its target");
    check(winsys::readShellLink(target).empty(), "a plain file is not read as a link");
    check(winsys::readShellLink(dir + L"\\missing.lnk").empty(), "a missing link reads as empty");
}

// The Run value is set directly through the registry, so hasRunValue and removeRunValue are
// checked against a value they did not write.
void startupFolderAndRunValue() {
    const std::wstring startup = winsys::startupFolder();
    const DWORD attributes = GetFileAttributesW(startup.c_str());
    check(!startup.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
              (attributes & FILE_ATTRIBUTE_DIRECTORY),
          "the Startup folder is found and exists");

    HKEY key = nullptr;
    const wchar_t* run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    RegCreateKeyExW(HKEY_CURRENT_USER, run, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    const wchar_t value[] = L"C:\\Zevrin2.1\\Zevrin2.1.exe";
    // sizeof value counts the terminating null, which a REG_SZ value stores: 26 characters plus
    // one, times two bytes, is 54 bytes.
    RegSetValueExW(key, L"Zevrin2.1", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   sizeof value);
    RegCloseKey(key);
    check(winsys::hasRunValue(L"Zevrin2.1"), "a Run value set for the test is seen");
    check(winsys::removeRunValue(L"Zevrin2.1") && !winsys::hasRunValue(L"Zevrin2.1"),
          "the Run value is removed");
    // Removing a value that is already gone must still report success.
    check(winsys::removeRunValue(L"Zevrin2.1"), "removing a Run value that is not there succeeds");
}

// isFileLocked must report true only while another handle denies writing, and false for a closed
// or missing file.
void fileLocks(const std::wstring& dir) {
    const std::wstring path = dir + L"\\课表.xlsx";
    writeFile(path, "workbook");
    check(!winsys::isFileLocked(path), "a closed file is not locked");

    // What an office suite does while the workbook is open: read and write, others may read.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(held != INVALID_HANDLE_VALUE, "the file is held open with a deny-write share mode");
    check(winsys::isFileLocked(path), "a file held open with deny-write is locked");
    CloseHandle(held);
    check(!winsys::isFileLocked(path), "the file is free again once closed");
    check(!winsys::isFileLocked(dir + L"\\missing.xlsx"), "a missing file is not locked");
}

void startAtLogin(const std::wstring& dir) {
    // A program folder with the executable in it, and the real Startup folder of the user.
    const std::wstring program = dir + L"\\程序";
    CreateDirectoryW(program.c_str(), nullptr);
    writeFile(program + L"\\Zevrin2.1.exe", "MZ");
    const std::wstring startup = winsys::startupFolder();
    const std::wstring link = startup + L"\\Zevrin2.1.lnk";

    check(platform::autostart::add(startup, program), "start at log-in adds its entry");
    check(sameIgnoringCase(winsys::readShellLink(link), program + L"\\Zevrin2.1.exe"),
          "the Startup entry Zevrin2.1.lnk points at the program in its folder");
    check(platform::autostart::add(startup, program) &&
              GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES,
          "adding again keeps one entry");

    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                    nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // A stale Run value is planted before remove, so the check at 845 shows that remove clears the
    // Run value as well as the Startup link.
    const wchar_t value[] = L"old";
    RegSetValueExW(key, L"Zevrin2.1", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(key);
    platform::autostart::remove(startup);
    check(GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES,
          "removing start at log-in deletes the entry");
    check(!winsys::hasRunValue(L"Zevrin2.1"), "removing start at log-in deletes the Run value");
    // The folder holds no executable, so add must refuse and report false.
    check(!platform::autostart::add(startup, dir + L"\\nowhere"),
          "no entry for a folder without the program");
}

// The id is an arbitrary number used only here; registering a second time succeeds only if
// unregisterHotKey really released the first registration.
void hotKey() {
    const int id = 33001;
    check(winsys::registerCtrlQ(id), "Ctrl+Q is registered for the thread");
    winsys::unregisterHotKey(id);
    check(winsys::registerCtrlQ(id), "after release the key can be registered again");
    winsys::unregisterHotKey(id);
}

}  // namespace

int main() {
    // COM is initialized once, before any shell link is written or read, and released only after
    // the last check has run.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring dir = tempFolder();
    shellLinks(dir);
    startupFolderAndRunValue();
    fileLocks(dir);
    startAtLogin(dir);
    hotKey();
    CoUninitialize();
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit code is nonzero whenever any check failed, so a calling script can detect failure
    // without parsing the printed lines.
    return failed == 0 ? 0 : 1;
}
