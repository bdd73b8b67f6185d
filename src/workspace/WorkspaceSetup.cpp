#include "workspace/WorkspaceSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include "base/FsHelpers.h"
#include "base/ProfileFile.h"
#include "store/Store.h"
#include "workbook/Workbook.h"
#include "workspace/AccessPassword.h"
#include "workspace/VaultKeeping.h"
#include "workspace/Workspace.h"

namespace setup {
namespace {

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// The program folder's own folders: private to the user, like everything the program keeps there.
void makeFolders(const QStringList& paths) {
    for (const QString& p : paths) fs::makePrivatePath(p);
}

void createTable(const QString& path, const Schema& schema) {
    Table::create(path, schema);
}

constexpr QChar kSeparator =
#ifdef Q_OS_WIN
    u'\\';
#else
    u'/';
#endif

}  // namespace

QString defaultWorkFolderText() {
#ifdef Q_OS_WIN
    // The school PC's data drive; a PC with no writable disk D: (many laptops have C: alone, and
    // D: may be a DVD drive) gets the user's own folder instead of a folder that cannot be made.
    const QStorageInfo d(QStringLiteral("D:/"));
    if (d.isValid() && d.isReady() && !d.isReadOnly()) return QStringLiteral("D:\\Zevrin2.1");
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Zevrin2.1"));
#else
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Zevrin2.1"));
#endif
}

QString browseResult(const QString& picked) {
    if (picked.isEmpty()) return {};
    const QString native = QDir::toNativeSeparators(picked);
    const bool endsWithSeparator = native.endsWith(u'/') || native.endsWith(u'\\');
    return native + (endsWithSeparator ? QString() : QString(kSeparator)) +
           QStringLiteral("Zevrin2.1") + kSeparator;
}

bool isAcceptableWorkFolder(const QString& text) {
#ifdef Q_OS_WIN
    return fs::isDrivePath(text, /*excludeRoot=*/false);
#else
    // Nothing but the root itself would be refused by the drive test's spirit; "/" would scatter
    // the five area folders over the file-system root.
    return fs::isDrivePath(text, /*excludeRoot=*/true);
#endif
}

void createToolTabTable(const Workspace& ws) {
    const QString path = ws.toolTabsTable();
    if (!Table::create(path, schemas::toolTabs())) return;
    if (auto table = Table::open(path)) {
        if (table->append({})) {
            table->write(1, QStringLiteral("序号"), 1);
            table->write(1, QStringLiteral("一级"), QStringLiteral("常用"));
        }
    }
}

void createToolsTree(const Workspace& ws) {
    if (isFolder(ws.program(QStringLiteral("tools")))) return;
    makeFolders({ws.program(QStringLiteral("tools"))});
    createToolTabTable(ws);
}

void createClassFolder(const Workspace& ws) {
    if (isFolder(ws.program(QStringLiteral("class")))) return;
    makeFolders({ws.program(QStringLiteral("class"))});
}

void createLessonsTree(const Workspace& ws) {
    // Table by table, whatever is there already: a set-up cut short between two of them leaves
    // the folder, and the next start must still find all four.
    const QString folder = ws.program(QStringLiteral("备课管理"));
    makeFolders({folder});
    for (const char* name :
         {"备课_书名.edb", "备课_章名.edb", "备课_节名.edb", "备课_文件名.edb"}) {
        const QString table = folder + u'/' + QString::fromUtf8(name);
        if (!QFileInfo::exists(table)) createTable(table, schemas::outline());
    }
}

QString createPersonalTree(const Workspace& ws, const QString& configFile) {
    // Piece by piece, whatever is there already: a set-up cut short anywhere is finished here.
    const QString folder = ws.program(QStringLiteral("个人资源"));
    makeFolders({folder, folder + QStringLiteral("/备忘"), folder + QStringLiteral("/加班"),
                 folder + QStringLiteral("/密码箱")});
    if (!QFileInfo::exists(ws.overtimeTable()))
        createTable(ws.overtimeTable(), schemas::overtime());
    if (!QFileInfo::exists(ws.memoTable())) createTable(ws.memoTable(), schemas::memo());
    // The recovery code is a setting beside the access password; written with its first value
    // so that it can be found and changed there.
    vault::recoveryCode(configFile);
    return vault::ensureVault(configFile, ws.vaultTable());
}

void createSettingsTree(const Workspace& ws) {
    const QString folder = ws.program(QStringLiteral("系统设置"));
    if (isFolder(folder)) return;
    makeFolders({folder, folder + QStringLiteral("/作息"), folder + QStringLiteral("/课表")});
}

void createAreaFolders(const Workspace& ws) {
    auto make = [](const QString& area, const QStringList& subFolders) {
        if (area.isEmpty() || isFolder(area)) return;
        fs::makePrivatePath(area);
        for (const QString& sub : subFolders) QDir().mkpath(area + u'/' + sub);
    };
    make(ws.toolsArea(), {QStringLiteral("常用")});
    make(ws.classArea(),
         {QStringLiteral("花名册"), QStringLiteral("请假管理"), QStringLiteral("违纪处理")});
    make(ws.lessonsArea(), {});
    make(ws.personalArea(), {QStringLiteral("加班"), QStringLiteral("密码箱")});
    make(ws.settingsArea(), {QStringLiteral("课表设置"), QStringLiteral("课表设置/课表"),
                             QStringLiteral("课表设置/作息")});
}

Result firstRunSetUp(Workspace& ws, const QString& text) {
    Result result;
    if (!isAcceptableWorkFolder(text)) {
        result.message = QStringLiteral("请正确选择《工作目录》");
        result.title = QStringLiteral("提示");
        return result;
    }
    // One level only: a work folder whose parent is missing is a typing mistake more often than a
    // wish for a new tree.
    if (!isFolder(text) && QDir().mkdir(text)) fs::makePrivate(text);
    if (!isFolder(text)) {
        result.message = QStringLiteral("创建《") + text + QStringLiteral("》目录失败");
        result.title = QStringLiteral("提示");
        return result;
    }

    QString workFolder = text;
    if (!workFolder.endsWith(u'/') && !workFolder.endsWith(u'\\')) workFolder += kSeparator;
    result.workFolder = QDir::toNativeSeparators(workFolder);

    // A file left by an interrupted set-up is kept: it may already hold the access password of the
    // vault table that interrupted run made.
    const QString finalConfig = ws.configFile();
    const QString pendingConfig = finalConfig + QStringLiteral(".part");
    // A configuration file that names no usable work folder (an abandoned first run of an older
    // version, a damaged file) is built upon rather than replaced: its other keys, such as the
    // access password of an existing vault table, stay.
    if (QFileInfo::exists(finalConfig) && !QFileInfo::exists(pendingConfig))
        QFile::copy(finalConfig, pendingConfig);

    ws.setAreasFromWorkFolder(workFolder);
    const auto native = [](const QString& p) { return QDir::toNativeSeparators(p); };
    profile::write(pendingConfig, Workspace::kSectionFolders, Workspace::kToolsKey,
                   native(ws.toolsArea()));
    profile::write(pendingConfig, Workspace::kSectionFolders, Workspace::kClassKey,
                   native(ws.classArea()));
    profile::write(pendingConfig, Workspace::kSectionFolders, Workspace::kLessonsKey,
                   native(ws.lessonsArea()));
    profile::write(pendingConfig, Workspace::kSectionFolders, Workspace::kPersonalKey,
                   native(ws.personalArea()));
    profile::write(pendingConfig, Workspace::kSectionFolders, Workspace::kSettingsKey,
                   native(ws.settingsArea()));

    createToolsTree(ws);
    createClassFolder(ws);
    createLessonsTree(ws);
    const QString vaultNotice = createPersonalTree(ws, pendingConfig);
    createSettingsTree(ws);
    createAreaFolders(ws);
    // A work folder the program cannot build its areas in (read-only, a file in the way) would
    // only show up later as workbooks and folders that are never there: say so now, and keep
    // the pending file so that another folder builds on what was set up here.
    for (const QString& area :
         {ws.toolsArea(), ws.classArea(), ws.lessonsArea(), ws.personalArea(), ws.settingsArea()}) {
        if (isFolder(area)) continue;
        result.message = QStringLiteral("无法在工作目录中创建《") + native(area) +
                         QStringLiteral("》目录，请选择一个可以写入的目录");
        result.title = QStringLiteral("提示");
        return result;
    }

    const QString scheduleCopy = ws.settingsArea() + QStringLiteral("/课表设置/作息/作息时间.xlsx");
    if (!QFileInfo::exists(scheduleCopy)) {
        const QString schedule = ws.program(QStringLiteral("系统设置/作息/作息时间.xlsx"));
        if (workbook::writeEmbedded(workbook::Embedded::Schedule, schedule))
            fs::makePrivate(schedule);
        QFile::copy(schedule, scheduleCopy);  // never replaces an existing file
    }
    const QString timetable = ws.program(QStringLiteral("系统设置/课表/默认课表.xlsx"));
    if (!QFileInfo::exists(ws.settingsArea() + QStringLiteral("/课表设置/课表/默认课表.xlsx")) &&
        workbook::writeEmbedded(workbook::Embedded::DefaultTimetable, timetable))
        fs::makePrivate(timetable);

    // The pending file holds everything the old one did, so a crash between these two steps
    // leaves a first run that picks the pending file up again.
    if (QFileInfo::exists(finalConfig)) QFile::remove(finalConfig);
    if (!QFile::rename(pendingConfig, finalConfig)) {
        // The program folder refuses writes (a read-only installation): nothing can work from here.
        result.message = QStringLiteral("无法写入程序目录《") +
                         QDir::toNativeSeparators(ws.programDir()) + QStringLiteral("》");
        result.title = QStringLiteral("提示");
        return result;
    }
    result.ok = true;
    result.notice = vaultNotice;
    return result;
}

}  // namespace setup
