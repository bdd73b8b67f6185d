// Snapshots, their rotation, restore and the one-file export: what a teacher's records survive.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>
#include <atomic>
#include <thread>

#include "../workbook/PackageKit.h"
#include "backup/Backups.h"
#include "backup/DataArchive.h"
#include "backup/Restore.h"
#include "backup/Rotation.h"
#include "backup/Snapshot.h"
#include "base/FsHelpers.h"
#include "base/ProfileFile.h"
#include "store/Store.h"
#include "support/SmallDisk.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestFiles.h"
#include "workspace/AccessPassword.h"
#include "workspace/VaultKeeping.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

using namespace backup;

namespace {

// The semester name is part of the class tables' folder and file names; kPassword encrypts the
// vault in the template and is needed to open its copies.
const QString kSemester = QStringLiteral("2024上期");
const QString kPassword = QStringLiteral("246813");

// Rows are numbered from 1 to n, and the tag in each name tells which call made them.
QList<Record> rosterRows(int n, const QString& tag) {
    QList<Record> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({i, QStringLiteral("学生%1%2").arg(tag).arg(i), QStringLiteral("男")});
    return rows;
}

// The day is i % 28 + 1, so it stays between 1 and 28 (i = 28 gives day 1); the tag goes in the
// fourth field, which snapshotWhileAnotherThreadWrites reads as the batch marker.
QList<Record> overtimeRows(int n, const QString& tag) {
    QList<Record> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("%1").arg(i), QStringLiteral("2024年3月%1日").arg(i % 28 + 1),
                     QStringLiteral("星期一"), tag});
    return rows;
}

// Gives nullopt when the table does not open, for example a vault copy without its password, so a
// failed open and an empty table can be told apart.
std::optional<QList<Record>> records(const QString& path, const QString& password = {}) {
    auto t = Table::open(path, password);
    return t ? t->readAll() : std::nullopt;
}

// A set-up workspace with records in the roster, leave, overtime, memo and vault tables. Made
// once and copied for each test: setting up derives the vault's key, which is slow on purpose.
QString templateProgram() {
    // Function-local statics: the folder lives until the program exits, and the lambda runs only
    // on the first call, so the slow setup happens once per test run.
    static QTemporaryDir dir;
    static const QString program = [] {
        Workspace ws(dir.path() + QStringLiteral("/program"));
        QDir().mkpath(ws.programDir());
        // Setup points the work areas at a folder beside the program folder; loadAreas reads them
        // back so the table paths below resolve.
        setup::firstRunSetUp(ws, dir.path() + QStringLiteral("/work"));
        ws.loadAreas();
        // The semester folder is made before the four class tables are created in it.
        QDir().mkpath(ws.program(QStringLiteral("class/") + kSemester));
        Table::create(ws.rosterTable(kSemester), schemas::roster());
        Table::create(ws.leaveTable(kSemester), schemas::leave());
        Table::create(ws.dutyRotaTable(kSemester), schemas::dutyRota());
        Table::create(ws.pickHistoryTable(kSemester), schemas::pickHistory());
        // 40 roster rows: the manifest count checked in snapshotHoldsEveryTableAndItsManifest.
        Table::open(ws.rosterTable(kSemester))->appendMany(rosterRows(40, QStringLiteral("甲")));
        Table::open(ws.leaveTable(kSemester))
            ->appendMany({{1, QStringLiteral("学生甲1"), QStringLiteral("病假")}});
        Table::open(ws.dutyRotaTable(kSemester))
            ->appendMany({{1, QStringLiteral("学生甲1")}, {2, QStringLiteral("学生甲2")}});
        // The pick history row is stored with a null date-time.
        Table::open(ws.pickHistoryTable(kSemester))->append({QDateTime(), QStringLiteral("学生甲3"), 1});
        // 25 overtime rows: the count archiveImportKeepsThisComputersWorkFolder expects after
        // import.
        Table::open(ws.overtimeTable())->appendMany(overtimeRows(25, QStringLiteral("早读")));
        Table::open(ws.memoTable())->append({QStringLiteral("开会")});
        // The vault gets exactly one record, opened with kPassword; the manifest count and the
        // restore tests rely on this.
        Table::open(ws.vaultTable(), kPassword)
            ->append({QStringLiteral("秘密站点"), QStringLiteral("user"), QStringLiteral("密")});
        return ws.programDir();
    }();
    return program;
}

