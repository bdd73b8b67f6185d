#pragma once

// The Windows pieces of the program as plain C++ (no Qt), so that they can be compiled with
// mingw-w64 and tested under Wine on their own. Paths are native wide strings ("C:\\...").
// Only built on Windows; the Qt-facing wrappers (Shortcut_win.cpp, HotKey_win.cpp,
// FileLock_win.cpp, Autostart_win.cpp) call these.
#include <string>

namespace winsys {

// Shell links through the shell's own COM objects, so the shortcuts are the ones Explorer makes
// and reads. An existing file at linkPath is replaced.
bool writeShellLink(const std::wstring& linkPath, const std::wstring& target);
// The stored target path; empty when the file is not a shell link or cannot be read.
std::wstring readShellLink(const std::wstring& linkPath);

// The user's Startup folder (programs started at login); empty when the shell does not know it.
std::wstring startupFolder();
// Removes a value under HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run.
// True when the value is gone afterwards (also when it never existed).
bool removeRunValue(const std::wstring& name);
// Whether a value of that name is there.
bool hasRunValue(const std::wstring& name);

// The file exists and cannot be opened for writing with no sharing allowed because another
// program holds it open. A missing file, a read-only file or a denied access is not "locked".
bool isFileLocked(const std::wstring& path);

// Ctrl+Q for the calling thread (no window handle): WM_HOTKEY arrives as a thread message.
bool registerCtrlQ(int id);
void unregisterHotKey(int id);

}  // namespace winsys
