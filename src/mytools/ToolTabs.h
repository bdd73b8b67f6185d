#pragma once

#include <QString>
#include <QStringList>
#include <functional>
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

// FolderTaken: the tools area holds an entry of that name that is not an empty folder (the user's
// files, or a link); a tab never takes it over.
enum class AddResult { Added, InvalidName, Exists, Unreadable, FolderTaken };
// Trims the name; refuses an empty or unsafe name, the caption of an existing tab and a name whose
// folder is taken; appends the record (序号 = count + 1) and creates the tab folder.
AddResult addTab(const Workspace& ws, const QString& typedName, QString* added = nullptr);

// Unreadable: a tool table could not be read. Kept: the folder was not removed (the callback said
// no). AreaIsLink: the tools area folder is a link to somewhere else, and no tab folder is removed
// through it. Either way nothing was removed.
enum class DeleteResult { Deleted, DefaultTab, Unreadable, Kept, AreaIsLink };
// How the tab folder goes (to the trash, for good after a question, ...); false keeps the whole
// tab. It is called only for a folder (or link) that lies inside the tools area once links are
// resolved. Without one the folder is removed for good at once.
using RemoveFolderFn = std::function<bool(const QString& folder)>;
// Removes the tab folder, then the first tab record of that caption and every item record of the
// tab. Only the tab's own folder inside the tools area is ever touched; a link goes as the link.
DeleteResult deleteTab(const Workspace& ws, const QString& caption,
                       const RemoveFolderFn& removeFolder = {});

}  // namespace tooltabs