// Each test gets its own temporary workspace holding a copy of the template program folder.
struct Fixture {
    TempWorkspace tw;
    Workspace ws{tw.programDir()};

    Fixture() {
        // The copied configuration still names the template's work folder, so the loop below
        // rewrites the folders section.
        fs::copyFolder(templateProgram(), ws.programDir());
        // This copy's own work folder.
        ws.setAreasFromWorkFolder(tw.workDir());
        // The keys and area paths are paired by index, so both lists must stay in the same order
        // and length.
        const QStringList keys{Workspace::kToolsKey, Workspace::kClassKey, Workspace::kLessonsKey,
                               Workspace::kPersonalKey, Workspace::kSettingsKey};
        const QStringList areas{ws.toolsArea(), ws.classArea(), ws.lessonsArea(), ws.personalArea(),
                                ws.settingsArea()};
        for (int i = 0; i < keys.size(); ++i)
            profile::write(ws.configFile(), Workspace::kSectionFolders, keys[i],
                           QDir::toNativeSeparators(areas[i]));
    }
    // The folder where snapshots of this workspace are written and listed.
    QString backups() const { return backupFolder(ws); }
};

// Every file of the backup set with its bytes.
QHash<QString, QByteArray> liveFiles(const Workspace& ws) {
    QHash<QString, QByteArray> files;
    // Keys are the item paths relative to the program folder, so two maps can be compared file by
    // file.
    for (const Item& item : collect(ws)) files.insert(item.path, readFile(ws.program(item.path)));
    return files;
}

// Without QDir::Hidden, hidden folders are left out; fullDiskLeavesOlderSnapshotsWhole counts the
// hidden ones separately.
QStringList visibleFolders(const QString& root) {
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

class BackupCoreTest : public QObject {
    Q_OBJECT
private slots:
    void snapshotHoldsEveryTableAndItsManifest();
    void snapshotWhileAnotherThreadWrites();
    void rotationOverSixtyDays();
    void fullDiskLeavesOlderSnapshotsWhole();
    void restoringOneTableLeavesTheOthers();
    void vaultRestoredWithItsAccessPassword();
    void damagedSnapshotIsRefused_data();
    void damagedSnapshotIsRefused();
    void archiveImportsIntoEmptyProgramFolder();
    void archiveImportKeepsThisComputersWorkFolder();
    void badArchiveIsRefused_data();
    void badArchiveIsRefused();
};

void BackupCoreTest::snapshotHoldsEveryTableAndItsManifest() {
    Fixture f;
    // The folder name is built from the time and the reason: 2024-03-15 08:00:05 with
    // ClearOvertime gives "20240315-080005-clear-overtime".
    const TakeResult r =
        takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 15), QTime(8, 0, 5)), Reason::ClearOvertime);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(QFileInfo(r.folder).fileName(), QStringLiteral("20240315-080005-clear-overtime"));
    QString why;
    // verify checks the folder against its manifest and puts the reason for any failure into why.
    QVERIFY2(verify(r.folder, &why), qPrintable(why));

    const SnapshotInfo info = readSnapshot(r.folder);
    QCOMPARE(info.manifest.reason, QStringLiteral("clear-overtime"));
    QStringList paths;
    for (const ManifestEntry& e : info.manifest.entries) paths.append(e.path);
    for (const QString& p :
         {QStringLiteral("初始化.ini"), QStringLiteral("tools/我的工具_子夹.edb"),
          QStringLiteral("class/2024上期/2024上期花名册.edb"),
          QStringLiteral("class/2024上期/2024上期请假管理.edb"),
          QStringLiteral("class/2024上期/2024上期值日安排.edb"),
          QStringLiteral("class/2024上期/2024上期点名记录.edb"),
          QStringLiteral("个人资源/密码箱/密码箱数据库.edb"),
          QStringLiteral("备课管理/备课_节名.edb")})
        QVERIFY2(paths.contains(p), qPrintable(p));
    QCOMPARE(info.manifest.find(QStringLiteral("class/2024上期/2024上期花名册.edb"))->records, 40);
    QCOMPARE(info.manifest.find(kVaultTable)->records, 1);  // counted without the password
    QCOMPARE(info.manifest.find(QStringLiteral("class/2024上期/2024上期值日安排.edb"))->records, 2);
    QCOMPARE(itemText(QStringLiteral("class/2024上期/2024上期值日安排.edb")),
             QStringLiteral("值日安排 2024上期"));
    QCOMPARE(itemText(QStringLiteral("class/2024上期/2024上期点名记录.edb")),
             QStringLiteral("点名记录 2024上期"));
    // The configuration file is not a table, so its record count is -1.
    QCOMPARE(info.manifest.find(kConfigFile)->records, -1);

    // The vault copy is still enciphered: it opens with the password only.
    const QString vaultCopy = r.folder + u'/' + kVaultTable;
    // Opening the copy without a password fails.
    QVERIFY(!Table::open(vaultCopy));
    QCOMPARE(records(vaultCopy, kPassword)->size(), 1);
    QVERIFY(!readFile(vaultCopy).contains("秘密站点"));
    // The backup folder itself is never copied into the next snapshot.
    const TakeResult second =
        takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 15), QTime(8, 0, 5)), Reason::ClearOvertime);
    QVERIFY(second.ok);
    // A second snapshot in the same second gets the suffix "_2" instead of overwriting the first.
    QCOMPARE(QFileInfo(second.folder).fileName(),
             QStringLiteral("20240315-080005-clear-overtime_2"));
    QVERIFY(!QFileInfo::exists(second.folder + QStringLiteral("/备份")));
    // Of the two snapshots with the same time, listSnapshots lists the "_2" folder first.
    QCOMPARE(listSnapshots(f.backups()).first().folder, second.folder);
}

