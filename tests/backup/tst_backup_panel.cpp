// The settings page's group "数据备份", and the snapshots the pages take before they clear or
// replace records.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "backup/BackupPanel.h"
#include "backup/Backups.h"
#include "backup/Snapshot.h"
#include "resident/OvertimePage.h"
#include "store/Store.h"
#include "support/TestContext.h"
#include "support/TestFiles.h"
#include "workspace/WorkspaceSetup.h"

using namespace backup;

namespace {

// Builds n overtime records numbered 1 to n, the nth dated the nth of March 2024. The weekday and
// duty texts are the same on every row. The fixture loads 12, which is where every expected count
// of 12 comes from.
QList<Record> overtimeRows(int n) {
    QList<Record> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("%1").arg(i), QStringLiteral("2024年3月%1日").arg(i),
                     QStringLiteral("星期一"), QStringLiteral("早读")});
    return rows;
}

// Counts the live overtime table, or returns -1 when the table cannot be opened. A lost table then
// fails a comparison with 0 or 12 instead of passing as empty.
int overtimeCount(const Workspace& ws) {
    auto t = Table::open(ws.overtimeTable());
    return t ? t->count() : -1;
}

// A workspace after first-run setup with one semester, 2024上期, holding 2 roster entries and 12
// overtime rows. Its Backups is hooked into the context, so pages that clear data take snapshots
// through it. The panel is built only by show(), so a test can take or damage snapshots before the
// panel first lists them.
struct Fixture {
    TestContext t;
    // Members are built in declaration order, so t, whose workspace and clock Backups takes, must
    // stay declared before backups.
    Backups backups{t.workspace, t.clock};
    std::unique_ptr<BackupPanel> panel;

    Fixture() {
        // The context keeps the address of this fixture's Backups, so anything built from
        // t.context, such as a page, must not outlive the fixture.
        t.context.backups = &backups;
        setup::firstRunSetUp(t.workspace, t.tw.workDir());
        t.workspace.loadAreas();
        QDir().mkpath(t.workspace.program(QStringLiteral("class/2024上期")));
        Table::create(t.workspace.rosterTable(QStringLiteral("2024上期")), schemas::roster());
        Table::open(t.workspace.rosterTable(QStringLiteral("2024上期")))
            ->appendMany({{1, QStringLiteral("张三")}, {2, QStringLiteral("李四")}});
        Table::open(t.workspace.overtimeTable())->appendMany(overtimeRows(12));
    }
    BackupPanel& show() {
        // A second call replaces and destroys the earlier panel. screenshot() resizes the returned
        // panel again.
        panel = std::make_unique<BackupPanel>(backups, t.prompter);
        panel->resize(340, 300);
        panel->show();
        return *panel;
    }
    template <class W>
    W* child(const char* name) {
        return panel->findChild<W*>(QString::fromUtf8(name));
    }
    // Waits for the panel's refresh to end, then for the list, found by object name, to reach the
    // given row count. Both waits poll with the event loop running. A failing QTRY returns from
    // this helper, and the test is still marked failed.
    void waitListed(int rows) {
        QTRY_VERIFY(!panel->refreshing());
        QTRY_COMPARE(child<QTreeWidget>("系统设置_列表框_备份")->topLevelItemCount(), rows);
    }
};

}  // namespace

class BackupPanelTest : public QObject {
    Q_OBJECT
private slots:
    void listsSnapshotsAndWhatTheyHold();
    void damagedSnapshotCannotBeRestored();
    void restoreAllAsksFirstAndReplaces();
    void restoreChosenTables();
    void secondLocationGetsTheDailySnapshot();
    void clearingOvertimeTakesASnapshotFirst();
    void screenshot();
};

