#include "workspace/StartupRepair.h"

#include <QDir>
#include <QFileInfo>

#include "base/FsHelpers.h"
#include "base/ProfileFile.h"
#include "store/Store.h"
#include "workbook/Workbook.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace startup {
namespace {

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// An area path is empty when the configuration file lacks it; building below it would land in the
// file-system root.
bool usable(const QString& area) {
    return !area.isEmpty();
}

void createTableIfMissing(const QString& path, const Schema& schema) {
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    Table::create(path, schema);
}

const QString kBookSection = QStringLiteral("退出时选中的书");
const QString kBookKey = QStringLiteral("第几本书");
const QString kChapterSection = QStringLiteral("退出时选中的章");
const QString kChapterKey = QStringLiteral("第几章");
const QString kSectionSection = QStringLiteral("退出时选中的节");
const QString kSectionKey = QStringLiteral("第几节");

}  // namespace

bool hasUsableWorkFolder(const Workspace& ws) {
    if (!QFileInfo::exists(ws.configFile())) return false;
    Workspace probe(ws.programDir());
    probe.loadAreas();
    for (const QString& area : {probe.toolsArea(), probe.classArea(), probe.lessonsArea(),
                                probe.personalArea(), probe.settingsArea()}) {
        if (area.isEmpty() || !fs::isDrivePath(area, /*excludeRoot=*/true)) return false;
        const QFileInfo info(area);
        if (info.exists() && !info.isDir()) return false;
    }
    return true;
}

void repairTools(const Workspace& ws) {
    if (isFolder(ws.program(QStringLiteral("tools")))) return;
    setup::createToolsTree(ws);
    Table::create(ws.toolItemsTable(), schemas::toolItems());
}

void repairToolsArea(const Workspace& ws) {
    if (!usable(ws.toolsArea()) || isFolder(ws.toolsArea())) return;
    QDir().mkpath(ws.toolsArea() + QStringLiteral("/常用"));
}

void repairClassFolders(const Workspace& ws) {
    setup::createClassFolder(ws);
    if (!usable(ws.classArea()) || isFolder(ws.classArea())) return;
    for (const char* sub : {"花名册", "请假管理", "违纪处理"})
        QDir().mkpath(ws.classArea() + u'/' + QString::fromUtf8(sub));
}

void repairClassTemplates(const Workspace& ws) {
    workbook::writeEmbedded(workbook::Embedded::RosterTemplate,
                            ws.program(QStringLiteral("class/花名册模板.xlsx")));
    workbook::writeEmbedded(workbook::Embedded::LeaveTemplate,
                            ws.program(QStringLiteral("class/请假管理.xlsx")));
}

SemesterOffer prepareRosterSemesters(const Workspace& ws, const QDate& today) {
    const SemesterOffer offer = rosterSemesters(today);
    if (usable(ws.classArea())) {
        for (const QString& label : offer.labels) {
            const QString folder = ws.classArea() + QStringLiteral("/花名册/") + label;
            if (isFolder(folder)) continue;
            QDir().mkpath(folder);
            QDir().mkpath(ws.program(QStringLiteral("class/") + label));
        }
    }
    createTableIfMissing(ws.rosterTable(offer.selectedLabel()), schemas::roster());
    return offer;
}

SemesterOffer prepareLeaveSemesters(const Workspace& ws, const QDate& today) {
    const SemesterOffer offer = leaveSemesters(today);
    if (usable(ws.classArea())) {
        for (const QString& label : offer.labels)
            QDir().mkpath(ws.classArea() + QStringLiteral("/请假管理/") + label);
    }
    createTableIfMissing(ws.leaveTable(offer.selectedLabel()), schemas::leave());
    return offer;
}

QString repairPersonal(const Workspace& ws) {
    return setup::createPersonalTree(ws, ws.configFile());
}

void repairSettings(const Workspace& ws) {
    setup::createSettingsTree(ws);
}

void writeOutlineSelection(const Workspace& ws, const OutlineSelection& s) {
    const QString ini = ws.configFile();
    profile::write(ini, kBookSection, kBookKey, QString::number(s.book));
    profile::write(ini, kChapterSection, kChapterKey, QString::number(s.chapter));
    profile::write(ini, kSectionSection, kSectionKey, QString::number(s.section));
}

OutlineSelection readOutlineSelection(const Workspace& ws) {
    const QString ini = ws.configFile();
    return {profile::readInt(ini, kBookSection, kBookKey),
            profile::readInt(ini, kChapterSection, kChapterKey),
            profile::readInt(ini, kSectionSection, kSectionKey)};
}

}  // namespace startup
