#pragma once

#include <QString>

struct AppContext;

// Opening a file or folder for the user with the desktop's default program. Where no program can
// open it the user is told so ("没有可以打开《…》的程序") instead of nothing happening, and is led
// on: a file's folder is named and offered to be opened, and where no program opens a folder either
// the full path is shown to be copied into whatever the user has. The result says whether
// something was opened, so a page steps aside only then.
namespace shellopen {

bool open(AppContext& ctx, const QString& path);
bool explore(AppContext& ctx, const QString& folder);
// What open() says and offers once the desktop failed to open the file `path`.
void reportNoProgram(AppContext& ctx, const QString& path);
// The first line of that message.
QString noProgramText(const QString& path);

inline const QString kOpenFolder = QStringLiteral("打开所在文件夹");

}  // namespace shellopen
