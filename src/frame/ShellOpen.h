#pragma once

#include <QString>

struct AppContext;

// Opening a file or folder for the user with the desktop's default program. Where no program can
// open it the user is told so ("没有可以打开《…》的程序") instead of nothing happening; the
// result says whether something was opened, so a page steps aside only then.
namespace shellopen {

bool open(AppContext& ctx, const QString& path);
bool explore(AppContext& ctx, const QString& folder);
// The message for a path no program can open.
QString noProgramText(const QString& path);

}  // namespace shellopen
