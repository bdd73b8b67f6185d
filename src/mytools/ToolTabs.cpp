#include "mytools/ToolTabs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/FsHelpers.h"
#include "mytools/ToolItems.h"
#include "store/Store.h"
#include "workspace/StartupRepair.h"
#include "workspace/Workspace.h"

namespace tooltabs {

namespace {
const QString kNumber = QStringLiteral("序号");
const QString kCaption = QStringLiteral("一级");

Record defaultRecord() {
    return Record{1, kDefaultTab};
}

// A new tab may take a folder of its name only when nothing is in it: the user's files there
// would otherwise become the tab's, and go with it when the tab is deleted.
bool freeForTab(const QString& folder) {
    const QFileInfo fi(folder);
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (fi.isSymLink() || !fi.isDir()) return false;
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}
}  // namespace

void ensureStorage(const Workspace& ws) {
    // Table by table, not by their folder: a run that ended between the two tables left the
    // folder without the second.
    startup::repairTools(ws);
    const QString area = ws.toolsArea();
    if (fs::isDrivePath(area, true)) startup::repairToolsArea(ws);
}

std::optional<QStringList> loadExtraTabs(const Workspace& ws) {
    auto t = Table::open(ws.toolTabsTable());
    const auto records = t ? t->readAll() : std::nullopt;
    if (!records) return std::nullopt;
    QStringList captions;
    for (qsizetype r = 1; r < records->size(); ++r) captions << records->at(r).value(1).toString();
    return captions;
}

QString tabFolder(const Workspace& ws, const QString& caption) {
    const QString area = ws.toolsArea();
    if (area.isEmpty() || !fs::isDrivePath(area, true) || !fs::isSafeName(caption) ||
        caption != caption.trimmed())
        return {};
    return area + u'/' + caption;
}

AddResult addTab(const Workspace& ws, const QString& typedName, QString* added) {
    const QString name = typedName.trimmed();
    if (name.isEmpty() || !fs::isSafeName(name)) return AddResult::InvalidName;

    if (!QFileInfo::exists(ws.toolTabsTable())) {
        QDir().mkpath(ws.program(QStringLiteral("tools")));
        Table::create(ws.toolTabsTable(), schemas::toolTabs());
    }
    auto t = Table::open(ws.toolTabsTable());
    // A table that cannot be read must not get a second "常用" or a tab in the wrong place.
    if (!t || !t->readable()) return AddResult::Unreadable;
    if (t->count() == 0) t->append(defaultRecord());
    const int n = t->count();
    for (int r = 1; r <= n; ++r)
        if (t->text(r, kCaption) == name) return AddResult::Exists;
    const QString folder = tabFolder(ws, name);
    if (!folder.isEmpty() && !freeForTab(folder)) return AddResult::FolderTaken;
    t->append(Record{n + 1, name});
    t.reset();

    if (!folder.isEmpty()) QDir().mkdir(folder);
    if (added) *added = name;
    return AddResult::Added;
}

DeleteResult deleteTab(const Workspace& ws, const QString& caption,
                       const RemoveFolderFn& removeFolder) {
    if (caption == kDefaultTab) return DeleteResult::DefaultTab;

    // Nothing goes, neither records nor files, unless both tables can be read.
    auto t = Table::open(ws.toolTabsTable());
    if (!t || !t->readable()) return DeleteResult::Unreadable;
    if (auto items = Table::open(ws.toolItemsTable()); items && !items->readable())
        return DeleteResult::Unreadable;

    // The folder first: a tab whose folder the user decided to keep stays a tab.
    const QString folder = tabFolder(ws, caption);
    const QFileInfo fi(folder);
    // Through an area folder that is a link, the tab folder is the folder of the same name wherever
    // the link points: never deleted from here.
    if ((fi.exists() || fi.isSymLink()) && fs::isLink(ws.toolsArea()))
        return DeleteResult::AreaIsLink;
    if (!folder.isEmpty() && (fi.exists() || fi.isSymLink()) &&
        fs::liesInside(folder, ws.toolsArea())) {
        const bool removed = removeFolder ? removeFolder(folder) : fs::removeEntry(folder);
        if (!removed) return DeleteResult::Kept;
    }

    const int n = t->count();
    for (int r = 1; r <= n; ++r) {
        if (t->text(r, kCaption) == caption) {
            t->remove(r);
            break;
        }
    }
    t.reset();
    ToolItems::removeTabRecords(ws.toolItemsTable(), caption);
    return DeleteResult::Deleted;
}

}  // namespace tooltabs
