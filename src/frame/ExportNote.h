#pragma once

#include <QString>

class QWidget;
struct AppContext;

// After an export the window that started it says where the file went ("已导出到 …") and offers to
// open its folder, in a short note along its bottom edge (over the status bar of a main window).
// The note goes after a while, when the folder is opened, or when closed.
namespace exportnote {

inline constexpr int kShownMs = 30000;

// "已导出到 <path>".
QString text(const QString& path);
void show(AppContext& ctx, QWidget* window, const QString& path);

}  // namespace exportnote