void BackupPanelTest::listsSnapshotsAndWhatTheyHold() {
    Fixture f;
    f.t.clock.set(QDateTime(QDate(2024, 3, 15), QTime(7, 30)));
    f.backups.startDaily();
    // The daily run finishes before the clock moves on, so the two snapshots carry 07:30 and
    // 11:05, and the newer one is expected in row 0.
    f.backups.waitForDaily();
    f.t.clock.set(QDateTime(QDate(2024, 3, 15), QTime(11, 5)));
    QVERIFY(f.backups.snapshotBefore(Reason::RosterImport));

    f.show();
    f.waitListed(2);
    auto* list = f.child<QTreeWidget>("系统设置_列表框_备份");
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("2024-03-15 11:05"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("导入花名册前"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("每日备份"));
    // The contents text lists each table of the snapshot with its count. A table with no records
    // still appears, as 密码箱 0 条.
    const QString contents = f.child<QLabel>("系统设置_标签_备份内容")->text();
    QVERIFY2(contents.contains(QStringLiteral("2024上期 2 人")), qPrintable(contents));
    QVERIFY2(contents.contains(QStringLiteral("加班 12 条")), qPrintable(contents));
    QVERIFY2(contents.contains(QStringLiteral("密码箱 0 条")), qPrintable(contents));
    QVERIFY(
        f.child<QLabel>("系统设置_标签_备份大小")->text().contains(QStringLiteral("共 2 个备份")));
    // Polled, because the restore button may turn on later than the list is filled.
    QTRY_VERIFY(f.child<QPushButton>("系统设置_按钮_恢复全部")->isEnabled());
}

// Only the overtime table of the single snapshot is overwritten, with bytes that are not a table.
// That one file is enough for the panel to report 已损坏 and keep both restore buttons off.
void BackupPanelTest::damagedSnapshotCannotBeRestored() {
    Fixture f;
    QVERIFY(f.backups.snapshotBefore(Reason::ClearOvertime));
    const QString folder = listSnapshots(f.backups.folder()).first().folder;
    writeFile(folder + QStringLiteral("/个人资源/加班/加班数据库.edb"), "damaged");
    f.show();
    f.waitListed(1);
    QTRY_VERIFY(
        f.child<QLabel>("系统设置_标签_备份内容")->text().contains(QStringLiteral("已损坏")));
    QVERIFY(!f.child<QPushButton>("系统设置_按钮_恢复全部")->isEnabled());
    QVERIFY(!f.child<QPushButton>("系统设置_按钮_恢复所选表")->isEnabled());
    // Called anyway (a click that was on its way): refused by the restore itself.
    f.t.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.panel->restoreAll();
    QVERIFY(f.t.prompter.lastText().contains(QStringLiteral("已损坏")));
    QCOMPARE(overtimeCount(f.t.workspace), 12);
}

// The snapshot holds 12 overtime rows and the live table is then emptied. The count after each
// click shows whether a restore ran: 0 after No, 12 after Yes.
void BackupPanelTest::restoreAllAsksFirstAndReplaces() {
    Fixture f;
    QVERIFY(f.backups.snapshotBefore(Reason::ClearOvertime));
    Table::open(f.t.workspace.overtimeTable())->clear();
    auto& panel = f.show();
    f.waitListed(1);
    QTRY_VERIFY(f.child<QPushButton>("系统设置_按钮_恢复全部")->isEnabled());
    int runs = 0;
    // The runner receives the step that replaces the data. Running it inline and counting the
    // calls makes the effect checkable right after click() and shows that No never reaches it.
    panel.setRunner([&runs](const std::function<void()>& replace) {
        ++runs;
        replace();
    });

    f.t.prompter.answers.enqueue(Prompter::Answer::No);
    f.child<QPushButton>("系统设置_按钮_恢复全部")->click();
    QCOMPARE(runs, 0);
    QCOMPARE(overtimeCount(f.t.workspace), 0);
    const auto& asked = f.t.prompter.messages.last();
    QCOMPARE(asked.buttons, Prompter::Buttons::YesNo);
    QCOMPARE(asked.defaultAnswer, std::optional(Prompter::Answer::No));  // Enter never replaces
    QVERIFY2(asked.text.contains(QStringLiteral("加班")), qPrintable(asked.text));

    f.t.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.child<QPushButton>("系统设置_按钮_恢复全部")->click();
    QCOMPARE(runs, 1);
    QCOMPARE(overtimeCount(f.t.workspace), 12);
    QVERIFY2(f.t.prompter.lastText().contains(QStringLiteral("已恢复")),
             qPrintable(f.t.prompter.lastText()));
    f.waitListed(2);  // and the state before is a snapshot of its own
}

// Both the roster and overtime are emptied, but only the roster path is chosen. Afterwards the
// roster is back to 2 people and overtime stays at 0.
void BackupPanelTest::restoreChosenTables() {
    Fixture f;
    QVERIFY(f.backups.snapshotBefore(Reason::ClearOvertime));
    Table::open(f.t.workspace.overtimeTable())->clear();
    Table::open(f.t.workspace.rosterTable(QStringLiteral("2024上期")))->clear();
    auto& panel = f.show();
    f.waitListed(1);
    QTRY_VERIFY(f.child<QPushButton>("系统设置_按钮_恢复所选表")->isEnabled());
    QStringList offered;
    // The chooser is handed the snapshot's manifest and returns the paths to restore. They are
    // written as the manifest writes them: relative to the workspace, with forward slashes.
    panel.setChooser([&offered](const Manifest& m) -> std::optional<QStringList> {
        for (const ManifestEntry& e : m.entries) offered.append(e.path);
        return QStringList{QStringLiteral("class/2024上期/2024上期花名册.edb")};
    });
    f.t.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.child<QPushButton>("系统设置_按钮_恢复所选表")->click();
    QVERIFY(offered.contains(QStringLiteral("个人资源/加班/加班数据库.edb")));
    QCOMPARE(Table::open(f.t.workspace.rosterTable(QStringLiteral("2024上期")))->count(), 2);
    QCOMPARE(overtimeCount(f.t.workspace), 0);  // not chosen, not touched
}

// The chosen folder is shown in native form. The daily snapshot is then also written into a folder
// named Zevrin2.1备份 under it, where it must pass verify.
void BackupPanelTest::secondLocationGetsTheDailySnapshot() {
    Fixture f;
    const QString stick = f.t.tw.root() + QStringLiteral("/U盘");
    QDir().mkpath(stick);
    f.show();
    f.t.prompter.folders.enqueue(stick);
    f.child<QPushButton>("系统设置_按钮_选择第二备份位置")->click();
    QCOMPARE(f.child<QLineEdit>("系统设置_编辑框_第二备份位置")->text(),
             QDir::toNativeSeparators(stick));
    f.backups.startDaily();
    f.backups.waitForDaily();
    const auto copies = listSnapshots(stick + QStringLiteral("/Zevrin2.1备份"));
    QCOMPARE(copies.size(), 1);
    QString why;
    QVERIFY2(verify(copies.first().folder, &why), qPrintable(why));

    // A stick that is not plugged in: the snapshot is taken all the same, nobody is stopped.
    QSignalSpy failed(&f.backups, &Backups::failed);
    QVERIFY(QDir(stick).removeRecursively());
    // A day later, so this run adds a second snapshot to the main folder even though the second
    // location is gone.
    f.t.clock.set(f.t.clock.now().addDays(1));
    f.backups.startDaily();
    f.backups.waitForDaily();
    QCOMPARE(listSnapshots(f.backups.folder()).size(), 2);
    // Lets a queued failed signal arrive before the spy is counted.
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 0);
}