void BackupCoreTest::snapshotWhileAnotherThreadWrites() {
    Fixture f;
    // The writer appends batches of ten in one transaction each: a consistent copy holds whole
    // batches only.
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread writer([&] {
        // The writer's handle is opened before the table is cleared through a second handle; both
        // handles act on the same file.
        auto t = Table::open(f.ws.overtimeTable());
        Table::open(f.ws.overtimeTable())->clear();
        while (!stop) {
            t->appendMany(overtimeRows(10, QStringLiteral("批%1").arg(batches.load())));
            ++batches;
            std::this_thread::yield();
        }
    });
    while (batches < 3) QThread::msleep(1);
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        const TakeResult r =
            takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 15), QTime(9, 0, i)), Reason::Export);
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString copy = r.folder + QStringLiteral("/个人资源/加班/加班数据库.edb");
        const auto rows = records(copy);
        QVERIFY2(rows, "the copy does not open as a table");
        // A row count that is not a multiple of 10 means the copy caught a batch halfway through.
        QCOMPARE(rows->size() % 10, 0);
        // The manifest's count must match the copy's rows, so both come from the same consistent
        // read.
        QCOMPARE(readSnapshot(r.folder)
                     .manifest.find(QStringLiteral("个人资源/加班/加班数据库.edb"))
                     ->records,
                 rows->size());
        // Every batch in it whole and in order.
        for (int b = 0; b < rows->size() / 10; ++b)
            for (int k = 0; k < 10; ++k)
                QCOMPARE(rows->at(b * 10 + k).at(3).toString(), rows->at(b * 10).at(3).toString());
        QString why;
        QVERIFY2(verify(r.folder, &why), qPrintable(why));
        seen.append(int(rows->size()));
        // The 5 ms pause lets the writer add batches between snapshots; the final check depends on
        // it.
        QThread::msleep(5);
    }
    // The writer loops until stop is set, so it must be set before join or join would never
    // return.
    stop = true;
    writer.join();
    QVERIFY2(seen.last() > seen.first(), "the writer did not get to write between the snapshots");
}

