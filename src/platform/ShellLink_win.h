#pragma once

// Shell links (.lnk) through the shell's COM objects, without Qt, for the Windows seams.
#include <string>

namespace platform::win {
// Creates or replaces the link at linkPath; its working folder is the target's folder.
bool writeShellLink(const std::wstring& linkPath, const std::wstring& target);
// The stored target, or empty when the file is not a readable link.
std::wstring readShellLink(const std::wstring& linkPath);
}  // namespace platform::win
