#pragma once

#include <QString>
#include <functional>

// Where the program keeps its configuration, tables and templates ("program folder").
//
// Portable: an unpacked copy (a USB stick, the build tree) keeps them beside the executable, so
// the whole installation moves as one folder. Installed: a system folder such as /usr/bin or
// C:\Program Files cannot be written by a teacher, so they go into the user's own data folder.
// A package install is recognised by its layout (<prefix>/bin beside <prefix>/share/metainfo with
// our metadata) as well, because an administrator could write into /usr/bin and would otherwise
// scatter configuration files there.
namespace programfolder {

struct Choice {
    QString folder;   // the program folder; empty when the program cannot run (see message)
    bool portable = false;
    QString message;  // why there is no usable program folder
};

// `executableDir`: the folder of the executable; `userDataDir`: the user's data folder for the
// program (created when chosen). A copy that was already set up beside its executable
// (初始化.ini there) stays there: when that folder became read-only the user is told instead of
// silently starting over in another folder with an empty configuration.
Choice choose(const QString& executableDir, const QString& userDataDir);

// The file the Windows installer writes beside the executable: an installed copy.
inline constexpr char kInstalledMark[] = "Zevrin2.1.installed";

// Whether the executable sits in an installed layout (see above).
bool isInstalledLayout(const QString& executableDir);

// Whether a file can be created in the folder (tried, not guessed from permission bits).
bool canWriteIn(const QString& folder);

}  // namespace programfolder
