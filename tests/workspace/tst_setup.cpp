// First-run set-up and start-up repair on disk, without a display.
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "base/ProfileFile.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"
#include "workbook/Workbook.h"
#include "workspace/AccessPassword.h"
#include "workspace/StartupRepair.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {
// QFileInfo::isDir is false both for a missing path and for a file, so one check proves that the
// path exists and is a folder; isFile below works the same way for files.
bool isDir(const QString& p) {
    return QFileInfo(p).isDir();
}
bool isFile(const QString& p) {
    return QFileInfo(p).isFile();
}
}  // namespace

// Runs without a display. Each slot that touches the disk declares its own TempWorkspace, so no
// files or configuration pass from one test to the next.
class SetupTest : public QObject {
    Q_OBJECT

private slots:
    void browseNamesAFolderInsideTheChosenOne_data();
    void browseNamesAFolderInsideTheChosenOne();
    void refusesFoldersThatCannotHoldAWorkspace_data();
    void refusesFoldersThatCannotHoldAWorkspace();
    void laysOutBothTreesTablesAndKeys();
    void anExistingFolderGivesTheSameAreas();
    void leavesNoWorkspaceWhenTheProgramFolderRefusesWrites();
    void refusesAWorkFolderItCannotLayOut();
    void repairBringsBackToolsPersonalAndTemplates();
    void repairMakesEachMissingTableInAFolderThatIsThere_data();
    void repairMakesEachMissingTableInAFolderThatIsThere();
    void leftoverTemporariesGoAtTheNextStart();
    void semesterOffersFollowTheMonth_data();
    void semesterOffersFollowTheMonth();
    void emptyAreasNeverReachTheRoot();
    void outlineSelectionRoundTrips();
};

// A cancelled pick (empty text) must give an empty result, meaning no folder is chosen. Any other
// pick gets "Zevrin2.1/" appended below it, with the trailing separator. For the root "/" that is
// "/Zevrin2.1/", not "//Zevrin2.1/".
void SetupTest::browseNamesAFolderInsideTheChosenOne_data() {
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cancelled") << QString() << QString();
    QTest::newRow("folder") << "/home/t/docs"
                            << "/home/t/docs/Zevrin2.1/";
    QTest::newRow("root") << "/"
                          << "/Zevrin2.1/";
}

void SetupTest::browseNamesAFolderInsideTheChosenOne() {
    QFETCH(QString, picked);
    QFETCH(QString, expected);
    // The expectation goes through toNativeSeparators, so on Windows the result is compared with
    // backslashes.
    QCOMPARE(setup::browseResult(picked), QDir::toNativeSeparators(expected));
}

// Rows starting with "@" pass their text unchanged: "/" for the root, a relative path, and "" for
// empty. All three expect the fixed invalid-folder message. The other rows are placed under the
// temporary root and expect the template with %1 filled by the full text.
void SetupTest::refusesFoldersThatCannotHoldAWorkspace_data() {
    QTest::addColumn<QString>("relative");  // below the temporary root; "@" marks an absolute text
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("请正确选择《工作目录》");
    QTest::newRow("drive root") << "@/" << invalid;
    QTest::newRow("relative path") << "@work/Zevrin2.1" << invalid;
    QTest::newRow("empty") << "@" << invalid;
    // Only one missing level is created, so a work folder whose parent is missing is refused.
    QTest::newRow("parent missing") << "missing/Zevrin2.1" << QStringLiteral("创建《%1》目录失败");
    QTest::newRow("a file, not a folder") << "plain-file" << QStringLiteral("创建《%1》目录失败");
}

