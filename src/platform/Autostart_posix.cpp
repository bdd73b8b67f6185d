#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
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

// The first argument of an Exec line as execArgument wrote it; empty when the line is not of that
// form (an entry written by hand, another program's).
std::string execTarget(const std::string& value) {
    if (value.size() < 2 || value.front() != '"') return {};
    // The desktop-entry level first: "\\" stands for one backslash.
    std::string quoted;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
        quoted += value[i];
    }
    std::string out;
    for (size_t i = 1; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '"') return out;
        if (c == '\\' && i + 1 < quoted.size()) {
            out += quoted[++i];
        } else if (c == '%' && i + 1 < quoted.size() && quoted[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += c;
        }
    }
    return {};  // no closing quote
}

// Writes all of `text` to a new file: created exclusively, so a link or a file planted at the name
// is never written through; false when anything is there.
bool writeNewFile(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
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
    std::ostringstream text;
    text << "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Zevrin2.1\n"
            "Comment=班主任工具箱\n"
            "Exec="
         << execArgument(target) << "\n"
         << "Path=" << plainValue(folder) << "\n"
         << "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    // What an ended run left at the temporary name is ours to remove; a link there goes as the
    // link. Whatever appears there meanwhile makes the exclusive create fail.
    fs::remove(partial, ec);
    if (!writeNewFile(partial, text.str())) {
        if (errno != EEXIST) fs::remove(partial, ec);
        return false;
    }
    fs::rename(partial, entry, ec);
    if (ec) fs::remove(partial, ec);
    return !ec;
}

void remove(const fs::path& startupFolder) {
    std::error_code ec;
    fs::remove(entryPath(startupFolder), ec);
}

bool removeStale(const fs::path& startupFolder) {
    std::error_code ec;
    const fs::path entry = entryPath(startupFolder);
    if (!fs::is_regular_file(fs::symlink_status(entry, ec))) return false;
    std::ifstream in(entry, std::ios::binary);
    std::string line, target;
    bool ours = false;
    for (int n = 0; n < 200 && std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "Name=Zevrin2.1") ours = true;
        if (line.rfind("Exec=", 0) == 0) target = execTarget(line.substr(5));
    }
    in.close();
    if (!ours || target.empty() || target.front() != '/') return false;
    if (fs::exists(fs::path(target), ec) || ec) return false;
    return fs::remove(entry, ec);
}

}  // namespace platform::autostart