// The snapshot taken by the page's clear must already record 12 overtime records, which shows it
// was taken before the rows were removed. The queued Ok answers the page's confirmation.
void BackupPanelTest::clearingOvertimeTakesASnapshotFirst() {
    Fixture f;
    OvertimePage page(f.t.context);
    page.startUp();
    f.t.prompter.answers.enqueue(Prompter::Answer::Ok);
    page.clear_overtime();
    QCOMPARE(overtimeCount(f.t.workspace), 0);
    const auto snapshots = listSnapshots(f.backups.folder());
    QCOMPARE(snapshots.size(), 1);
    QCOMPARE(snapshots.first().manifest.reason, QStringLiteral("clear-overtime"));
    QCOMPARE(
        snapshots.first().manifest.find(QStringLiteral("个人资源/加班/加班数据库.edb"))->records,
        12);
}

// ZEVRIN_SCREENSHOTS=<folder>: the group with a few days of snapshots, as docs/backup.png shows it.
void BackupPanelTest::screenshot() {
    const QString folder = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (folder.isEmpty()) QSKIP("ZEVRIN_SCREENSHOTS is not set");
    Fixture f;
    const QDate day(2024, 9, 2);
    // Five days of daily snapshots at 07:40 to 07:44, plus extra ones at 15:12 on the second and
    // fourth days, give the 7 rows waited for below.
    for (int i = 0; i < 5; ++i) {
        f.t.clock.set(QDateTime(day.addDays(i), QTime(7, 40 + i)));
        f.backups.startDaily();
        f.backups.waitForDaily();
        if (i == 1 || i == 3) {
            f.t.clock.set(QDateTime(day.addDays(i), QTime(15, 12)));
            QVERIFY(
                f.backups.snapshotBefore(i == 1 ? Reason::RosterImport : Reason::ClearOvertime));
        }
    }
    f.show().resize(340, 330);
    f.waitListed(7);
    QTRY_VERIFY(f.child<QPushButton>("系统设置_按钮_恢复全部")->isEnabled());
    QDir().mkpath(folder);
    QVERIFY(f.panel->grab().save(folder + QStringLiteral("/backup.png")));
}

QTEST_MAIN(BackupPanelTest)
#include "tst_backup_panel.moc"
