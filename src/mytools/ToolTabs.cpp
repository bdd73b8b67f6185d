#include "mytools/ToolTabs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/FsHelpers.h"
#include "mytools/ToolItems.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

namespace tooltabs {

namespace {
const QString kNumber = QStringLiteral("序号");
const QString kCaption = QStringLiteral("一级");

Record defaultRecord() {
    return Record{1, kDefaultTab};
}

// Removes a tab folder and all it holds. A link is removed as a link: its target belongs to
// someone else.
void removeTabFolder(const QString& folder) {
    const QFileInfo fi(folder);
    if (fi.isSymLink()) {
        QFile::remove(folder);
        return;
    }
    if (fi.isDir()) QDir(folder).removeRecursively();
}
}  // namespace

void ensureStorage(const Workspace& ws) {
    const QString toolsDir = ws.program(QStringLiteral("tools"));
    if (!QFileInfo(toolsDir).isDir()) {
        QDir().mkpath(toolsDir);
        Table::create(ws.toolItemsTable(), schemas::toolItems());
        if (Table::create(ws.toolTabsTable(), schemas::toolTabs())) {
            if (auto t = Table::open(ws.toolTabsTable())) t->append(defaultRecord());
        }
    }
    const QString area = ws.toolsArea();
    if (!area.isEmpty() && fs::isDrivePath(area, true) && !QFileInfo(area).isDir()) {
        QDir().mkpath(area);
        QDir().mkpath(area + u'/' + kDefaultTab);
    }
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
    t->append(Record{n + 1, name});
    t.reset();

    const QString folder = tabFolder(ws, name);
    if (!folder.isEmpty()) QDir().mkdir(folder);
    if (added) *added = name;
    return AddResult::Added;
}

DeleteResult deleteTab(const Workspace& ws, const QString& caption, QString* toRemove) {
    if (caption == kDefaultTab) return DeleteResult::DefaultTab;

    // Nothing goes, neither records nor files, unless both tables can be read.
    auto t = Table::open(ws.toolTabsTable());
    if (!t || !t->readable()) return DeleteResult::Unreadable;
    if (auto items = Table::open(ws.toolItemsTable()); items && !items->readable())
        return DeleteResult::Unreadable;
    const int n = t->count();
    for (int r = 1; r <= n; ++r) {
        if (t->text(r, kCaption) == caption) {
            t->remove(r);
            break;
        }
    }
    t.reset();
    if (!ToolItems::removeTabRecords(ws.toolItemsTable(), caption)) return DeleteResult::Unreadable;

    const QString folder = tabFolder(ws, caption);
    if (folder.isEmpty()) return DeleteResult::Deleted;
    if (toRemove) {
        const QFileInfo fi(folder);
        const QString aside =
            fi.path() + QStringLiteral("/.~") + fi.fileName() + QStringLiteral(".deleting");
        if (fi.isSymLink() || !fi.isDir()) {
            removeTabFolder(folder);
        } else if (!QFileInfo::exists(aside) && QDir().rename(folder, aside)) {
            *toRemove = aside;
        } else {
            *toRemove = folder;
        }
        return DeleteResult::Deleted;
    }
    removeTabFolder(folder);
    return DeleteResult::Deleted;
}

}  // namespace tooltabs