void SetupTest::refusesFoldersThatCannotHoldAWorkspace() {
    QFETCH(QString, relative);
    QFETCH(QString, message);
    TempWorkspace tw;
    // An empty file named plain-file stands where the "a file, not a folder" row asks for a
    // folder. The QFile temporary is closed when the statement ends.
    QFile(tw.file(QStringLiteral("plain-file"))).open(QIODevice::WriteOnly);
    // "@" alone becomes the empty string, and "@/" becomes "/".
    const QString text = relative.startsWith(u'@') ? relative.mid(1) : tw.root() + u'/' + relative;

    Workspace ws(tw.programDir());
    const setup::Result result = setup::firstRunSetUp(ws, text);
    QVERIFY(!result.ok);
    // The expected text holds the path exactly as it was passed, not converted to native
    // separators.
    QCOMPARE(result.message, message.contains(QStringLiteral("%1")) ? message.arg(text) : message);
    QCOMPARE(result.title, QStringLiteral("提示"));
    // Nothing written: the next start is a first run again.
    QVERIFY(QDir(tw.programDir()).isEmpty());
    // The missing parent must not have been created as a side effect.
    QVERIFY(!QFileInfo::exists(tw.root() + QStringLiteral("/missing")));
}

void SetupTest::laysOutBothTreesTablesAndKeys() {
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    // Here the work folder has no trailing slash; the result adds one and uses native separators.
    const QString work = tw.workDir();  // does not exist yet: one level is created
    const setup::Result result = setup::firstRunSetUp(ws, work);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.workFolder, QDir::toNativeSeparators(work + u'/'));

    const QString ini = ws.configFile();
    // keys and areas are parallel lists, read by the same index i, so reordering one without the
    // other breaks the loop.
    const QStringList keys = {Workspace::kToolsKey, Workspace::kClassKey, Workspace::kLessonsKey,
                              Workspace::kPersonalKey, Workspace::kSettingsKey};
    const QStringList areas = {QStringLiteral("我的工具"), QStringLiteral("班级管理"),
                               QStringLiteral("备课管理"), QStringLiteral("个人资源"),
                               QStringLiteral("系统设置")};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(profile::read(ini, Workspace::kSectionFolders, keys[i]),
                 QDir::toNativeSeparators(work + u'/' + areas[i]));
    QCOMPARE(ws.toolsArea(), work + QStringLiteral("/我的工具"));
    // The ".part" name beside the configuration is left by an unfinished write. After a successful
    // set-up it must be gone.
    QVERIFY(!QFileInfo::exists(ini + QStringLiteral(".part")));

    // Program folder.
    for (const char* folder : {"tools", "class", "备课管理", "个人资源/备忘", "个人资源/加班",
                               "个人资源/密码箱", "系统设置/作息", "系统设置/课表"})
        QVERIFY2(isDir(ws.program(QString::fromUtf8(folder))), folder);
    // The tab table is seeded with exactly one row. Row 1 has 序号 = 1 and a first-level tab named
    // 常用.
    auto tabs = Table::open(ws.toolTabsTable());
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->integer(1, QStringLiteral("序号")), 1);
    QCOMPARE(tabs->text(1, QStringLiteral("一级")), QStringLiteral("常用"));
    // The four lesson tables must open with no password.
    for (const char* table : {"备课管理/备课_书名.edb", "备课管理/备课_章名.edb",
                              "备课管理/备课_节名.edb", "备课管理/备课_文件名.edb"})
        QVERIFY2(Table::open(ws.program(QString::fromUtf8(table))), table);
    QVERIFY(Table::open(ws.memoTable()));
    QVERIFY(Table::open(ws.overtimeTable()));
    // The vault refuses to open without a password. It opens with the initial password 246813, and
    // that same value is stored in the configuration.
    QVERIFY(!Table::open(ws.vaultTable()));  // protected
    QVERIFY(Table::open(ws.vaultTable(), QStringLiteral("246813")));
    QCOMPARE(vault::readAccessPassword(ini).value_or(QString()), QStringLiteral("246813"));
    // Both spreadsheet templates are stored in the program folder.
    QVERIFY(isFile(ws.program(QStringLiteral("系统设置/作息/作息时间.xlsx"))));
    QVERIFY(isFile(ws.program(QStringLiteral("系统设置/课表/默认课表.xlsx"))));

    // Work folder.
    for (const char* folder :
         {"我的工具/常用", "班级管理/花名册", "班级管理/请假管理", "班级管理/违纪处理", "备课管理",
          "个人资源/加班", "个人资源/密码箱", "系统设置/课表设置/课表", "系统设置/课表设置/作息"})
        QVERIFY2(isDir(work + u'/' + QString::fromUtf8(folder)), folder);
    // Only the schedule template is copied into the work folder. Its first sheet's B1 is read to
    // show the copy is a working workbook, not an empty file. The default timetable is not copied
    // (checked at the end).
    const QString scheduleCopy = work + QStringLiteral("/系统设置/课表设置/作息/作息时间.xlsx");
    QVERIFY(isFile(scheduleCopy));
    QCOMPARE(workbook::readFirstSheet(scheduleCopy).grid.cell(QStringLiteral("B1")),
             QStringLiteral("夏季"));
    QVERIFY(!QFileInfo::exists(work + QStringLiteral("/系统设置/课表设置/课表/默认课表.xlsx")));
}