void BackupCoreTest::rotationOverSixtyDays() {
    // Uses a workspace with only the overtime table, so sixty days of snapshots stay small.
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    QDir().mkpath(ws.program(QStringLiteral("个人资源/加班")));
    Table::create(ws.overtimeTable(), schemas::overtime());
    TestClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    // The test clock decides what "today" is for the daily snapshot and for rotation.
    Backups backups(ws, clock);
    const QDate first(2024, 1, 1);
    for (int day = 0; day < 60; ++day) {
        clock.set(QDateTime(first.addDays(day), QTime(8, 0)));
        backups.startDaily();
        // Blocks until the background daily snapshot has finished, so the next clock change cannot
        // race it.
        backups.waitForDaily();
        clock.set(QDateTime(first.addDays(day), QTime(10, 0)));
        backups.startDaily();  // the same day again: no second daily snapshot
        backups.waitForDaily();
        clock.set(QDateTime(first.addDays(day), QTime(12, 0)));
        QVERIFY(backups.snapshotBefore(Reason::ClearOvertime));
    }
    // Snapshots are grouped by the date in their manifest: daily ones and those taken before
    // clearing overtime.
    QSet<QDate> daily, reasons;
    for (const SnapshotInfo& s : listSnapshots(backups.folder())) {
        QVERIFY(s.manifestOk);
        (s.manifest.reason == QStringLiteral("daily") ? daily : reasons)
            .insert(s.manifest.time.date());
    }
    // The last 14 days, and the first day of each of the last 8 ISO weeks.
    QSet<QDate> expected;
    // Day 0 is 2024-01-01, so days 46 to 59 are 16 to 29 February (2024 is a leap year).
    for (int day = 46; day < 60; ++day) expected.insert(first.addDays(day));
    QList<QDate> weekStarts;
    // Walks backwards and collects Mondays (dayOfWeek 1); 2024-01-01 is itself a Monday. The eight
    // newest are 26, 19, 12 and 5 February and 29, 22, 15 and 8 January, so 20 dates are expected
    // in all.
    for (int day = 59; day >= 0; --day) {
        const QDate d = first.addDays(day);
        if (d.dayOfWeek() == 1 || day == 0) weekStarts.append(d);
    }
    for (int i = 0; i < 8; ++i) expected.insert(weekStarts[i]);
    QCOMPARE(daily, expected);
    QSet<QDate> lastThirty;
    // Snapshots taken for a reason are kept for 30 days: days 30 to 59, that is 31 January to 29
    // February.
    for (int day = 30; day < 60; ++day) lastThirty.insert(first.addDays(day));
    QCOMPARE(reasons, lastThirty);
}

void BackupCoreTest::fullDiskLeavesOlderSnapshotsWhole() {
    Fixture f;
    // The small disk is mounted over the backup folder; where that cannot be done, the test is
    // skipped with the reason SmallDisk gives.
    SmallDisk disk(f.backups(), 1024);
    if (!disk.mounted()) QSKIP(disk.why().constData());
    const TakeResult older =
        takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 14), QTime(8, 0)), Reason::Daily);
    QVERIFY2(older.ok, qPrintable(older.error));
    // Now the disk is full.
    disk.fill();
    const TakeResult failed =
        takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 15), QTime(8, 0)), Reason::Daily);
    QVERIFY(!failed.ok);
    // The error must tell the user that the earlier backups are still there.
    QVERIFY2(failed.error.contains(QStringLiteral("较早的备份都还在")), qPrintable(failed.error));
    // Only the older snapshot remains; the failed one leaves no folder under its name.
    QCOMPARE(visibleFolders(f.backups()), QStringList{QFileInfo(older.folder).fileName()});
    QCOMPARE(QDir(f.backups()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             1);  // and no hidden half either
    QString why;
    // The older snapshot must still verify after the failed attempt.
    QVERIFY2(verify(older.folder, &why), qPrintable(why));
    QCOMPARE(listSnapshots(f.backups()).size(), 1);
}

