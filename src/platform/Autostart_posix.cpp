#include <fstream>
#include <string>
#include <system_error>

#include "platform/Autostart.h"

namespace fs = std::filesystem;

namespace {

// An argument of Exec: quoted, with the characters that quoting and the desktop-entry value
// syntax reserve escaped; "%" is doubled so it is not a field code.
std::string execArgument(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;  // \" at the Exec level, its \ escaped again
        else if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + "\"";
}

// A plain value (Path=): only the backslash is reserved.
std::string plainValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

bool hasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

namespace platform::autostart {

fs::path programFile(const fs::path& programFolder) {
    return programFolder / "Zevrin2.1";
}

fs::path entryPath(const fs::path& startupFolder) {
    return startupFolder / "Zevrin2.1.desktop";
}

bool add(const fs::path& startupFolder, const fs::path& programFolder) {
    std::error_code ec;
    const fs::path program = fs::absolute(programFile(programFolder), ec);
    if (ec || !fs::is_regular_file(program, ec)) return false;
    const std::string target = program.string(), folder = program.parent_path().string();
    // A line break in the path would end the entry's line and start another key.
    if (hasControl(target)) return false;
    fs::create_directories(startupFolder, ec);

    const fs::path entry = entryPath(startupFolder);
    const fs::path partial = entry.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Zevrin2.1\n"
               "Comment=班主任工具箱\n"
               "Exec="
            << execArgument(target) << "\n"
            << "Path=" << plainValue(folder) << "\n"
            << "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n";
        out.close();
        if (!out) {
            fs::remove(partial, ec);
            return false;
        }
    }
    fs::rename(partial, entry, ec);
    if (ec) fs::remove(partial, ec);
    return !ec;
}

void remove(const fs::path& startupFolder) {
    std::error_code ec;
    fs::remove(entryPath(startupFolder), ec);
}

}  // namespace platform::autostart
