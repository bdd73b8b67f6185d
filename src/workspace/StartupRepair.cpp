#include "workspace/StartupRepair.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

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
    fs::makePrivatePath(QFileInfo(path).absolutePath());
    Table::create(path, schema);
}

// The temporary files the program itself writes in its folder, by the names it gives them: a
// table being made ("<table>.<8 hex>.tmp", with SQLite's journal beside it), a template or workbook
// being written (".<name>.<8 hex>.part"), the skin table being seeded ("皮肤.edb.part"), a write
// test of the folder. "初始化.ini.part" is no leftover: it holds what an interrupted first run set
// up and is picked up by the next one.
bool isLeftoverTemporary(const QString& name) {
    static const QRegularExpression patterns(
        QStringLiteral("^(?:.+\\.[0-9a-f]{8}\\.tmp(?:-journal|-wal|-shm)?"
                       "|\\..+\\.[0-9a-f]{8}\\.part"
                       "|.+\\.edb\\.part"
                       "|\\.~zevrin-write-test-.{6})$"));
    return patterns.match(name).hasMatch();
}

void removeLeftoverTemporaries(const QString& folder, bool withSubFolders) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    withSubFolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo fi = it.nextFileInfo();
        if (isLeftoverTemporary(fi.fileName())) QFile::remove(fi.filePath());
    }
}

// The parts of the program folder that are the program's own. In a portable copy the folder also
// holds the program and its libraries, which keep their modes (the program must stay runnable).
const char* const kOwnFolders[] = {"tools", "class", "备课管理", "个人资源", "系统设置"};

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

QString tidyProgramFolder(const Workspace& ws) {
    QString notice;
    for (const QString& config : {ws.configFile(), ws.settingsConfigFile()}) {
        const QString aside = profile::setAsideIfDamaged(config);
        if (aside.isEmpty()) continue;
        notice += QStringLiteral(
                      "配置文件《%1》已损坏（过大或含有过长的内容），已另存为《%2》；"
                      "能读出的设置已保留，其余设置需要重新设置。\n")
                      .arg(QDir::toNativeSeparators(config), QDir::toNativeSeparators(aside));
    }
    const QString program = ws.programDir();
    if (!isFolder(program)) return notice.trimmed();
    fs::makePrivate(program);
    // Only what is the program's own: a portable copy's folder may hold anything else beside it.
    removeLeftoverTemporaries(program, false);
    for (const QString& file : {ws.configFile(), ws.configFile() + QStringLiteral(".part")})
        if (QFileInfo(file).isFile()) fs::makePrivate(file);
    for (const char* folder : kOwnFolders) {
        removeLeftoverTemporaries(ws.program(QString::fromUtf8(folder)), true);
        fs::makePrivateTree(ws.program(QString::fromUtf8(folder)));
    }

    // The area folders themselves; what the user keeps inside them is the user's business.
    Workspace configured(program);
    configured.loadAreas();
    for (const QString& area :
         {configured.toolsArea(), configured.classArea(), configured.lessonsArea(),
          configured.personalArea(), configured.settingsArea()}) {
        if (usable(area) && fs::isDrivePath(area, /*excludeRoot=*/true)) fs::makePrivate(area);
    }
    return notice.trimmed();
}

void repairTools(const Workspace& ws) {
    // Each table on its own: a run that ended while making the first leaves the folder without
    // the second, and the folder alone says nothing about them.
    const QString folder = ws.program(QStringLiteral("tools"));
    if (!isFolder(folder)) fs::makePrivatePath(folder);
    if (!QFileInfo::exists(ws.toolTabsTable())) setup::createToolTabTable(ws);
    createTableIfMissing(ws.toolItemsTable(), schemas::toolItems());
}

void repairToolsArea(const Workspace& ws) {
    if (!usable(ws.toolsArea()) || isFolder(ws.toolsArea())) return;
    fs::makePrivatePath(ws.toolsArea());
    QDir().mkpath(ws.toolsArea() + QStringLiteral("/常用"));
}

void repairClassFolders(const Workspace& ws) {
    setup::createClassFolder(ws);
    if (!usable(ws.classArea()) || isFolder(ws.classArea())) return;
    fs::makePrivatePath(ws.classArea());
    for (const char* sub : {"花名册", "请假管理", "违纪处理"})
        QDir().mkpath(ws.classArea() + u'/' + QString::fromUtf8(sub));
}

void repairClassTemplates(const Workspace& ws) {
    for (const auto& [which, path] :
         {std::pair{workbook::Embedded::RosterTemplate, QStringLiteral("class/花名册模板.xlsx")},
          std::pair{workbook::Embedded::LeaveTemplate, QStringLiteral("class/请假管理.xlsx")}}) {
        if (QFileInfo::exists(ws.program(path))) continue;
        if (workbook::writeEmbedded(which, ws.program(path))) fs::makePrivate(ws.program(path));
    }
}

SemesterOffer prepareRosterSemesters(const Workspace& ws, const QDate& today) {
    const SemesterOffer offer = rosterSemesters(today);
    if (usable(ws.classArea())) {
        for (const QString& label : offer.labels) {
            const QString folder = ws.classArea() + QStringLiteral("/花名册/") + label;
            if (isFolder(folder)) continue;
            QDir().mkpath(folder);
            fs::makePrivatePath(ws.program(QStringLiteral("class/") + label));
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