void BackupCoreTest::restoringOneTableLeavesTheOthers() {
    Fixture f;
    const TakeResult snap =
        takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 14), QTime(8, 0)), Reason::Daily);
    QVERIFY(snap.ok);
    const auto overtimeThen = records(f.ws.overtimeTable());
    // Overtime cleared, the roster changed after the snapshot.
    Table::open(f.ws.overtimeTable())->clear();
    Table::open(f.ws.rosterTable(kSemester))->append({41, QStringLiteral("新同学")});
    // Taken after the changes, so every file except the restored one must come out of the restore
    // byte-identical.
    auto before = liveFiles(f.ws);

    const RestoreResult r =
        restore(f.ws, snap.folder, {QStringLiteral("个人资源/加班/加班数据库.edb")},
                QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.restored, QStringList{QStringLiteral("个人资源/加班/加班数据库.edb")});
    QCOMPARE(records(f.ws.overtimeTable()), overtimeThen);
    const auto after = liveFiles(f.ws);
    // The restored table is dropped from the comparison; every other file of the backup set must
    // be unchanged.
    before.remove(QStringLiteral("个人资源/加班/加班数据库.edb"));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    // The roster row added after the snapshot survives, because only the overtime table was
    // restored.
    QCOMPARE(records(f.ws.rosterTable(kSemester))->size(), 41);
    // The state before is a snapshot of its own, holding the cleared table.
    QVERIFY(QFileInfo(r.beforeSnapshot).fileName().endsWith(QStringLiteral("before-restore")));
    QCOMPARE(records(r.beforeSnapshot + QStringLiteral("/个人资源/加班/加班数据库.edb"))->size(),
             0);
}

void BackupCoreTest::vaultRestoredWithItsAccessPassword() {
    Fixture f;
    const TakeResult snap =
        takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 14), QTime(8, 0)), Reason::Daily);
    QVERIFY(snap.ok);
    // changeAccessPassword rewrites both the configuration and the vault; its result reports
    // success through ok.
    QVERIFY(
        vault::changeAccessPassword(f.ws.configFile(), f.ws.vaultTable(), QStringLiteral("新密码"))
            .ok);
    profile::write(f.ws.configFile(), QStringLiteral("皮肤"), QStringLiteral("选择的皮肤"),
                   QStringLiteral("皮肤_MAC"));

    // Only the vault: the access password comes back with it, the skin chosen today stays.
    const RestoreResult r =
        restore(f.ws, snap.folder, {kVaultTable}, QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    QVERIFY2(r.ok, qPrintable(r.message));
    // Restoring the vault alone also brings back the password stored in the configuration, while
    // the skin key written today is left alone.
    QCOMPARE(vault::readAccessPassword(f.ws.configFile()), std::optional<QString>(kPassword));
    QCOMPARE(records(f.ws.vaultTable(), kPassword)->size(), 1);
    QCOMPARE(profile::read(f.ws.configFile(), QStringLiteral("皮肤"), QStringLiteral("选择的皮肤")),
             QStringLiteral("皮肤_MAC"));

    // Only the configuration, taken after the change: the password stays the vault's.
    QVERIFY(
        vault::changeAccessPassword(f.ws.configFile(), f.ws.vaultTable(), QStringLiteral("又一个"))
            .ok);
    const RestoreResult c =
        restore(f.ws, snap.folder, {kConfigFile}, QDateTime(QDate(2024, 3, 15), QTime(9, 1)));
    QVERIFY2(c.ok, qPrintable(c.message));
    // Restoring the configuration alone keeps the current access password, so it still opens the
    // current vault; the other keys come from the snapshot, where no skin was chosen.
    QCOMPARE(vault::readAccessPassword(f.ws.configFile()),
             std::optional<QString>(QStringLiteral("又一个")));
    QVERIFY(records(f.ws.vaultTable(), QStringLiteral("又一个")));
    QCOMPARE(profile::read(f.ws.configFile(), QStringLiteral("皮肤"), QStringLiteral("选择的皮肤")),
             QString());
}

void BackupCoreTest::damagedSnapshotIsRefused_data() {
    QTest::addColumn<QString>("damage");
    // Each row damages the fresh snapshot in one way; every one must make the restore refuse
    // before anything is touched.
    QTest::newRow("a byte of a table changed") << "flip";
    QTest::newRow("a table missing") << "remove";
    QTest::newRow("manifest not readable") << "manifest";
    QTest::newRow("a file the manifest does not list") << "extra";
    QTest::newRow("manifest names a path outside") << "outside";
}

