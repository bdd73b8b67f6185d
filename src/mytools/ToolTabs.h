#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Workspace;

// The tool tabs: one record per tab in the tab table, one folder per tab below the tools area.
// The first tab, "常用", always exists and owns record 1.
namespace tooltabs {

inline const QString kDefaultTab = QStringLiteral("常用");

// Creates what the tool pages need when it is missing: the "tools" folder of the program with both
// tool tables (the tab table seeded with "常用"), and the tools area with the folder of "常用".
void ensureStorage(const Workspace& ws);

// Captions of the tabs after "常用", in table order (records 2..count); std::nullopt when the tab
// table could not be opened or read.
std::optional<QStringList> loadExtraTabs(const Workspace& ws);

// The folder of a tab, or empty text when the caption cannot name a folder directly inside the
// tools area (a damaged table may hold "..", a separator or a forbidden character) or the tools
// area itself is not a usable absolute path. Nothing is ever read, written or removed through an
// empty folder.
QString tabFolder(const Workspace& ws, const QString& caption);

enum class AddResult { Added, InvalidName, Exists, Unreadable };
// Trims the name; refuses an empty or unsafe name and the caption of an existing tab; appends the
// record (序号 = count + 1) and creates the tab folder.
AddResult addTab(const Workspace& ws, const QString& typedName, QString* added = nullptr);

// Unreadable: a tool table could not be read; nothing was removed.
enum class DeleteResult { Deleted, DefaultTab, Unreadable };
// Removes the first tab record of that caption, every item record of the tab, and the tab folder
// with its content. Only the tab's own folder inside the tools area is ever removed. With
// `toRemove`, the folder is only moved out of the tab's name (at once, so the name is free again)
// and its new path handed back for removal elsewhere.
DeleteResult deleteTab(const Workspace& ws, const QString& caption, QString* toRemove = nullptr);

}  // namespace tooltabs
