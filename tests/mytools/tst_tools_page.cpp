// The page "我的工具" on the offscreen platform: start-up, tabs, the list, drops through the drop
// target, the menus' operations and what they tell the status bar.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "base/FsHelpers.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "mytools/ToolListModel.h"
#include "mytools/ToolTabs.h"
#include "mytools/ToolsPage.h"
#include "support/DamagedTable.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestFiles.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "support/Wine.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

// Each test gets a fresh workspace, context, state and page from init(), while the fake prompter,
// clock and shell are kept members whose records init() clears. Tests drive the page through its
// public calls or real Qt events, then check the list, the tabs, the files on disk and what the
// fakes recorded.
class ToolsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkspace> m_tmp;
    // Built over the temporary folders; its toolsArea() holds one folder per tab, and tab() builds
    // every expected path from it.
    std::unique_ptr<Workspace> m_ws;
    // Answers and inputs queued here are what the page's questions get, in the order queued;
    // messages keeps every message the page showed, so tests can count them and read the last one.
    TestPrompter m_prompter;
    TestClock m_clock;
    // Records the paths the page asked to open or explore; hasProgram decides whether opening
    // finds a program, which openingWithoutAProgramSaysSo turns off.
    TestShell m_shell;
    WorkbookQueue m_workbooks;
    // Built from the workspace and the fakes; cleanup() resets the page first, then this context,
    // then the workspace and the temporary folders, the reverse of the order init() builds them
    // in.
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<MainState> m_state;
    std::unique_ptr<ToolsPage> m_page;
    // Serves as XDG_DATA_HOME, so files the page sends to the trash land under this folder and not
    // in the user's own trash.
    QTemporaryDir m_home;

    // These helpers find widgets by object name, and findChild returns null when no child has that
    // name, so renaming a widget in the page breaks every test that uses them.
    QTabBar* tabs() const { return m_page->findChild<QTabBar*>(QStringLiteral("我的工具_选择夹")); }
    QListView* list() const {
        return m_page->findChild<QListView*>(QStringLiteral("我的工具_超级列表框"));
    }
    // With toolsArea() "/w/tools", tab() gives "/w/tools/常用" and tab("报表") gives "/w/tools/报表";
    // the default caption is the tab deleteTab refuses to delete.
    QString tab(const QString& caption = QStringLiteral("常用")) const {
        return m_ws->toolsArea() + u'/' + caption;
    }
    // Reads the display text of column 0 row by row, so it gives the list's order; items show
    // without their extension, as "a.txt" shows as "a".
    QStringList shown() const {
        QStringList out;
        const auto* model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data().toString();
        return out;
    }
    // Makes the row current and replaces any earlier selection with it, as a plain click would;
    // tests that need more than one row add to the selection afterwards.
    void select(int row) {
        list()->selectionModel()->setCurrentIndex(list()->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    }
    // Each file is written and the list refreshed before the next file is written, so the items
    // arrive one refresh at a time in the order given.
    void addInOrder(const QStringList& names) {
        for (const QString& n : names) {
            writeFile(tab() + u'/' + n, n.toUtf8());
            m_page->refreshList();
        }
    }
    // The spy is made before dropPaths because the drop may finish before the call returns;
    // count() covers that case and wait() covers a drop still running on another thread. After the
    // signal the page must no longer report itself busy.
    void dropAndWait(const QStringList& paths, bool ctrl) {
        QSignalSpy done(m_page.get(), &ToolsPage::dropFinished);
        m_page->dropPaths(paths, ctrl);
        QVERIFY(done.count() > 0 || done.wait(5000));
        QVERIFY(!m_page->isBusy());
    }
    // Runs `step` on the modal dialog as soon as it is open.
    void onModal(std::function<void(QWidget*)> step) {
        QTimer::singleShot(0, this, [step] {
            QWidget* w = QApplication::activeModalWidget();
            QVERIFY(w);
            step(w);
        });
    }

private slots:
    // Deleted files go to a trash of the test's own.
    void initTestCase() {
        // Must hold before the environment variable is set, or deletions would go to a trash
        // outside the test's folder.
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    }
    void init() {
        // A new temporary workspace per test, so files and tables from one test never reach the
        // next.
        m_tmp = std::make_unique<TempWorkspace>();
        m_ws = std::make_unique<Workspace>(m_tmp->programDir());
        m_ws->setAreasFromWorkFolder(m_tmp->workDir());
        m_ctx = std::make_unique<AppContext>(
            AppContext{*m_ws, m_prompter, m_clock, m_shell, m_workbooks});
        m_page.reset();
        m_state = std::make_unique<MainState>();
        // The fakes live as long as the test object, so their queues and records from the previous
        // test are cleared, and hasProgram goes back to true.
        m_prompter.reset();
        m_prompter.answers.clear();
        m_prompter.inputs.clear();
        m_shell.opened.clear();
        m_shell.explored.clear();
        m_shell.hasProgram = true;
        // Built only after the context and the new state exist, since the page is given both.
        m_page = std::make_unique<ToolsPage>(*m_ctx, *m_state);
        // The replacement trash moves the file into Trash/files under m_home. Its result is the
        // rename's, so false makes the page act as if there were no trash.
        if (underWine()) {
            // Wine: IFileOperation, through which Qt moves files to the recycle bin, is a stub.
            // The test's own trash folder stands in for it.
            m_page->setTrash([this](const QString& path) {
                const QString files = m_home.path() + QStringLiteral("/Trash/files");
                QDir().mkpath(files);
                const QString name = QFileInfo(path).fileName();
                QString to = files + u'/' + name;
                // If "a.txt" is already there, the file becomes "2-a.txt", then "3-a.txt", and so
                // on, until a free name is found.
                for (int n = 2; QFileInfo::exists(to); ++n)
                    to = files + u'/' + QString::number(n) + u'-' + name;
                return QDir().rename(path, to);
            });
        }
        // Gives the page a fixed size for the tests that show it and send events to its list.
        m_page->resize(700, 500);
    }
    void cleanup() {
        // Reset in the reverse order of init(): the page first, then what it was built from.
        m_page.reset();
        m_ctx.reset();
        m_ws.reset();
        m_tmp.reset();
    }

    // ensureStorage makes the default tab and addTab adds two more, so the bar shows three tabs
    // with the default first and the added ones after it in the order they were added; only the
    // default tab's file is listed at start-up.
    void startUpBuildsTheTabsAndTheFirstList() {
        tooltabs::ensureStorage(*m_ws);
        tooltabs::addTab(*m_ws, QStringLiteral("报表"));
        tooltabs::addTab(*m_ws, QStringLiteral("课件"));
        writeFile(tab() + "/a.txt");
        writeFile(tab(QStringLiteral("课件")) + "/b.txt");

        m_page->startUp();
        QCOMPARE(tabs()->count(), 3);
        QCOMPARE(tabs()->tabText(0), QStringLiteral("常用"));
        QCOMPARE(tabs()->tabText(2), QStringLiteral("课件"));
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(shown(), QStringList({"a"}));
        QCOMPARE(m_state->currentToolTab, QStringLiteral("常用"));
        QCOMPARE(m_state->currentFolder, tab());
        // The state also names the table the list is read from, which is the workspace's
        // tool-items table.
        QCOMPARE(m_state->currentListTable, m_ws->toolItemsTable());
        QVERIFY(m_page->findChild<QObject*>(QStringLiteral("我的工具_拖放对象")));
        QCOMPARE(list()->iconSize(), QSize(32, 32));

        // Switching tabs swaps the list and points the state's folder at the new tab's folder.
        tabs()->setCurrentIndex(2);
        QCOMPARE(shown(), QStringList({"b"}));
        QCOMPARE(m_state->currentFolder, tab(QStringLiteral("课件")));

        // Leaving and coming back to the page shows the first tab with what is in its folder now.
        writeFile(tab() + "/c.txt");
        QFile::remove(tab() + "/a.txt");
        // pageShown() goes back to tab 0 and reads its folder again, so the removed a.txt is gone
        // and the new c.txt appears.
        m_page->pageShown();
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(shown(), QStringList({"c"}));

        tabs()->setCurrentIndex(1);
        // Called while tab 1 is current, it must set the state back to the default tab.
        m_page->resetToFirstTab();
        QCOMPARE(m_state->currentToolTab, QStringLiteral("常用"));
    }

    // A tool table with a damaged record: the page says so once and the table stays as it was.
    void unreadableTableIsReported() {
        tooltabs::ensureStorage(*m_ws);
        writeFile(tab() + "/a.txt");
        ToolItems(m_ws->toolItemsTable(), QStringLiteral("常用"), tab()).sync();
        QVERIFY(damageRecordHolding(m_ws->toolItemsTable(), tab() + "/a.txt"));
        QFile f(m_ws->toolItemsTable());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        m_page->startUp();
        // A second read of the same damaged table must not bring a second message: the count stays
        // at 1.
        m_page->refreshList();
        QCOMPARE(m_prompter.messages.size(), 1);
        QCOMPARE(m_prompter.lastText(), Table::unreadableMessage(m_ws->toolItemsTable()));
        // The damaged table gives an empty list rather than the folder's contents.
        QVERIFY(shown().isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void firstStartCreatesTheStorage() {
        // No ensureStorage here: startUp() alone creates both tables and the default tab's folder,
        // and shows just that one tab.
        m_page->startUp();
        QVERIFY(QFileInfo(m_ws->toolTabsTable()).isFile());
        QVERIFY(QFileInfo(m_ws->toolItemsTable()).isFile());
        QVERIFY(QFileInfo(tab()).isDir());
        QCOMPARE(tabs()->count(), 1);
    }

    void addTabThroughItsWindow() {
        m_page->startUp();
        // The dialog is checked and driven from inside its own loop; addTab() returns only once it
        // is closed.
        onModal([this](QWidget* w) {
            QCOMPARE(w->objectName(), QStringLiteral("添加选项卡"));
            QCOMPARE(w->size(), QSize(292, 122));
            auto* label = w->findChild<QLabel*>(QStringLiteral("添加子夹名称_标签"));
            QCOMPARE(label->text(), QStringLiteral("请输入新建选项卡的名称：（最大长度14个字符）"));
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
            auto* add = w->findChild<QPushButton*>(QStringLiteral("添加子夹_按钮"));
            QCOMPARE(edit->maxLength(), 14);
            // A name of spaces only is refused with a message and the dialog stays open.
            edit->setText(QStringLiteral("   "));
            add->click();
            QCOMPARE(m_prompter.lastText(), QStringLiteral("无效的名称！"));
            QCOMPARE(m_prompter.lastTitle(), QStringLiteral("提示"));
            QVERIFY(w->isVisible());
            // The default tab's name counts as taken.
            edit->setText(QStringLiteral("常用"));
            add->click();
            QCOMPARE(m_prompter.lastText(), QStringLiteral("已经存在此选项卡！"));
            QVERIFY(w->isVisible());
            // Surrounding spaces are trimmed, so the new tab reads "报表" and its folder uses that
            // name.
            edit->setText(QStringLiteral(" 报表 "));
            add->click();
        });
        m_page->addTab();
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->tabText(1), QStringLiteral("报表"));
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(m_state->currentFolder, tab(QStringLiteral("报表")));
        QVERIFY(QFileInfo(tab(QStringLiteral("报表"))).isDir());

        // Cancel makes neither a tab nor a folder, even with a name typed in.
        onModal([](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QStringLiteral("课件"));
            w->findChild<QPushButton*>(QStringLiteral("取消添加子夹_按钮"))->click();
        });
        m_page->addTab();
        QCOMPARE(tabs()->count(), 2);
        QVERIFY(!QFileInfo::exists(tab(QStringLiteral("课件"))));
    }

    void deleteTab() {
        tooltabs::ensureStorage(*m_ws);
        // After the default tab these land at indices 1, 2 and 3.
        for (const char* t : {"一", "二", "三"}) tooltabs::addTab(*m_ws, QString::fromUtf8(t));
        writeFile(tab(QStringLiteral("一")) + "/one.txt");
        writeFile(tab(QStringLiteral("二")) + "/two.txt");
        m_page->startUp();

        // Index 0 is the default tab; deleting it is refused with a message and nothing changes.
        m_page->deleteTab();  // "常用"
        QCOMPARE(m_prompter.lastText(), QStringLiteral("默认标签不以删除和更名！"));
        QCOMPARE(m_prompter.lastTitle(), QStringLiteral("提示！"));
        QCOMPARE(tabs()->count(), 4);

        tabs()->setCurrentIndex(2);
        // Answers are queued before the call that asks; Cancel keeps the tab and its files.
        m_prompter.answers << Prompter::Answer::Cancel;
        m_page->deleteTab();
        QCOMPARE(m_prompter.lastText(),
                 QStringLiteral("您确认要删除：《二》选项卡？这样会把此卡下的所有文件都删除！"));
        // The question offers OK and Cancel with Cancel as default, so a stray Enter keeps the
        // files.
        QCOMPARE(m_prompter.messages.last().buttons, Prompter::Buttons::OkCancel);
        QCOMPARE(m_prompter.messages.last().defaultAnswer, Prompter::Answer::Cancel);
        QCOMPARE(tabs()->count(), 4);
        QVERIFY(QFileInfo::exists(tab(QStringLiteral("二")) + "/two.txt"));

        m_prompter.answers << Prompter::Answer::Ok;
        // The spy is made before deleteTab because the files may be gone before the call returns.
        QSignalSpy removed(m_page.get(), &ToolsPage::removeFinished);
        m_page->deleteTab();
        QCOMPARE(tabs()->count(), 3);
        // Deleting index 2 leaves the previous tab, "一" at index 1, current.
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(m_state->currentToolTab, QStringLiteral("一"));
        QVERIFY(!QFileInfo::exists(tab(QStringLiteral("二"))));  // the name is free at once
        // The folder's name is free right away, but the removal is reported by removeFinished,
        // which may come later.
        QVERIFY(removed.count() > 0 || removed.wait(5000));
        QCOMPARE(shown(), QStringList({"one"}));
        // Hidden entries are listed too, so nothing left behind by the removal can escape the
        // check.
        QCOMPARE(QDir(m_ws->toolsArea())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"一", "三", "常用"}));
        // The sentinel stands for an unreadable table, so a read failure shows as a mismatch
        // instead of an empty list.
        QCOMPARE(tooltabs::loadExtraTabs(*m_ws).value_or(QStringList{"<unreadable>"}),
                 QStringList({"一", "三"}));
    }

    void dropsThroughTheDropTarget_data() {
        // A plain drop copies the dropped folder into the tab; with Ctrl held the tab gets a
        // shortcut to it instead.
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("copy") << false;
        QTest::newRow("shortcut with Ctrl") << true;
    }
    void dropsThroughTheDropTarget() {
        QFETCH(bool, ctrl);
        m_page->startUp();
        m_page->show();
        // The source lies outside the tools area, as something dragged from the desktop would.
        const QString folder = m_tmp->root() + QStringLiteral("/桌面/资料");
        writeFile(folder + "/a.txt");

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(folder)});
        QWidget* viewport = list()->viewport();
        const QPointF at(20, 20);
        const auto mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        // The drag enter must be accepted, or the view would not be sent the drop that follows.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                              mods);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        // Move is offered too, but the page must not take it, so the source stays in place.
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        mods);
        QSignalSpy done(m_page.get(), &ToolsPage::dropFinished);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(drop.dropAction() != Qt::MoveAction);
        // Only wait() is used: this test expects dropFinished to come after sendEvent has
        // returned.
        QVERIFY(done.wait(5000));

        QCOMPARE(shown(), QStringList({"资料"}));
        // With Ctrl, "资料.lnk" points at the source and no copy is made; without it, the folder and
        // its file are copied. Both show as "资料".
        if (ctrl) {
            QCOMPARE(fs::shortcutTarget(tab() + "/资料.lnk"), folder);
            QVERIFY(!QFileInfo::exists(tab() + "/资料"));
        } else {
            QVERIFY(QFileInfo::exists(tab() + "/资料/a.txt"));
        }
        // In both cases the source keeps its file.
        QVERIFY(QFileInfo::exists(folder + "/a.txt"));
    }

    void shortcutShowsItsOwnIcon() {
#ifdef Q_OS_WIN
        QSKIP(
            "the Windows shell draws a shortcut's icon, and the tests' offscreen platform has "
            "no shell icons");
#endif
        // A plain folder and a shortcut to a folder must get different icons; row 0 is the plain
        // folder "文件夹" and row 1 the shortcut "资料".
        m_page->startUp();
        const QString folder = m_tmp->root() + QStringLiteral("/桌面/资料");
        QDir().mkpath(folder);
        QDir().mkpath(tab() + "/文件夹");
        m_page->refreshList();
        dropAndWait({folder}, true);
        QCOMPARE(shown(), QStringList({"文件夹", "资料"}));
        const auto* model = list()->model();
        const QImage plain =
            model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(32).toImage();
        const QImage link =
            model->index(1, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(32).toImage();
        QVERIFY(!plain.isNull() && !link.isNull());
        // Rendered at 32 pixels, the list's icon size, the two images must both exist and differ.
        QVERIFY(plain != link);
    }

    // The copy runs on a worker thread: the window keeps answering, the page takes no second drop
    // or other command until the list shows the result.
    void copyingLeavesTheWindowResponsive() {
        m_page->startUp();
        const QString folder = m_tmp->root() + QStringLiteral("/桌面/大文件夹");
        // 300 files spread over sub0 to sub6 (i % 7), named f0.txt to f299.txt, so the copy takes
        // long enough to catch the page while busy.
        for (int i = 0; i < 300; ++i)
            writeFile(folder + QStringLiteral("/sub%1/f%2.txt").arg(i % 7).arg(i));
        QSignalSpy done(m_page.get(), &ToolsPage::dropFinished);
        m_page->dropPaths({folder}, false);
        // Still busy after dropPaths returns: the list and the tabs are disabled until
        // dropFinished.
        QVERIFY(m_page->isBusy());
        QVERIFY(!list()->isEnabled());
        QVERIFY(!tabs()->isEnabled());
        QVERIFY(done.wait(10000));
        QVERIFY(!m_page->isBusy());
        QVERIFY(list()->isEnabled());
        QCOMPARE(shown(), QStringList({"大文件夹"}));
        // The count of 300 shows that every file reached the tab's copy.
        QCOMPARE(
            fs::listFiles(tab() + QStringLiteral("/大文件夹"), QStringLiteral("*.*"), false, true)
                .size(),
            300);
    }

    // Deleting a big folder, as an item or with its tab, runs on a worker thread: the window keeps
    // answering and the page takes no other command until the list shows the result.
    void deletingLeavesTheWindowResponsive() {
        tooltabs::ensureStorage(*m_ws);
        tooltabs::addTab(*m_ws, QStringLiteral("大"));
        // The default tab gets 300 files under one folder "资料", and the tab "大" gets 300 files of
        // its own.
        for (int i = 0; i < 300; ++i) {
            writeFile(tab() + QStringLiteral("/资料/sub%1/f%2.txt").arg(i % 7).arg(i));
            writeFile(tab(QStringLiteral("大")) + QStringLiteral("/f%1.txt").arg(i));
        }
        m_page->startUp();
        QCOMPARE(shown(), QStringList({"资料"}));

        // Without a trash, the files go for good after the question, in the background.
        m_page->setTrash([](const QString&) { return false; });
        QSignalSpy removed(m_page.get(), &ToolsPage::removeFinished);
        select(0);
        // With a trash that always fails, the page asks first, and Yes lets the files go for good.
        m_prompter.answers << Prompter::Answer::Yes;
        m_page->deleteSelected();
        QVERIFY(m_page->isBusy());
        QVERIFY(!list()->isEnabled() && !tabs()->isEnabled());
        QVERIFY(removed.wait(10000));
        QVERIFY(!m_page->isBusy() && list()->isEnabled());
        QVERIFY(shown().isEmpty());
        QVERIFY(!QFileInfo::exists(tab() + QStringLiteral("/资料")));

        tabs()->setCurrentIndex(1);
        // The first answer confirms deleting the tab; the second is the Yes to deleting without a
        // trash.
        m_prompter.answers << Prompter::Answer::Ok << Prompter::Answer::Yes;
        m_page->deleteTab();
        QVERIFY(m_page->isBusy());
        QVERIFY(removed.wait(10000));
        QVERIFY(!m_page->isBusy());
        // Only the default tab and its folder remain.
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(QDir(m_ws->toolsArea())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"常用"}));
    }

    // "删除" moves the item to the trash; without a trash it asks first, and "否" (the default)
    // keeps the file.
    void deleteGoesToTheTrashOrAsks() {
        tooltabs::ensureStorage(*m_ws);
        m_page->startUp();
        addInOrder({"a.txt", "b.txt"});
        QSignalSpy removed(m_page.get(), &ToolsPage::removeFinished);
        select(0);
        m_page->deleteSelected();
        QVERIFY(removed.count() > 0 || removed.wait(5000));
        QVERIFY(m_prompter.messages.isEmpty());
        QVERIFY(!QFileInfo::exists(tab() + "/a.txt"));
        // In the test's own trash where the system puts it there (the home trash on this disk).
        if (QStorageInfo(tab()).rootPath() == QStorageInfo(QDir::homePath()).rootPath())
            QVERIFY(QFile::exists(m_home.path() + "/Trash/files/a.txt"));
        QCOMPARE(shown(), QStringList({"b"}));

        m_page->setTrash([](const QString&) { return false; });
        select(0);
        // This time the trash fails, so the page asks, and No keeps the file.
        m_prompter.answers << Prompter::Answer::No;
        m_page->deleteSelected();
        // removeFinished comes even when the user says No, so the count passes 1.
        QVERIFY(removed.count() > 1 || removed.wait(5000));
        QCOMPARE(m_prompter.messages.size(), 1);
        // No is the default answer to this question.
        QCOMPARE(m_prompter.messages.at(0).defaultAnswer, Prompter::Answer::No);
        QVERIFY(QFileInfo::exists(tab() + "/b.txt"));
        QCOMPARE(shown(), QStringList({"b"}));
    }

    void replaceQuestionThroughThePage() {
        m_page->startUp();
        // "report.docx" already sits in the tab, so dropping a file of that name brings one
        // question.
        addInOrder({"report.docx", "b.txt"});
        const QString source = m_tmp->root() + QStringLiteral("/桌面/report.docx");
        writeFile(source, "new");
        m_prompter.answers << Prompter::Answer::Yes;
        dropAndWait({source}, false);
        QCOMPARE(m_prompter.messages.size(), 1);
        // Yes replaces the file's contents with the dropped one; the list then reads b, report.
        QCOMPARE(shown(), QStringList({"b", "report"}));
        QFile f(tab() + "/report.docx");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("new"));
    }

    void openingWithoutAProgramSaysSo() {
        m_page->startUp();
        addInOrder({"A.xyz"});
        // With no program for the file, opening shows a message naming the file and does not ask
        // to hide the main window.
        m_shell.hasProgram = false;
        QSignalSpy hide(m_page.get(), &ToolsPage::hideMainWindowRequested);
        select(0);
        m_page->openItem();
        QVERIFY(m_prompter.messages.first().text.startsWith(
            QStringLiteral("没有可以打开《A.xyz》的程序")));
        QCOMPARE(hide.count(), 0);  // the main window stays
        m_page->openTabFolder();
        // Opening the tab's folder without a program gives the same kind of message, naming the
        // tab.
        QVERIFY(m_prompter.lastText().startsWith(QStringLiteral("没有可以打开《常用》的程序")));
    }

    void rowOperations() {
        m_page->startUp();
        addInOrder({"A.txt", "B.txt", "C.txt", "D.txt"});
        QCOMPARE(shown(), QStringList({"A", "B", "C", "D"}));

        // Nothing selected: nothing happens.
        list()->clearSelection();
        list()->setCurrentIndex({});
        m_page->moveForward();
        m_page->openItem();
        QVERIFY(m_prompter.messages.isEmpty() && m_shell.opened.isEmpty());

        // moveForward swaps the row with the one above it: C at row 2 moves to row 1, giving A, C,
        // B, D.
        select(2);
        m_page->moveForward();
        QCOMPARE(shown(), QStringList({"A", "C", "B", "D"}));
        // moveToFront takes D from row 3 to row 0 and shifts the rest down.
        select(3);
        m_page->moveToFront();
        QCOMPARE(shown(), QStringList({"D", "A", "C", "B"}));
        // Row 0 can go no further forward: a message, and the order stays.
        select(0);
        m_page->moveForward();
        QCOMPARE(m_prompter.lastText(), QStringLiteral("你鸭的，已经不能再前移了！"));
        QCOMPARE(m_prompter.lastTitle(), QStringLiteral("提示！"));

        QSignalSpy hide(m_page.get(), &ToolsPage::hideMainWindowRequested);
        // Row 1 is now A: opening it passes A's full path to the shell and asks once to hide the
        // main window.
        select(1);
        m_page->openItem();
        QCOMPARE(m_shell.opened, QStringList({tab() + "/A.txt"}));
        QCOMPARE(hide.count(), 1);
        // The item's folder is explored with a trailing slash, while the tab's folder is given
        // without one.
        m_page->openItemFolder();
        QCOMPARE(m_shell.explored, QStringList({tab() + u'/'}));
        m_page->openTabFolder();
        QCOMPARE(m_shell.explored.last(), tab());

        // Enter opens the selected row as a double click does.
        m_page->show();
        // The window must be active so that the key reaches the focused list.
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(m_shell.opened.size(), 2);

        // Deleting rows 1 and 3 of five.
        addInOrder({"E.txt"});
        QCOMPARE(shown(), QStringList({"D", "A", "C", "B", "E"}));
        select(1);
        list()->selectionModel()->select(list()->model()->index(3, 0), QItemSelectionModel::Select);
        QSignalSpy removed(m_page.get(), &ToolsPage::removeFinished);
        m_page->deleteSelected();
        QVERIFY(removed.count() > 0 || removed.wait(5000));
        QCOMPARE(shown(), QStringList({"D", "C", "E"}));
        QVERIFY(!QFileInfo::exists(tab() + "/A.txt"));
        QVERIFY(!QFileInfo::exists(tab() + "/B.txt"));

        // With no input queued, deleteSeveral leaves the list as it was.
        m_page->deleteSeveral();
        QCOMPARE(shown(), QStringList({"D", "C", "E"}));
    }

    void renameThroughTheInputBox() {
        m_page->startUp();
        addInOrder({"a.txt", "b.txt"});
        select(0);
        // "b" is taken by b.txt, so the rename fails with a message and the list stays a, b.
        m_prompter.inputs << QStringLiteral("b");
        m_page->renameSelected();
        QCOMPARE(m_prompter.inputTitles, QStringList({"重命名"}));
        QCOMPARE(
            m_prompter.lastText(),
            QStringLiteral("文件重命名失败！请确保文件没有被使用或者没有相同名字和文件存在！"));
        QCOMPARE(m_prompter.lastTitle(), QStringLiteral("提示！"));
        QCOMPARE(shown(), QStringList({"a", "b"}));

        select(0);
        // Only the base name is asked for: "新" keeps the extension and becomes 新.txt.
        m_prompter.inputs << QStringLiteral("新");
        m_page->renameSelected();
        QCOMPARE(shown(), QStringList({"b", "新"}));
        QVERIFY(QFileInfo::exists(tab() + "/新.txt"));

        select(0);
        // Nothing is queued in inputs, so the input box counts as cancelled and nothing changes.
        m_page->renameSelected();  // cancelled
        QCOMPARE(shown(), QStringList({"b", "新"}));
    }

    void selectionShowsInfoInTheStatusBar() {
        m_page->startUp();
        // 2048 bytes is far below one megabyte, so the size field shows 0MB.
        writeFile(tab() + "/a.txt", QByteArray(2048, 'x'));
        m_page->refreshList();
        // The page reports the status bar in parts, each signal carrying a part index and its
        // text.
        QSignalSpy status(m_page.get(), &MainPage::statusText);
        select(0);
        QVERIFY(status.count() >= 3);
        QMap<int, QString> parts;
        // Later signals for the same index overwrite earlier ones, so each part keeps its last
        // text.
        for (const auto& args : status) parts[args.at(0).toInt()] = args.at(1).toString();
        QCOMPARE(parts.value(0),
                 QStringLiteral("文件目录：") + QDir::toNativeSeparators(tab() + u'/'));
        QCOMPARE(parts.value(1), QStringLiteral("文件大小：0MB"));
        QVERIFY(parts.value(2).startsWith(QStringLiteral("创建时间：")));
    }

    void menusHoldTheirCommands() {
        // Collects the texts from every menu with the given object name, skipping separators, so
        // the order is that of the menus' actions.
        const auto menuTexts = [this](const QString& name) {
            QStringList texts;
            for (auto* menu : m_page->findChildren<QMenu*>(name))
                for (QAction* a : menu->actions())
                    if (!a->isSeparator()) texts << a->text();
            return texts;
        };
        QCOMPARE(menuTexts(QStringLiteral("我的工具_选择夹")),
                 QStringList({"添加", "删除", "打开目录"}));
        QCOMPARE(menuTexts(QStringLiteral("我的工具_超级列表框")),
                 QStringList({"打开文件夹", "打开选项卡目录", "删除", "删除多项", "向前移",
                              "移至最前", "重命名"}));
    }
};

QTEST_MAIN(ToolsPageTest)
#include "tst_tools_page.moc"