void BackupCoreTest::damagedSnapshotIsRefused() {
    QFETCH(QString, damage);
    Fixture f;
    const TakeResult snap =
        takeSnapshot(f.ws, QDateTime(QDate(2024, 3, 14), QTime(8, 0)), Reason::Daily);
    QVERIFY(snap.ok);
    const QString table = snap.folder + QStringLiteral("/个人资源/加班/加班数据库.edb");
    const QString manifest = snap.folder + QStringLiteral("/manifest.json");
    if (damage == QLatin1String("flip")) {
        QByteArray bytes = readFile(table);
        // Byte 100 counted from the end is XORed with 0x5A, which always changes it.
        bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x5A);
        writeFile(table, bytes);
    } else if (damage == QLatin1String("remove")) {
        QVERIFY(QFile::remove(table));
    } else if (damage == QLatin1String("manifest")) {
        writeFile(manifest, "{ not json");
    } else if (damage == QLatin1String("extra")) {
        writeFile(snap.folder + QStringLiteral("/class/2024上期/2024上期多余.edb"), "x");
    } else {
        // Every "tools/" path in the manifest is rewritten to start with "../", so it points
        // outside the snapshot.
        writeFile(manifest, readFile(manifest).replace("tools/", "../tools/"));
    }
    // The live overtime table is cleared, so a restore that wrongly went ahead would show up in
    // the file comparison.
    Table::open(f.ws.overtimeTable())->clear();
    const auto before = liveFiles(f.ws);

    const RestoreResult r =
        restore(f.ws, snap.folder, {}, QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QStringLiteral("已损坏")), qPrintable(r.message));
    // The live files are unchanged, and no before-restore snapshot was taken either.
    QCOMPARE(liveFiles(f.ws), before);
    QCOMPARE(visibleFolders(f.backups()).size(), 1);  // not even a snapshot of the state before
}

void BackupCoreTest::archiveImportsIntoEmptyProgramFolder() {
    Fixture f;
    // A section of the outline, so that a per-section table travels too.
    QDir().mkpath(f.ws.program(QStringLiteral("备课管理/语文/第一章")));
    Table::create(f.ws.program(QStringLiteral("备课管理/语文/第一章/第一节.edb")),
                  schemas::outline());
    Table::open(f.ws.program(QStringLiteral("备课管理/语文/第一章/第一节.edb")))
        ->append({QStringLiteral("语文"), QStringLiteral("第一章"), QStringLiteral("第一节"),
                  QStringLiteral("/课件/a.pptx")});
    // With the clock at 09:00:00, the export's folder inside the zip is named
    // "20240315-090000-export".
    TestClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    Backups backups(f.ws, clock);
    const QString zipPath = f.tw.root() + QStringLiteral("/数据.zip");
    const ArchiveResult out = backups.exportAll(zipPath);
    QVERIFY2(out.ok, qPrintable(out.message));
    // Another zip reader finds the manifest under the snapshot's folder.
    QVERIFY(!kit::part(readFile(zipPath), QStringLiteral("20240315-090000-export/manifest.json"))
                 .isEmpty());

    TempWorkspace other;
    // A different, empty program folder with a later clock stands for another computer.
    Workspace empty(other.programDir());
    QDir().mkpath(empty.programDir());
    TestClock otherClock(QDateTime(QDate(2024, 9, 1), QTime(10, 0)));
    Backups there(empty, otherClock);
    const RestoreResult in = there.importAll(zipPath);
    QVERIFY2(in.ok, qPrintable(in.message));
    for (const Item& item : collect(f.ws)) {
        const QString password = item.path == kVaultTable ? kPassword : QString();
        // Tables are compared by their records, and the vault with its password; other files are
        // compared byte for byte.
        if (item.table)
            QVERIFY2(records(empty.program(item.path), password) ==
                         records(f.ws.program(item.path), password),
                     qPrintable(item.path));
        else
            QVERIFY2(readFile(empty.program(item.path)) == readFile(f.ws.program(item.path)),
                     qPrintable(item.path));
    }
    // The access password in the imported configuration matches the vault that came with it.
    QCOMPARE(vault::readAccessPassword(empty.configFile()), std::optional<QString>(kPassword));
    // The archive is kept as a snapshot of its own.
    bool imported = false;
    // True if any snapshot in the new workspace was recorded with the reason "imported".
    for (const SnapshotInfo& s : listSnapshots(there.folder()))
        imported = imported || s.manifest.reason == QStringLiteral("imported");
    QVERIFY(imported);
}