// The same set-up is given an existing folder with a trailing slash. The stored key must still
// contain a single separator before the area name.
void SetupTest::anExistingFolderGivesTheSameAreas() {
    TempWorkspace tw;
    QDir().mkpath(tw.workDir());
    // The user's own schedule already in place is kept, never overwritten.
    const QString schedule = tw.workDir() + QStringLiteral("/系统设置/课表设置/作息/作息时间.xlsx");
    QDir().mkpath(QFileInfo(schedule).absolutePath());
    QFile f(schedule);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();

    Workspace ws(tw.programDir());
    QVERIFY(setup::firstRunSetUp(ws, tw.workDir() + u'/').ok);
    QCOMPARE(profile::read(ws.configFile(), Workspace::kSectionFolders, Workspace::kToolsKey),
             QDir::toNativeSeparators(tw.workDir() + QStringLiteral("/我的工具")));
    QFile check(schedule);
    QVERIFY(check.open(QIODevice::ReadOnly));
    // The user's own schedule file keeps its four bytes "mine"; set-up did not overwrite it.
    QCOMPARE(check.readAll(), QByteArray("mine"));
}

void SetupTest::leavesNoWorkspaceWhenTheProgramFolderRefusesWrites() {
    TempWorkspace tw;
    // This removes the owner's write bit on the program folder.
    QFile::setPermissions(tw.programDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Workspace ws(tw.programDir());
    const setup::Result result = setup::firstRunSetUp(ws, tw.workDir());
    // Write access is restored before any assertion runs. A failing QVERIFY returns at once, and
    // would otherwise leave a folder that the temporary workspace cannot delete.
    QFile::setPermissions(tw.programDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // With root rights the permission bits are ignored and set-up may succeed. Only that
    // combination is skipped.
    if (QFileInfo(tw.programDir()).isWritable() && result.ok)
        QSKIP("running with rights that ignore permissions");
    QVERIFY(!result.ok);
    QVERIFY(!result.message.isEmpty());
    // No configuration file is left, so the next start is a first run again.
    QVERIFY(!QFileInfo::exists(ws.configFile()));
}

void SetupTest::refusesAWorkFolderItCannotLayOut() {
    // An existing folder the program cannot build its areas in (read-only, or a file in the way):
    // said at once, instead of a program that later cannot find its schedule at every start.
    TempWorkspace tw;
    QDir().mkpath(tw.workDir());
    // A plain file takes the name of one of the areas, so set-up cannot make that folder.
    QFile blocker(tw.workDir() + QStringLiteral("/备课管理"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Workspace ws(tw.programDir());
    const setup::Result result = setup::firstRunSetUp(ws, tw.workDir());
    QVERIFY(!result.ok);
    QCOMPARE(result.title, QStringLiteral("提示"));
    // The message names the blocked path with native separators, so the user can find it.
    QVERIFY2(result.message.contains(
                 QDir::toNativeSeparators(tw.workDir() + QStringLiteral("/备课管理"))),
             qPrintable(result.message));
    QVERIFY(!QFileInfo::exists(ws.configFile()));

    // Another folder then works, on top of what the first attempt set up.
    QVERIFY(blocker.remove());
    QVERIFY(setup::firstRunSetUp(ws, tw.workDir()).ok);
    QVERIFY(QFileInfo(tw.workDir() + QStringLiteral("/备课管理")).isDir());
}

void SetupTest::repairBringsBackToolsPersonalAndTemplates() {
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    QVERIFY(setup::firstRunSetUp(ws, tw.workDir()).ok);
    // The roster template comes from repairClassTemplates, not from firstRunSetUp, so it is made
    // here before the test removes it.
    startup::repairClassTemplates(ws);
    const QString rosterTemplate = ws.program(QStringLiteral("class/花名册模板.xlsx"));
    QVERIFY(isFile(rosterTemplate));

    // The user changed the access password, then lost the personal folder, the tools and a
    // template.
    {
        // This block scope closes the vault table before its folder is deleted below.
        auto vaultTable = Table::open(ws.vaultTable(), QStringLiteral("246813"));
        QVERIFY(vaultTable && vaultTable->setPassword(QStringLiteral("neu")));
    }
    // The configuration is brought in line with the re-keyed vault, so both hold "neu" before the
    // loss.
    QVERIFY(vault::writeAccessPassword(ws.configFile(), QStringLiteral("neu")));
    QVERIFY(QDir(ws.program(QStringLiteral("个人资源"))).removeRecursively());
    QVERIFY(QDir(ws.program(QStringLiteral("tools"))).removeRecursively());
    QVERIFY(QFile::remove(rosterTemplate));

    // Each repair handles one area. All three run, as a start would run them, after the damage.
    startup::repairTools(ws);
    startup::repairClassTemplates(ws);
    startup::repairPersonal(ws);

    auto tabs = Table::open(ws.toolTabsTable());
    QVERIFY(tabs);
    QCOMPARE(tabs->text(1, QStringLiteral("一级")), QStringLiteral("常用"));
    auto items = Table::open(ws.toolItemsTable());
    QVERIFY(items);
    // The item table is recreated empty, while the tab table gets its default row back.
    QCOMPARE(items->count(), 0);
    // The template is compared by size with the embedded bytes it is restored from. B1 is then
    // read as a content check.
    QCOMPARE(QFileInfo(rosterTemplate).size(),
             workbook::embeddedBytes(workbook::Embedded::RosterTemplate).size());
    QCOMPARE(workbook::readFirstSheet(rosterTemplate).grid.cell(QStringLiteral("B1")),
             QStringLiteral("姓名"));
    QVERIFY(Table::open(ws.memoTable()));
    QVERIFY(Table::open(ws.overtimeTable()));
    // The rebuilt personal folder uses the initial password again, and the stored "neu" is
    // overwritten with 246813 to match it.
    QVERIFY(Table::open(ws.vaultTable(), QStringLiteral("246813")));
    QCOMPARE(vault::readAccessPassword(ws.configFile()).value_or(QString()),
             QStringLiteral("246813"));

    // An intact personal folder is left alone: the changed password stays.
    QVERIFY(vault::writeAccessPassword(ws.configFile(), QStringLiteral("neu")));
    // This time the personal folder exists, so the repair leaves the stored password exactly as
    // written.
    startup::repairPersonal(ws);
    QCOMPARE(vault::readAccessPassword(ws.configFile()).value_or(QString()), QStringLiteral("neu"));
}

// A run that ended inside the making of the first table leaves the folder without its tables.
void SetupTest::repairMakesEachMissingTableInAFolderThatIsThere_data() {
    // Each row names one table that set-up creates. The folder the table lives in is left in
    // place.
    QTest::addColumn<QString>("table");
    QTest::newRow("tab table") << "tools/我的工具_子夹.edb";
    QTest::newRow("item table") << "tools/我的工具_列表框文件.edb";
    QTest::newRow("books") << "备课管理/备课_书名.edb";
    QTest::newRow("memo") << "个人资源/备忘/备忘数据库.edb";
}
void SetupTest::repairMakesEachMissingTableInAFolderThatIsThere() {
    QFETCH(QString, table);
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    QVERIFY(setup::firstRunSetUp(ws, tw.workDir()).ok);
    QFile::remove(ws.program(table));
    QVERIFY(!QFileInfo::exists(ws.program(table)));
    QVERIFY(isDir(QFileInfo(ws.program(table)).path()));

    // The same three calls run for every row, whichever table is missing. createLessonsTree also
    // rebuilds a missing lessons table.
    startup::repairTools(ws);
    startup::repairPersonal(ws);
    setup::createLessonsTree(ws);

    QVERIFY(Table::open(ws.program(table)));
    auto tabs = Table::open(ws.toolTabsTable());
    QVERIFY(tabs);
    QCOMPARE(tabs->text(1, QStringLiteral("一级")), QStringLiteral("常用"));
}

// What an ended run left while writing goes at the next start; everything else stays, the pending
// configuration of an interrupted first run above all.
void SetupTest::leftoverTemporariesGoAtTheNextStart() {
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    QVERIFY(setup::firstRunSetUp(ws, tw.workDir()).ok);
    // These names follow the shapes of leftover temporaries: a ".part" name with or without a
    // tagged ".tmp" suffix, a tagged ".tmp" with its "-journal", a dot-prefixed tagged ".part",
    // and a write-test file.
    const QStringList leftovers = {
        QStringLiteral("系统设置/皮肤.edb.part.0badf00d.tmp"),
        QStringLiteral("系统设置/皮肤.edb.part"),
        QStringLiteral("class/2026上期/2026上期花名册.edb.1234abcd.tmp"),
        QStringLiteral("class/2026上期/2026上期花名册.edb.1234abcd.tmp-journal"),
        QStringLiteral("class/.花名册模板.xlsx.00c0ffee.part"),
        QStringLiteral(".~zevrin-write-test-AbC123"),
    };
    // These look close to temporaries but must survive. They include the pending configuration of
    // an interrupted first run, a ".tmp" name without a tag, and a plain file named like the data
    // folder.
    const QStringList kept = {
        QStringLiteral("初始化.ini.part"),
        QStringLiteral("class/花名册模板.xlsx"),
        QStringLiteral("个人资源/备忘/过期备忘数据库.txt"),
        QStringLiteral("class/notes.tmp"),
        QStringLiteral("Zevrin2.1"),
    };
    for (const QString& name : leftovers + kept) {
        // Names that already exist (such as a template set-up may have made) are skipped, so a
        // real file is not replaced by "x".
        if (QFileInfo::exists(ws.program(name))) continue;
        // mkpath creates intermediate folders such as class/2026上期 that set-up does not make.
        QVERIFY(QDir().mkpath(QFileInfo(ws.program(name)).path()));
        QFile f(ws.program(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // An empty string means the tidy had nothing to report.
    QCOMPARE(startup::tidyProgramFolder(ws), QString());
    for (const QString& name : leftovers)
        QVERIFY2(!QFileInfo::exists(ws.program(name)), qPrintable(name));
    for (const QString& name : kept) QVERIFY2(isFile(ws.program(name)), qPrintable(name));
}

// Worked rows. On 2024-03-01 the roster offers the terms up to 2024上期 and selects that one. On
// 2024-09-01 it adds 2024下期 and selects it. On 2024-01-10 it selects 2023下期, while leave offers
// 2023下期 and 2024上期. On 2024-08-31 the roster still selects 2024上期.
void SetupTest::semesterOffersFollowTheMonth_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("roster");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("leave");
    const QStringList first = {"2022上期", "2022下期", "2023上期", "2023下期", "2024上期"};
    QTest::newRow("March") << QDate(2024, 3, 1) << first << "2024上期" << QStringList{"2024上期"};
    QTest::newRow("September") << QDate(2024, 9, 1) << (first + QStringList{"2024下期"})
                               << "2024下期" << QStringList{"2024上期", "2024下期"};
    // January still belongs to the autumn term that began the September before.
    QTest::newRow("January") << QDate(2024, 1, 10) << first << "2023下期"
                             << QStringList{"2023下期", "2024上期"};
    QTest::newRow("August") << QDate(2024, 8, 31) << first << "2024上期" << QStringList{"2024上期"};
}

void SetupTest::semesterOffersFollowTheMonth() {
    QFETCH(QDate, today);
    QFETCH(QStringList, roster);
    QFETCH(QString, selected);
    QFETCH(QStringList, leave);
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    QVERIFY(setup::firstRunSetUp(ws, tw.workDir()).ok);
    // The class folders are prepared first, as a start does, before the semesters are laid out
    // inside them.
    startup::repairClassFolders(ws);

    const SemesterOffer offer = startup::prepareRosterSemesters(ws, today);
    QCOMPARE(offer.labels, roster);
    QCOMPARE(offer.selectedLabel(), selected);
    // Every offered roster term gets a folder both in the work class area and under the program
    // folder's class/.
    for (const QString& label : roster) {
        QVERIFY(isDir(ws.classArea() + QStringLiteral("/花名册/") + label));
        QVERIFY(isDir(ws.program(QStringLiteral("class/") + label)));
    }
    // The roster table exists for the selected term only; the others are not checked.
    QVERIFY(Table::open(ws.rosterTable(selected)));

    const SemesterOffer leaveOffer = startup::prepareLeaveSemesters(ws, today);
    QCOMPARE(leaveOffer.labels, leave);
    // The leave offer selects the same term as the roster offer for every row.
    QCOMPARE(leaveOffer.selectedLabel(), selected);
    for (const QString& label : leave)
        QVERIFY(isDir(ws.classArea() + QStringLiteral("/请假管理/") + label));
    QVERIFY(Table::open(ws.leaveTable(selected)));
}

void SetupTest::emptyAreasNeverReachTheRoot() {
    // A configuration file without the folder keys (edited by hand) must not send the repair to
    // "/".
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    // This writes one unrelated key, so the configuration file exists but holds no folder keys.
    // loadAreas then leaves the areas empty.
    profile::write(ws.configFile(), QStringLiteral("皮肤"), QStringLiteral("选择的皮肤"),
                   QString());
    ws.loadAreas();
    QVERIFY(ws.classArea().isEmpty());
    startup::repairToolsArea(ws);
    startup::repairClassFolders(ws);
    startup::prepareRosterSemesters(ws, QDate(2024, 3, 1));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/花名册")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/常用")));
    // The program-side class folder is still made, since it does not depend on the configured
    // areas.
    QVERIFY(isDir(ws.program(QStringLiteral("class"))));
}

void SetupTest::outlineSelectionRoundTrips() {
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    // With no key stored, the book index reads as 0.
    QCOMPARE(startup::readOutlineSelection(ws).book, 0);  // absent reads as 0
    // A section of -1 must survive the round trip. The book index is stored as the text "1" under
    // its own section of the configuration file.
    startup::writeOutlineSelection(ws, {1, 0, -1});
    const auto s = startup::readOutlineSelection(ws);
    QCOMPARE(s.book, 1);
    QCOMPARE(s.chapter, 0);
    QCOMPARE(s.section, -1);
    QCOMPARE(profile::read(ws.configFile(), QStringLiteral("退出时选中的书"),
                           QStringLiteral("第几本书")),
             QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(SetupTest)
#include "tst_setup.moc"
