#pragma once

// Starting the program when the user logs in. Plain C++ so the Windows side builds and runs
// without Qt.
//
// Windows: a shell link "Zevrin2.1.lnk" in the user's Startup folder pointing at
// <program folder>\Zevrin2.1.exe; removal also deletes a value "Zevrin2.1" under
// HKLM\Software\Microsoft\Windows\CurrentVersion\Run, which older set-ups wrote.
// Elsewhere: an XDG autostart entry "Zevrin2.1.desktop" that starts <program folder>/Zevrin2.1.
#include <filesystem>

namespace platform::autostart {

// The file name of the program in its folder, whatever the running executable is called.
std::filesystem::path programFile(const std::filesystem::path& programFolder);

// The entry's path in `startupFolder`.
std::filesystem::path entryPath(const std::filesystem::path& startupFolder);

// Creates or replaces the entry. Nothing is created when the program file does not exist; false
// then, and when the entry could not be written.
bool add(const std::filesystem::path& startupFolder, const std::filesystem::path& programFolder);

// Removes the entry (and on Windows the Run value) where present and permitted.
void remove(const std::filesystem::path& startupFolder);

// Removes the entry when it is ours and the program it starts is gone (a removed package, a
// portable copy moved or deleted), so the log-in does not try to start nothing for ever. An entry
// that starts a program that is there, or that is not recognisably ours, stays. Gives whether one
// was removed.
bool removeStale(const std::filesystem::path& startupFolder);

}  // namespace platform::autostart