void BackupCoreTest::archiveImportKeepsThisComputersWorkFolder() {
    Fixture source;
    TestClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    Backups backups(source.ws, clock);
    const QString zipPath = source.tw.root() + QStringLiteral("/数据.zip");
    QVERIFY(backups.exportAll(zipPath).ok);

    // Each Fixture has its own temporary work folder, so the two folders settings differ, as
    // checked just below.
    Fixture target;
    const QString workFolder =
        profile::read(target.ws.configFile(), Workspace::kSectionFolders, Workspace::kToolsKey);
    QVERIFY(workFolder != profile::read(source.ws.configFile(), Workspace::kSectionFolders,
                                        Workspace::kToolsKey));
    Table::open(target.ws.overtimeTable())->clear();
    Backups there(target.ws, clock);
    const RestoreResult in = there.importAll(zipPath);
    QVERIFY2(in.ok, qPrintable(in.message));
    // The cleared overtime table comes back with the source's 25 rows.
    QCOMPARE(records(target.ws.overtimeTable())->size(), 25);
    // The folders section keeps the target's own work folder and is not replaced by the source's.
    QCOMPARE(
        profile::read(target.ws.configFile(), Workspace::kSectionFolders, Workspace::kToolsKey),
        workFolder);
    // What the target held before is a snapshot of its own.
    QVERIFY(QFileInfo(in.beforeSnapshot).isDir());
    QCOMPARE(records(in.beforeSnapshot + QStringLiteral("/个人资源/加班/加班数据库.edb"))->size(),
             0);
}

void BackupCoreTest::badArchiveIsRefused_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("named");
    // Each row gives an entry name to place beside "s/manifest.json" and the path the error
    // message must name.
    QTest::newRow("parent folder") << "../初始化.ini"
                                   << "../初始化.ini";
    QTest::newRow("parent inside") << "s/../../x.edb"
                                   << "s/../../x.edb";
    QTest::newRow("absolute") << "/tmp/x.edb"
                              << "/tmp/x.edb";
    QTest::newRow("drive") << "C:/x.edb"
                           << "C:/x.edb";
    QTest::newRow("backslash") << "s\\..\\x.edb"
                               << "s\\..\\x.edb";
    // A file the program does not know is named by its path inside the snapshot folder, without
    // the "s/" prefix.
    QTest::newRow("unknown table") << "s/class/2024上期/病毒.edb"
                                   << "class/2024上期/病毒.edb";
    // A second top-level folder beside "s" is refused.
    QTest::newRow("another folder") << "t/初始化.ini"
                                    << "t/初始化.ini";
    // An empty entry means the archive holds no manifest at all, so the error must name
    // manifest.json.
    QTest::newRow("no manifest") << ""
                                 << "manifest.json";
}

void BackupCoreTest::badArchiveIsRefused() {
    QFETCH(QString, entry);
    QFETCH(QString, named);
    TempWorkspace tw;
    Workspace ws(tw.programDir());
    QDir().mkpath(ws.programDir());
    kit::Entries entries;
    if (!entry.isEmpty()) {
        const QByteArray manifest =
            R"({"format":1,"time":"2024-03-15T09:00:00","reason":"export","program":"2.1.0","tables":[]})";
        entries.append({QStringLiteral("s/manifest.json"), manifest});
        entries.append({entry, QByteArray("[目录]\r\n")});
    } else {
        // The snapshot folder holds only a configuration file and no manifest.
        entries.append({QStringLiteral("s/初始化.ini"), QByteArray("x")});
    }
    const QString zipPath = tw.file(QStringLiteral("in/bad.zip"));
    writeFile(zipPath, kit::zip(entries));
    const ArchiveResult r =
        readArchive(zipPath, backupFolder(ws), QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    QVERIFY(!r.ok);
    // The message must name both the offending entry and the archive itself, in native separators.
    QVERIFY2(r.message.contains(named), qPrintable(r.message));
    QVERIFY2(r.message.contains(QDir::toNativeSeparators(zipPath)), qPrintable(r.message));
    // Nothing written anywhere: no snapshot, nothing beside the program folder.
    QVERIFY(visibleFolders(backupFolder(ws)).isEmpty());
    QVERIFY(!QFileInfo::exists(tw.file(QStringLiteral("program/初始化.ini"))));
    QVERIFY(!QFileInfo::exists(tw.root() + QStringLiteral("/初始化.ini")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/x.edb")));
}

QTEST_GUILESS_MAIN(BackupCoreTest)
#include "tst_backup_core.moc"
