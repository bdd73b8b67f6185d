// Rules of the tool tabs and tool lists, without a display: folder sync, ordering, deleting,
// renaming, tab add/delete with safe names, and every decision of a drop.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "base/FsHelpers.h"
#include "base/GbkText.h"
#include "mytools/ToolDrop.h"
#include "mytools/ToolItems.h"
#include "mytools/ToolTabs.h"
#include "store/Store.h"
#include "support/DamagedTable.h"
#include "support/SmallDisk.h"
#include "support/TempWorkspace.h"
#include "support/TestFiles.h"
#include "support/TestPrompter.h"
#include "support/Wine.h"
#include "workspace/Workspace.h"

namespace {
// "<unreadable>" when the item table could not be read.
QStringList captions(const std::optional<QList<ToolRow>>& rows) {
    // An empty optional means the item table could not be read; turning it into one marker caption
    // keeps that case apart from a tab that simply has no items, which gives an empty list.
    if (!rows) return {QStringLiteral("<unreadable>")};
    QStringList out;
    for (const ToolRow& r : *rows) out << r.caption;
    return out;
}

// Both a table that fails to open and a failed read give an empty list, so a size check sees 0
// either way.
QList<Record> tableRecords(const QString& table) {
    auto t = Table::open(table);
    return t ? t->readAll().value_or(QList<Record>{}) : QList<Record>{};
}

}  // namespace

// Qt Test calls init before and cleanup after every test function, so each test starts from a
// fresh temporary workspace that has only the default tab.
class ToolRulesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkspace> m_tmp;
    // cleanup releases the workspace before the temporary folders it points into.
    std::unique_ptr<Workspace> m_ws;
    QString m_outside;  // a folder the user drags from

    // The path is joined here directly rather than through tooltabs::tabFolder, so a test can name
    // the expected folder even for captions where tabFolder returns an empty path.
    QString tab(const QString& caption = tooltabs::kDefaultTab) const {
        return m_ws->toolsArea() + u'/' + caption;
    }
    // A new ToolItems is built on every call from the items table, the caption and
    // tooltabs::tabFolder, so each call starts from what is on disk and in the table at that
    // moment.
    ToolItems items(const QString& caption = tooltabs::kDefaultTab) const {
        return ToolItems(m_ws->toolItemsTable(), caption, tooltabs::tabFolder(*m_ws, caption));
    }
    // Files put into the tab folder one by one, each picked up by a refresh, so the rows come in
    // this order whatever order the file system lists them in.
    void addInOrder(const QStringList& names, const QString& caption = tooltabs::kDefaultTab) {
        // Each file's content is its own name, which later checks such as readFile(...) == "a.txt"
        // rely on to see that a file was left untouched.
        for (const QString& n : names) {
            writeFile(tab(caption) + u'/' + n, n.toUtf8());
            items(caption).sync();
        }
    }

private slots:
    void init() {
        m_tmp = std::make_unique<TempWorkspace>();
        m_ws = std::make_unique<Workspace>(m_tmp->programDir());
        m_ws->setAreasFromWorkFolder(m_tmp->workDir());
        tooltabs::ensureStorage(*m_ws);
        // This folder is under the temporary root, apart from the tools area, and stands in as the
        // place drops come from.
        m_outside = m_tmp->root() + QStringLiteral("/桌面");
        QDir().mkpath(m_outside);
    }
    void cleanup() {
        m_ws.reset();
        m_tmp.reset();
    }

    // --- storage and tabs ---

    void storageIsCreatedWithTheDefaultTab() {
        // The default tab gets record number 1 and the default caption, and its folder is created
        // alongside the two tables.
        QVERIFY(QFileInfo(m_ws->toolItemsTable()).isFile());
        const auto tabs = tableRecords(m_ws->toolTabsTable());
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.at(0).value(0).toInt(), 1);
        QCOMPARE(tabs.at(0).value(1).toString(), QStringLiteral("常用"));
        QVERIFY(QFileInfo(tab()).isDir());
        // A second start changes nothing.
        tooltabs::ensureStorage(*m_ws);
        QCOMPARE(tableRecords(m_ws->toolTabsTable()).size(), 1);
    }

    // addTab trims the name, hands back the stored caption through the out pointer, creates the
    // folder, and numbers new records after the default's 1, so here they get 2 and 3.
    void addTabTrimsAndAppends() {
        QString added;
        QCOMPARE(tooltabs::addTab(*m_ws, QStringLiteral("  报表 "), &added),
                 tooltabs::AddResult::Added);
        QCOMPARE(added, QStringLiteral("报表"));
        QVERIFY(QFileInfo(tab(QStringLiteral("报表"))).isDir());
        QCOMPARE(tooltabs::addTab(*m_ws, QStringLiteral("课件")), tooltabs::AddResult::Added);
        QCOMPARE(tooltabs::loadExtraTabs(*m_ws).value_or(QStringList{"<unreadable>"}),
                 QStringList({"报表", "课件"}));
        const auto tabs = tableRecords(m_ws->toolTabsTable());
        QCOMPARE(tabs.at(1).value(0).toInt(), 2);
        QCOMPARE(tabs.at(2).value(0).toInt(), 3);

        // Names are compared after trimming, so " 课件" collides with the stored "课件", and the
        // default caption counts as taken too.
        for (const QString& taken :
             {QStringLiteral("常用"), QStringLiteral("报表"), QStringLiteral(" 课件")})
            QCOMPARE(tooltabs::addTab(*m_ws, taken), tooltabs::AddResult::Exists);
        QCOMPARE(tableRecords(m_ws->toolTabsTable()).size(), 3);
    }

    // The tab table is made anew from its schema with no rows. addTab must write the default tab
    // back first, so the default stays record one and the new tab gets number 2.
    void addTabToAnEmptyTableWritesTheDefaultBack() {
        QVERIFY(Table::create(m_ws->toolTabsTable(), schemas::toolTabs()));
        QCOMPARE(tooltabs::addTab(*m_ws, QStringLiteral("报表")), tooltabs::AddResult::Added);
        const auto tabs = tableRecords(m_ws->toolTabsTable());
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.at(0).value(1).toString(), QStringLiteral("常用"));
        QCOMPARE(tabs.at(1).value(0).toInt(), 2);
    }

    // The rows cover blank names, the dot entries, both path separators, and characters Windows
    // refuses in file names.
    void unsafeTabNamesAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "..\\x";
        QTest::newRow("climb") << "../outside";
        QTest::newRow("star") << "a*b";
        QTest::newRow("colon") << "c:d";
        QTest::newRow("quote") << "a\"b";
        QTest::newRow("pipe") << "a|b";
    }
    void unsafeTabNamesAreRefused() {
        QFETCH(QString, name);
        // Listings of both the work folder and the tools area are taken before the call, so a
        // refused name such as "../outside" must leave no new entry in either.
        const QStringList workBefore =
            QDir(m_tmp->workDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QStringList areaBefore =
            QDir(m_ws->toolsArea()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(tooltabs::addTab(*m_ws, name), tooltabs::AddResult::InvalidName);
        QCOMPARE(tableRecords(m_ws->toolTabsTable()).size(), 1);
        QCOMPARE(QDir(m_tmp->workDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 workBefore);
        QCOMPARE(QDir(m_ws->toolsArea()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 areaBefore);
    }

    void deleteTabRemovesItsRecordsAndFolderOnly() {
        // Tab B gets three items and A and C one each, so the items table holds 5 rows.
        // sub/deep.txt is written without a sync and never becomes a row, yet it must go with B's
        // folder.
        for (const char* t : {"A", "B", "C"}) tooltabs::addTab(*m_ws, QString::fromUtf8(t));
        addInOrder({"a1.txt"}, "A");
        addInOrder({"b1.txt", "b2.txt", "b3.txt"}, "B");
        addInOrder({"c1.txt"}, "C");
        writeFile(tab("B") + "/sub/deep.txt");
        QCOMPARE(tableRecords(m_ws->toolItemsTable()).size(), 5);

        QCOMPARE(tooltabs::deleteTab(*m_ws, "B"), tooltabs::DeleteResult::Deleted);
        QCOMPARE(tooltabs::loadExtraTabs(*m_ws).value_or(QStringList{"<unreadable>"}),
                 QStringList({"A", "C"}));
        const auto records = tableRecords(m_ws->toolItemsTable());
        QCOMPARE(records.size(), 2);
        // Field 1 of an item record is its tab caption; none of B's three rows may remain.
        for (const Record& r : records) QVERIFY(r.value(1).toString() != u"B");
        QVERIFY(!QFileInfo::exists(tab("B")));
        QVERIFY(QFileInfo::exists(tab("A") + "/a1.txt"));
        QVERIFY(QFileInfo::exists(tab("C") + "/c1.txt"));
    }

    // One damaged record in a tool table: the other records stay as they are, nothing is written
    // over the table and no file goes.
    void damagedTableIsLeftAlone_data() {
        QTest::addColumn<bool>("itemTable");
        QTest::newRow("item table") << true;
        QTest::newRow("tab table") << false;
    }
    // Anna.txt exists only after the rename, so the damaged record is one the code has already
    // written. new.txt is added without a sync, so any refresh would have a change to write; the
    // byte comparisons show that none was written.
    void damagedTableIsLeftAlone() {
        QFETCH(bool, itemTable);
        tooltabs::addTab(*m_ws, "乙班");
        addInOrder({"a.txt", "b.txt"});
        addInOrder({"b1.txt"}, "乙班");
        QVERIFY(items().rename(0, "Anna"));
        items().sync();
        const QString table = itemTable ? m_ws->toolItemsTable() : m_ws->toolTabsTable();
        QVERIFY(damageRecordHolding(table, itemTable ? tab() + "/Anna.txt" : "乙班"));
        const QByteArray before = readFile(table);
        writeFile(tab() + "/new.txt");

        // A damaged item table makes every tab's rows unreadable, not just the damaged record's
        // tab. A damaged tab table still lets the items of 乙班 be listed.
        QCOMPARE(captions(items("乙班").refresh()),
                 itemTable ? QStringList{"<unreadable>"} : QStringList{"b1"});
        // With only the tab table damaged, row removal needs just the item table and removes both
        // default-tab rows.
        QCOMPARE(items().removeRows({0, 1}), itemTable ? 0 : 2);
        QCOMPARE(tooltabs::deleteTab(*m_ws, "乙班"), tooltabs::DeleteResult::Unreadable);
        // addTab needs only the tab table, so it still succeeds when the item table is the damaged
        // one.
        QCOMPARE(tooltabs::addTab(*m_ws, "C"),
                 itemTable ? tooltabs::AddResult::Added : tooltabs::AddResult::Unreadable);
        if (itemTable) {
            QCOMPARE(readFile(table), before);
            QVERIFY(QFileInfo::exists(tab() + "/Anna.txt"));
        } else {
            QVERIFY(!tooltabs::loadExtraTabs(*m_ws));
            QCOMPARE(readFile(table), before);
        }
        QVERIFY(QFileInfo::exists(tab("乙班") + "/b1.txt"));
    }

    // The default tab refuses deletion before touching anything: its file, its one tab record and
    // its one item record all remain.
    void defaultTabCannotBeDeleted() {
        addInOrder({"keep.txt"});
        QCOMPARE(tooltabs::deleteTab(*m_ws, "常用"), tooltabs::DeleteResult::DefaultTab);
        QVERIFY(QFileInfo::exists(tab() + "/keep.txt"));
        QCOMPARE(tableRecords(m_ws->toolTabsTable()).size(), 1);
        QCOMPARE(tableRecords(m_ws->toolItemsTable()).size(), 1);
    }

    // A damaged tab table must never lead a delete outside the tools area.
    void deleteTabNeverLeavesTheToolsArea_data() {
        // Each caption, if used as a folder, would point at or above the tools area; the blank one
        // would be the tools area itself.
        QTest::addColumn<QString>("caption");
        QTest::newRow("parent") << "..";
        QTest::newRow("climb") << "../班级管理";
        QTest::newRow("absolute") << "/tmp";
        QTest::newRow("blank") << "";
    }
    void deleteTabNeverLeavesTheToolsArea() {
        QFETCH(QString, caption);
        // This file sits in the work folder next to the tools area, where a climbing or parent
        // caption would reach.
        const QString precious = m_tmp->workDir() + "/班级管理/花名册.txt";
        writeFile(precious);
        addInOrder({"keep.txt"});
        {
            // The bad caption is appended straight to the tab table with number 2, as a damaged
            // table might hold it, bypassing addTab's name checks.
            auto t = Table::open(m_ws->toolTabsTable());
            QVERIFY(t);
            t->append(Record{2, caption});
        }
        QVERIFY(tooltabs::tabFolder(*m_ws, caption).isEmpty());
        tooltabs::deleteTab(*m_ws, caption);
        QVERIFY(QFileInfo::exists(precious));
        QVERIFY(QFileInfo::exists(tab() + "/keep.txt"));
        // The table is back to one record, so deleteTab dropped the bad record while removing no
        // folder.
        QCOMPARE(tableRecords(m_ws->toolTabsTable()).size(), 1);
    }

    void deleteTabRemovesALinkedFolderAsALink() {
        const QString target = m_outside + "/资料";
        writeFile(target + "/a.txt");
        tooltabs::addTab(*m_ws, "链接");
        QDir(tab("链接")).removeRecursively();
        // The tab folder is replaced by a link to a folder outside; deleting the tab must remove
        // only the link and leave the target's files.
        QVERIFY(QFile::link(target, tab("链接")));
        tooltabs::deleteTab(*m_ws, "链接");
        QVERIFY(!QFileInfo(tab("链接")).isSymLink());
        QVERIFY(QFileInfo::exists(target + "/a.txt"));
    }

    // The whole tools area replaced by a link: the tab folders it leads to are somewhere else, and
    // deleting a tab removes nothing there (and keeps the tab).
    void deleteTabThroughALinkedAreaRemovesNothing() {
        // The test is skipped where folder links cannot be made.
        SKIP_WITHOUT_FOLDER_LINKS();
        tooltabs::addTab(*m_ws, "乙");
        const QString real = m_outside + "/别处";
        QVERIFY(QDir().rename(m_ws->toolsArea(), real));
        QVERIFY(QFile::link(real, m_ws->toolsArea()));
        writeFile(real + "/乙/precious.txt", "keep");
        bool asked = false;
        // AreaIsLink comes back before the confirmation callback is called, and the tab record
        // stays, so the table still holds two records.
        QCOMPARE(tooltabs::deleteTab(*m_ws, "乙",
                                     [&](const QString&) {
                                         asked = true;
                                         return true;
                                     }),
                 tooltabs::DeleteResult::AreaIsLink);
        QVERIFY(!asked);
        QCOMPARE(readFile(real + "/乙/precious.txt"), QByteArray("keep"));
        QCOMPARE(tableRecords(m_ws->toolTabsTable()).size(), 2);
    }

    // A tab folder replaced by a link to a folder outside the work folder: deleting, renaming and
    // replacing its items never touches the files out there.
    void linkedTabFolderLeadsNowhere() {
        SKIP_WITHOUT_FOLDER_LINKS();
        for (const char* n : {"a.txt", "b.txt", "c.txt"})
            writeFile(m_outside + "/外/" + QString::fromUtf8(n), "old");
        tooltabs::addTab(*m_ws, "链接");
        QDir(tab("链接")).removeRecursively();
        QVERIFY(QFile::link(m_outside + "/外", tab("链接")));
        // Listing still follows the link and shows the three outside files as rows.
        QCOMPARE(captions(items("链接").refresh()).size(), 3);

        // No row of a linked tab folder resolves to an entry on disk. removeRows still reports the
        // three rows, but the checks at the end show the outside files untouched.
        QVERIFY(items("链接").entriesOfRows({0, 1, 2}).isEmpty());
        QCOMPARE(items("链接").removeRows({0, 1, 2}), 3);
        items("链接").refresh();
        QVERIFY(!items("链接").rename(0, "新"));
        writeFile(m_outside + "/a.txt", "new");
        TestPrompter prompter;
        prompter.answers << Prompter::Answer::Yes;
        // Even with Yes to the replace question, a drop into the linked folder is reported as
        // failed for the dropped file.
        const auto outcome = tooldrop::drop(items("链接"), {m_outside + "/a.txt"}, false, prompter);
        QCOMPARE(outcome.failed, QStringList({m_outside + "/a.txt"}));
        for (const char* n : {"a.txt", "b.txt", "c.txt"})
            QCOMPARE(readFile(m_outside + "/外/" + QString::fromUtf8(n)), QByteArray("old"));
    }

    // A new tab never takes over an entry of its name that is not an empty folder.
    void newTabNeverTakesOverAFolder_data() {
        // Only an empty folder may be adopted as the new tab's folder; anything else gives
        // FolderTaken and adds no tab record.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("added");
        QTest::newRow("folder with files") << "files" << false;
        QTest::newRow("link to a folder") << "link" << false;
        QTest::newRow("file") << "file" << false;
        QTest::newRow("empty folder") << "empty" << true;
    }
    void newTabNeverTakesOverAFolder() {
        QFETCH(QString, kind);
        QFETCH(bool, added);
        writeFile(m_outside + "/外/mine.txt", "mine");
        const QString folder = tab("资料");
        if (kind == "files") writeFile(folder + "/mine.txt", "mine");
        // A link to a folder that holds a file counts as taken, even though it leads to a real
        // folder.
        if (kind == "link") QVERIFY(QFile::link(m_outside + "/外", folder));
        if (kind == "file") writeFile(folder, "mine");
        if (kind == "empty") QVERIFY(QDir().mkpath(folder));
        QCOMPARE(tooltabs::addTab(*m_ws, "资料"),
                 added ? tooltabs::AddResult::Added : tooltabs::AddResult::FolderTaken);
        // value() is used directly because the tab table is never damaged here; the list holds
        // only extra tabs, never the default.
        QCOMPARE(tooltabs::loadExtraTabs(*m_ws).value(),
                 added ? QStringList({"资料"}) : QStringList());
        QCOMPARE(readFile(m_outside + "/外/mine.txt"), QByteArray("mine"));
        if (kind == "files") QCOMPARE(readFile(folder + "/mine.txt"), QByteArray("mine"));
    }

    // --- sync ---

    void syncFollowsTheFolder() {
        // Default-tab rows start as a then b; a is then deleted on disk, and three new entries,
        // one without an extension and one a folder, are added without syncing.
        addInOrder({"a.txt", "b.txt"});
        tooltabs::addTab(*m_ws, "其他");
        addInOrder({"o.txt"}, "其他");

        QFile::remove(tab() + "/a.txt");  // deleted in the file manager
        writeFile(tab() + "/c.txt");      // copied in by hand
        writeFile(tab() + "/README");     // no extension: listed like any entry
        QDir().mkpath(tab() + "/文件夹");

        // The vanished a.txt loses its row, b keeps the lead, and new entries are added after it.
        // Their order among themselves depends on the listing, hence the set comparison.
        const QList<ToolRow> rows = items().refresh().value();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).caption, QStringLiteral("b"));
        QCOMPARE(QSet<QString>({rows.at(1).caption, rows.at(2).caption, rows.at(3).caption}),
                 QSet<QString>({"c", "README", "文件夹"}));
        QCOMPARE(captions(items("其他").rows()), QStringList({"o"}));

        // 序号 runs 1..count over the whole table.
        const auto records = tableRecords(m_ws->toolItemsTable());
        // Numbers are rewritten over every tab's records, so removing a row in one tab renumbers
        // the records of the others as well.
        for (qsizetype i = 0; i < records.size(); ++i)
            QCOMPARE(records.at(i).value(0).toInt(), int(i + 1));
    }

    void syncRecordsInMemory() {
        // Records hold number, tab caption, path and an empty fourth field.
        auto rec = [](int n, const QString& t, const QString& p) {
            return Record{n, t, p, QString()};
        };
        QList<Record> records{rec(1, "T", "/f/a"), rec(2, "U", "/g/x"), rec(3, "T", "/f/b"),
                              rec(4, "T", "/f/gone")};
        // Worked trace: "/f/gone" is no longer listed and is dropped, "/f/a" and "/f/b" keep their
        // places around U's "/g/x", and "/f/new" is appended and numbered 4. The listing order
        // itself does not reorder existing rows.
        QVERIFY(ToolItems::syncRecords(records, "T", {"/f/new", "/f/b", "/f/a"}));
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.at(0).value(2).toString(), QStringLiteral("/f/a"));
        QCOMPARE(records.at(1).value(2).toString(), QStringLiteral("/g/x"));
        QCOMPARE(records.at(2).value(2).toString(), QStringLiteral("/f/b"));
        QCOMPARE(records.at(3).value(2).toString(), QStringLiteral("/f/new"));
        QCOMPARE(records.at(3).value(0).toInt(), 4);
        // In agreement already: nothing to write.
        QVERIFY(!ToolItems::syncRecords(records, "T", {"/f/a", "/f/b", "/f/new"}));
    }

    // The table keeps at most 255 GBK bytes of a path; a longer one must still be one stable row.
    void pathLongerThanTheFieldStaysOneRow() {
        // A work folder name of 100 ASCII characters uses 100 of the 255 bytes, so the long file
        // name below puts the whole path over the limit, as the following check confirms.
        m_ws->setAreasFromWorkFolder(m_tmp->root() + u'/' + QString(100, u'w'));
        tooltabs::ensureStorage(*m_ws);
        const QString stem(80, QChar(0x957F));  // 长…, as long as a file name may be here
        const QString longName = stem + QStringLiteral(".txt");
        QVERIFY(gbk::byteLength(tab() + u'/' + longName) > 255);
        addInOrder({"a.txt", longName, "b.txt"});
        const QStringList expected{"a", stem, "b"};
        // Two refreshes give the same captions, so the cut-down stored path still matches its file
        // and is not dropped and re-added as a new row each time.
        QCOMPARE(captions(items().refresh()), expected);
        QCOMPARE(captions(items().refresh()), expected);
        // pathOfRow returns the full path, not the shortened field.
        QCOMPARE(items().pathOfRow(1), tab() + u'/' + longName);

        // Everything below is skipped under Wine, for the reason given in the message.
        SKIP_UNDER_WINE(
            "a Windows name is a Linux one here: the replacing copy's temporary name "
            "beside this one has more than the 255 bytes Linux allows");
        writeFile(m_outside + u'/' + longName, "new");
        TestPrompter prompter;
        prompter.answers << Prompter::Answer::Yes;
        // Replacing asks exactly once, and the replaced row moves to the end like any other
        // replacement.
        tooldrop::drop(items(), {m_outside + u'/' + longName}, false, prompter);
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(captions(items().refresh()), QStringList({"a", "b", stem}));

        // After the move the long entry is row 2; removing it must reach the file through its full
        // path.
        QCOMPARE(items().removeRows({2}), 1);
        QVERIFY(!QFileInfo::exists(tab() + u'/' + longName));
        QCOMPARE(captions(items().refresh()), QStringList({"a", "b"}));
    }

    // --- order ---

    void reorder_data() {
        // Each row gives the operation, the row index, the expected MoveResult as an int, and the
        // captions afterwards.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expected");
        const QStringList abcd{"A", "B", "C", "D"};
        using R = ToolItems::MoveResult;
        // moveForward swaps a row with the one before it; moveToFront puts it at index 0. Row 0
        // gives AlreadyFirst, and -1 or 4, past the four rows, give NoRow with the order
        // unchanged.
        QTest::newRow("forward C")
            << "forward" << 2 << int(R::Moved) << QStringList{"A", "C", "B", "D"};
        QTest::newRow("forward B")
            << "forward" << 1 << int(R::Moved) << QStringList{"B", "A", "C", "D"};
        QTest::newRow("forward D")
            << "forward" << 3 << int(R::Moved) << QStringList{"A", "B", "D", "C"};
        QTest::newRow("forward first") << "forward" << 0 << int(R::AlreadyFirst) << abcd;
        QTest::newRow("forward none") << "forward" << -1 << int(R::NoRow) << abcd;
        QTest::newRow("front D") << "front" << 3 << int(R::Moved)
                                 << QStringList{"D", "A", "B", "C"};
        QTest::newRow("front B") << "front" << 1 << int(R::Moved)
                                 << QStringList{"B", "A", "C", "D"};
        QTest::newRow("front first") << "front" << 0 << int(R::AlreadyFirst) << abcd;
        QTest::newRow("front past end") << "front" << 4 << int(R::NoRow) << abcd;
    }
    void reorder() {
        QFETCH(QString, op);
        QFETCH(int, row);
        QFETCH(int, result);
        QFETCH(QStringList, expected);
        tooltabs::addTab(*m_ws, "其他");
        addInOrder({"A.txt", "B.txt"});
        // The table holds A, B, x, C, D. "forward C" must still swap C with B, skipping the other
        // tab's record between them and leaving x in place.
        addInOrder({"x.txt"}, "其他");  // another tab's record between them
        addInOrder({"C.txt", "D.txt"});

        const ToolItems it = items();
        const auto r = op == u"forward" ? it.moveForward(row) : it.moveToFront(row);
        QCOMPARE(int(r), result);
        QCOMPARE(captions(it.refresh()), expected);
        QCOMPARE(captions(items("其他").rows()), QStringList({"x"}));
    }

    // --- delete ---

    void deleteRowsOneAndThreeOfFive() {
        addInOrder({"A.txt", "B.txt", "C.txt", "D.txt", "E.txt"});
        // Indexes refer to the rows as they were before removal: B and D go. Taking index 3 after
        // index 1 was removed would have hit E instead.
        QCOMPARE(items().removeRows({1, 3}), 2);
        QCOMPARE(captions(items().refresh()), QStringList({"A", "C", "E"}));
        QVERIFY(!QFileInfo::exists(tab() + "/B.txt"));
        QVERIFY(!QFileInfo::exists(tab() + "/D.txt"));
        QVERIFY(QFileInfo::exists(tab() + "/C.txt"));
    }

    void deleteRemovesFoldersAndExtensionlessFiles() {
        // The folder row comes first and README second; the folder goes with its nested hidden
        // file.
        writeFile(tab() + "/资料/sub/.hidden");
        items().sync();
        addInOrder({"README"});
        QCOMPARE(items().removeRows({0, 1}), 2);
        QVERIFY(!QFileInfo::exists(tab() + "/资料"));
        QVERIFY(!QFileInfo::exists(tab() + "/README"));
        QVERIFY(captions(items().refresh()).isEmpty());
    }

    void deleteNeverTouchesAnythingOutsideTheTabFolder() {
        const QString outsideFile = m_outside + "/keep.txt";
        writeFile(outsideFile);
        const QString linkedFolder = m_outside + "/linked";
        writeFile(linkedFolder + "/inner.txt");
        // The link has no extension, so only what it is on disk, not its name, can mark it as a
        // link.
        QVERIFY(QFile::link(linkedFolder, tab() + "/linked"));  // a link without extension
        items().sync();
        {
            auto t = Table::open(m_ws->toolItemsTable());
            // Two rows are forced into the table, numbered after the link's row 1: one with an
            // outside path and one climbing out through "..".
            t->append(Record{2, QStringLiteral("常用"), outsideFile});
            t->append(Record{3, QStringLiteral("常用"), tab() + "/../../../桌面/keep.txt"});
        }
        // All three rows count as removed, yet only the link in the tab folder goes; the outside
        // file and the linked folder's contents remain.
        QCOMPARE(items().removeRows({0, 1, 2}), 3);
        QVERIFY(QFileInfo::exists(outsideFile));
        QVERIFY(QFileInfo::exists(linkedFolder + "/inner.txt"));
        QVERIFY(!QFileInfo(tab() + "/linked").isSymLink());
    }

    // --- rename ---

    void renameKeepsTheExtension() {
        addInOrder({"a.txt", "b.txt"});
        // Only the stem is replaced; the old extension is put back, giving 新名字.txt.
        QVERIFY(items().rename(0, QStringLiteral("新名字")));
        QVERIFY(QFileInfo::exists(tab() + "/新名字.txt"));
        QVERIFY(!QFileInfo::exists(tab() + "/a.txt"));
        // The renamed file is new to the folder, so it comes last.
        QCOMPARE(captions(items().refresh()), QStringList({"b", "新名字"}));
    }

    void renameRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("star") << "a*";
        QTest::newRow("question") << "a?";
        QTest::newRow("separator") << "../x";
        // "b" collides with b.txt once the extension is put back.
        QTest::newRow("taken") << "b";
    }
    void renameRefusals() {
        QFETCH(QString, name);
        addInOrder({"a.txt", "b.txt"});
        // A refused rename leaves both files' contents and the row order as they were.
        QVERIFY(!items().rename(0, name));
        QCOMPARE(readFile(tab() + "/a.txt"), QByteArray("a.txt"));
        QCOMPARE(readFile(tab() + "/b.txt"), QByteArray("b.txt"));
        QCOMPARE(captions(items().refresh()), QStringList({"a", "b"}));
    }

    // --- info ---

    void megabytes_data() {
        // Worked numbers: 51*1024+300 = 52524 bytes ≈ 0.0501 MB, which rounds to "0.1". One byte
        // rounds to "0". Whole values drop the decimal, so 10 MB plus a byte shows as "10".
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << "0";
        QTest::newRow("one byte") << qint64(1) << "0";
        QTest::newRow("51 KB up to 0.1") << qint64(51 * 1024 + 300) << "0.1";
        QTest::newRow("one MB") << qint64(1024 * 1024) << "1";
        QTest::newRow("one and a half") << qint64(1536 * 1024) << "1.5";
        QTest::newRow("a byte over ten") << qint64(10 * 1024 * 1024 + 1) << "10";
    }
    void megabytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ToolItems::megabytes(bytes), text);
    }

    void infoOfFileFolderAndShortcut() {
        writeFile(tab() + "/a.txt", QByteArray(1536 * 1024, 'x'));
        const ToolItemInfo file = ToolItems::info(tab() + "/a.txt");
        // The folder line uses native separators and ends with a separator.
        QCOMPARE(file.folder,
                 QStringLiteral("文件目录：") + QDir::toNativeSeparators(tab() + u'/'));
        QCOMPARE(file.size, QStringLiteral("文件大小：1.5MB"));
        QVERIFY(QRegularExpression(
                    QStringLiteral("^创建时间：\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(file.created)
                    .hasMatch());

        QDir().mkpath(tab() + "/资料");
        // An empty folder reports 0MB.
        QCOMPARE(ToolItems::info(tab() + "/资料").size, QStringLiteral("文件大小：0MB"));

        const QString target = m_outside + "/工具/run.txt";
        writeFile(target);
        QVERIFY(fs::createShortcut(tab() + "/run.lnk", target));
        // For a shortcut, the folder shown is that of its target, not the tab folder the .lnk sits
        // in; containingFolder gives the same folder with forward slashes.
        QCOMPARE(ToolItems::info(tab() + "/run.lnk").folder,
                 QStringLiteral("文件目录：") + QDir::toNativeSeparators(m_outside + "/工具/"));
        QCOMPARE(ToolItems::containingFolder(tab() + "/run.lnk"), m_outside + "/工具/");
    }

    // --- drop ---

    void dropCopiesAndListsAtTheEnd() {
        addInOrder({"x.txt"});
        writeFile(m_outside + "/report.docx", "v1");
        TestPrompter prompter;
        // No prompt is shown because the name is new. The source stays in place, and the new row
        // comes after x.
        const auto outcome = tooldrop::drop(items(), {m_outside + "/report.docx"}, false, prompter);
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(outcome.done, QStringList({tab() + "/report.docx"}));
        QCOMPARE(readFile(tab() + "/report.docx"), QByteArray("v1"));
        QCOMPARE(readFile(m_outside + "/report.docx"), QByteArray("v1"));  // copied, not moved
        QCOMPARE(captions(items().refresh()), QStringList({"x", "report"}));
    }

    void dropOfAListedNameAsks_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes replaces and moves to the end") << true;
        QTest::newRow("no keeps everything") << false;
    }
    void dropOfAListedNameAsks() {
        QFETCH(bool, yes);
        addInOrder({"report.docx", "y.txt"});
        writeFile(m_outside + "/report.docx", "v2");
        TestPrompter prompter;
        prompter.answers << (yes ? Prompter::Answer::Yes : Prompter::Answer::No);
        // Only the first message has a fixed answer; after No, a second, informational message
        // follows.
        tooldrop::drop(items(), {m_outside + "/report.docx"}, false, prompter);

        QVERIFY(prompter.messages.size() >= 1);
        QCOMPARE(prompter.messages.at(0).text,
                 QStringLiteral(
                     "《  report.docx  》此文件已经存在：是 = 替换!，否 = 什么都不做......!"));
        QCOMPARE(prompter.messages.at(0).title, QStringLiteral("提示"));
        QCOMPARE(prompter.messages.at(0).buttons, Prompter::Buttons::YesNo);
        if (yes) {
            QCOMPARE(prompter.messages.size(), 1);
            QCOMPARE(readFile(tab() + "/report.docx"), QByteArray("v2"));
            QCOMPARE(captions(items().refresh()), QStringList({"y", "report"}));
        } else {
            QCOMPARE(prompter.messages.size(), 2);
            QCOMPARE(prompter.lastText(),
                     QStringLiteral("请先重命名《  report.docx  》此文件后，再次拖入"));
            QCOMPARE(prompter.lastTitle(), QStringLiteral("信息："));
            QCOMPARE(readFile(tab() + "/report.docx"), QByteArray("report.docx"));
            QCOMPARE(captions(items().refresh()), QStringList({"report", "y"}));
        }
        // Hidden entries are listed too, so no temporary or leftover file from the replace may
        // remain in the tab folder.
        QCOMPARE(QDir(tab()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"report.docx", "y.txt"}));
    }

    void dropWithCtrlMakesAShortcut() {
        const QString folder = m_outside + "/资料";
        writeFile(folder + "/a.txt");
        writeFile(m_outside + "/工具.exe");
        TestPrompter prompter;
        // With the last flag true, both a folder and a file become shortcuts named by the base
        // name plus .lnk, so 工具.exe gives 工具.lnk, and nothing is copied.
        tooldrop::drop(items(), {folder, m_outside + "/工具.exe"}, true, prompter);
        QCOMPARE(fs::shortcutTarget(tab() + "/资料.lnk"), folder);
        QCOMPARE(fs::shortcutTarget(tab() + "/工具.lnk"), m_outside + "/工具.exe");
        QVERIFY(!QFileInfo::exists(tab() + "/资料"));
        QCOMPARE(
            [&] {
                const QStringList c = captions(items().refresh());
                return QSet<QString>(c.cbegin(), c.cend());
            }(),
            QSet<QString>({"资料", "工具"}));
        QVERIFY(QFileInfo::exists(folder + "/a.txt"));
    }

    void droppedFolderComesWithEverythingInIt() {
        const QString folder = m_outside + "/资料";
        writeFile(folder + "/a.txt", "a");
        writeFile(folder + "/.hidden", "h");
        writeFile(folder + "/sub/deeper/b.txt", "b");
        TestPrompter prompter;
        // A trailing slash on the source still names the folder by its last part, and hidden and
        // nested files are copied with it.
        tooldrop::drop(items(), {folder + u'/'}, false, prompter);
        QCOMPARE(readFile(tab() + "/资料/a.txt"), QByteArray("a"));
        QCOMPARE(readFile(tab() + "/资料/.hidden"), QByteArray("h"));
        QCOMPARE(readFile(tab() + "/资料/sub/deeper/b.txt"), QByteArray("b"));
        QCOMPARE(captions(items().refresh()), QStringList({"资料"}));
    }

    // What an entry is on the disk decides how it is copied, not its name. Lock files and our own
    // temporary names in the tab folder never become items.
    void droppedEntriesAreCopiedAsWhatTheyAre() {
        writeFile(m_outside + "/README", "r");
        writeFile(m_outside + "/资料.2024/a.txt", "a");
        TestPrompter prompter;
        // README has no extension but is a file; 资料.2024 has a dot but is a folder. Each is copied
        // according to its kind on disk.
        const auto outcome = tooldrop::drop(
            items(), {m_outside + "/README", m_outside + "/资料.2024"}, false, prompter);
        QVERIFY(outcome.failed.isEmpty());
        QCOMPARE(readFile(tab() + "/README"), QByteArray("r"));
        QCOMPARE(readFile(tab() + "/资料.2024/a.txt"), QByteArray("a"));
        // These lock and temporary names are written straight into the tab folder; a refresh must
        // never list them.
        for (const char* hidden : {".~lock.report.docx#", "~$report.docx", ".~report.docx.part"})
            writeFile(tab() + u'/' + QString::fromUtf8(hidden));
        QStringList shown = captions(items().refresh());
        shown.sort();
        // The folder's caption also loses the part after its last dot, showing as 资料.
        QCOMPARE(shown, QStringList({"README", "资料"}));
    }

    void dropOfAnEntryOntoItself() {
        addInOrder({"a.txt", "b.txt"});
        TestPrompter prompter;
        // Dropping an entry onto its own place does nothing: no question, neither done nor failed,
        // and the content and order are kept.
        const auto outcome = tooldrop::drop(items(), {tab() + "/a.txt"}, false, prompter);
        QVERIFY(prompter.messages.isEmpty());
        QVERIFY(outcome.done.isEmpty() && outcome.failed.isEmpty());
        QCOMPARE(readFile(tab() + "/a.txt"), QByteArray("a.txt"));
        QCOMPARE(captions(items().refresh()), QStringList({"a", "b"}));
    }

    void dropOfAFolderHoldingTheTabIsRefused() {
        addInOrder({"a.txt"});
        TestPrompter prompter;
        // The tools area contains the tab folder, so copying it would copy into itself; the drop
        // is refused with one message.
        const auto outcome = tooldrop::drop(items(), {m_ws->toolsArea()}, false, prompter);
        QVERIFY(outcome.done.isEmpty());
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(captions(items().refresh()), QStringList({"a"}));
    }

    void failedReplacementKeepsTheOldEntry_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void failedReplacementKeepsTheOldEntry() {
        QFETCH(bool, folder);
        const QString name = folder ? QStringLiteral("资料") : QStringLiteral("report.docx");
        const QString old = tab() + u'/' + name;
        const QString oldContent = folder ? old + "/old.txt" : old;
        writeFile(oldContent, "old");
        addInOrder({"z.txt"});
        const QString source = m_outside + u'/' + name;
        writeFile(folder ? source + "/new.txt" : source, "new");

        // A copy that breaks off half way, as on a full disk.
        auto brokenCopy = [](tooldrop::Job::Kind kind, const QString&, const QString& dest) {
            if (kind == tooldrop::Job::Kind::Folder) {
                QDir().mkpath(dest);
                QFile f(dest + "/new.txt");
                f.open(QIODevice::WriteOnly);
                f.write("ne");
            } else {
                QFile f(dest);
                f.open(QIODevice::WriteOnly);
                f.write("ne");
            }
            return false;
        };
        TestPrompter prompter;
        prompter.answers << Prompter::Answer::Yes;
        const auto outcome = tooldrop::drop(items(), {source}, false, prompter, brokenCopy);
        // The failure is reported for the source, the old content survives, and the exact listing
        // shows that the half copy left nothing behind.
        QCOMPARE(outcome.failed, QStringList({source}));
        QCOMPARE(readFile(oldContent), QByteArray("old"));
        QStringList expected{name, "z.txt"};
        expected.sort();
        QCOMPARE(QDir(tab()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 expected);
        if (folder) QVERIFY(!QFileInfo::exists(old + "/new.txt"));
        // Nothing was replaced, so nothing moved.
        QCOMPARE(captions(items().refresh()), QStringList({folder ? "资料" : "report", "z"}));
    }

    // Replacing on a full disk: the drop reports the failure and the old file keeps its content.
    void replaceOnAFullDiskKeepsTheOldFile() {
        // The small disk is mounted over the tab folder; without it the test is skipped with the
        // helper's reason.
        SmallDisk disk(tab());
        if (!disk.mounted()) QSKIP(disk.why().constData());
        writeFile(tab() + "/report.docx", "old");
        items().sync();
        writeFile(m_outside + "/report.docx", QByteArray(8000, 'n'));
        // Filling the disk after the sync means the 8000-byte replacement cannot be written, while
        // the old file is already in place.
        disk.fill();
        TestPrompter prompter;
        prompter.answers << Prompter::Answer::Yes;
        const auto outcome = tooldrop::drop(items(), {m_outside + "/report.docx"}, false, prompter);
        QCOMPARE(outcome.failed, QStringList({m_outside + "/report.docx"}));
        QVERIFY(outcome.done.isEmpty());
        QCOMPARE(readFile(tab() + "/report.docx"), QByteArray("old"));
    }

    void sameNameTwiceInOneDropAsks() {
        writeFile(m_outside + "/one/a.txt", "1");
        writeFile(m_outside + "/two/a.txt", "2");
        TestPrompter prompter;
        prompter.answers << Prompter::Answer::No;
        // The first a.txt is new and is copied without a question. The second clashes with it, so
        // it is asked about; the answer No then brings the rename message, giving two messages,
        // and "1" stays.
        tooldrop::drop(items(), {m_outside + "/one/a.txt", m_outside + "/two/a.txt"}, false,
                       prompter);
        QCOMPARE(readFile(tab() + "/a.txt"), QByteArray("1"));
        QCOMPARE(prompter.messages.size(), 2);
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application, and the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(ToolRulesTest)
#include "tst_tool_rules.moc"
