// The main window's start-up, first run, tray commands, toggles and shutdown, offscreen.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "base/ProfileFile.h"
#include "classes/LeaveRules.h"
#include "frame/AppContext.h"
#include "frame/ListExport.h"
#include "frame/MainPage.h"
#include "frame/ResidentPage.h"
#include "platform/HotKey.h"
#include "platform/WindowLayer.h"
#include "resident/ResidentWindow.h"
#include "vault/VaultPage.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestContext.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/AccessPassword.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {

// Adds to the test context the main-window options every test starts from and a direct workspace
// set-up, so each test builds its window from one place and can choose between a first run and a
// later start.
struct Env : TestContext {
    // The work-folder window answered with `text` and "保存".
    MainWindow::Options options(bool tray = true, QString text = {}) {
        // Each call builds fresh options, so a test can change one field (hot key, tray clicks,
        // exit wait) without touching the others or other tests.
        MainWindow::Options o;
        o.trayAvailable = tray;
        // The hot key stays off by default; tests that cover the hot-key path turn it on and pass
        // their own backend, as runsWithoutAGlobalKeyAndSaysNothing does.
        o.useHotKey = false;
        // An empty answer falls back to the temporary work folder, so the default answer saves a
        // folder that exists and can be written.
        if (text.isEmpty()) text = tw.workDir();
        // The lambda captures the text by value, so it stays valid after options() returns; it
        // reports success only when save() accepted the dialog, and a refused folder leaves the
        // result not Accepted, which makes startUp() fail.
        o.runWorkFolderWindow = [text](WorkFolderWindow& window) {
            window.folderEdit()->setText(text);
            window.save();
            return window.result() == QDialog::Accepted;
        };
        return o;
    }
    // Runs the first-run set-up without the window, so a test that calls this starts as a later
    // run: the main window is shown at start instead of going to the tray.
    void setUpWorkspace() { QVERIFY(setup::firstRunSetUp(workspace, tw.workDir()).ok); }
};

// Finds a tray menu item by its exact text with a linear search; it returns nullptr when no item
// matches, and callers trigger the result directly.
QAction* trayItem(MainWindow& window, const QString& text) {
    for (QAction* action : window.trayMenu()->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// A desktop without global keys (Wayland without the shortcuts portal).
HotKey::BackendFactory noGlobalKeys() {
    // A backend that says no global key exists and refuses every grab, so the window has to run on
    // without a registered key.
    struct None final : HotKey::Backend {
        bool available() const override { return false; }
        HotKey::Result grab(QKeyCombination) override { return HotKey::Result::Unavailable; }
        void release() override {}
    };
    // The factory ignores the callback it is given, so no key press can ever reach the window
    // through this backend.
    return [](std::function<void()>) { return std::make_unique<None>(); };
}

}  // namespace

// QtTest runs each private slot as a test; a slot named with "_data" fills the rows for the slot
// of the same name, which reads them with QFETCH.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstRunEndsInTheTrayUnlessThereIsNone_data();
    void firstRunEndsInTheTrayUnlessThereIsNone();
    void closingTheWorkFolderWindowLeavesNothing();
    void configWithoutAUsableWorkFolderIsAFirstRun_data();
    void configWithoutAUsableWorkFolderIsAFirstRun();
    void secondStartDuringTheFirstRunShowsTheWorkFolderWindow();
    void workFolderWindowControls();
    void layoutAndNames();
    void pagesOutOfViewWaitUntilShown();
    void runsWithoutAGlobalKeyAndSaysNothing();
    void pagesReachTheStatusBarAndHideTheWindow();
    void statusBarBelongsToTheShownPage();
    void closeBoxHides();
    void withoutATrayTheLastWindowAsksBeforeTheProgramGoes_data();
    void withoutATrayTheLastWindowAsksBeforeTheProgramGoes();
    void helpSaysWhatThisDesktopOffers_data();
    void helpSaysWhatThisDesktopOffers();
    void toggleForms();
    void residentWindowClosedAndReopened();
    void showingTheMainWindowKeepsTheFocus_data();
    void showingTheMainWindowKeepsTheFocus();
    void aBoxStillOpenComesForwardWithTheWindow();
    void trayClicks_data();
    void trayClicks();
    void trayDoubleClickFromAFreshStart_data();
    void trayDoubleClickFromAFreshStart();
    void exitWritesTheKeysAndDestroysTheResidentWindow();
    void restartRepairsTheWorkspace();
    void residentWindowOutlivesAnOpenBox_data();
    void residentWindowOutlivesAnOpenBox();
    void exitWritesQueuedExportsOrNamesThem_data();
    void exitWritesQueuedExportsOrNamesThem();
    void startUpSemesterFollowsTheClock_data();
    void startUpSemesterFollowsTheClock();
    void changingTheAccessPasswordLocksTheOpenVault();
};

// One row with a tray and one without, to check where the first run leaves the main window.
void MainWindowTest::firstRunEndsInTheTrayUnlessThereIsNone_data() {
    QTest::addColumn<bool>("tray");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void MainWindowTest::firstRunEndsInTheTrayUnlessThereIsNone() {
    QFETCH(bool, tray);
    Env env;
    // No workspace set-up comes first, so startUp() takes the first-run path and asks for the work
    // folder through the options' answer.
    MainWindow window(env.context, env.options(tray));
    // The spy is attached before startUp(), because the tray hint is sent during the start itself.
    QSignalSpy hints(&window, &MainWindow::trayMessageShown);
    QVERIFY(window.startUp());
    // Once, at the tray, where the main window went (no global key here, so none is named).
    QCOMPARE(hints.size(), tray ? 1 : 0);
    if (tray)
        QCOMPARE(hints.at(0).at(0).toString(), QStringLiteral("主窗口在托盘中，双击图标打开"));
    // The first run writes the config file and puts the tools area under the chosen work folder.
    QVERIFY(QFileInfo::exists(env.workspace.configFile()));
    QCOMPARE(env.workspace.toolsArea(), env.tw.workDir() + QStringLiteral("/我的工具"));
    // With a tray the main window goes there, hidden; without one it stays on screen, because
    // nothing else could bring it back.
    QCOMPARE(window.isVisible(), !tray);
    QVERIFY(window.residentWindow());
    QVERIFY(window.residentWindow()->isVisible());
    // The resident window opens on its first tab and is not recorded as closed.
    QCOMPARE(window.residentWindow()->tabs()->currentIndex(), 0);
    QVERIFY(!window.state().residentClosed);
    // Without a tray the settings page offers the way out the tray menu would have given.
    auto* exitButton = window.page(MainWindow::PageSettings)
                           ->findChild<QPushButton*>(QStringLiteral("系统设置_按钮_退出程序"));
    QVERIFY(exitButton);
    // isVisibleTo() relative to the page is used because the settings page is not the current tab,
    // so plain isVisible() would be false in both rows.
    QCOMPARE(exitButton->isVisibleTo(window.page(MainWindow::PageSettings)), !tray);
}

void MainWindowTest::closingTheWorkFolderWindowLeavesNothing() {
    Env env;
    int asked = 0;
    MainWindow::Options options = env.options();
    // Replaces the answer with a relative path, which the work-folder window refuses.
    options.runWorkFolderWindow = [&asked](WorkFolderWindow& window) {
        ++asked;
        window.folderEdit()->setText(QStringLiteral("relative/Zevrin2.1"));
        window.save();                                // refused: the window stays open ...
        return window.result() == QDialog::Accepted;  // ... and is then closed without saving
    };
    {
        // The window lives in its own scope so it is destroyed before the program folder is
        // checked, as at the end of main().
        MainWindow window(env.context, options);
        // A refused folder makes the start fail with a prompt and leaves no resident window.
        QVERIFY(!window.startUp());
        QCOMPARE(env.prompter.lastText(), QStringLiteral("请正确选择《工作目录》"));
        QCOMPARE(env.prompter.lastTitle(), QStringLiteral("提示"));
        QVERIFY(!window.residentWindow());
    }  // the program object goes as at the end of main()
    // Nothing may be left in the program folder after a first run that was given up.
    QVERIFY(QDir(env.tw.programDir()).isEmpty());

    // The next start asks again.
    MainWindow next(env.context, options);
    // A config that was never written means the next start is again a first run, so the counter
    // reaches 2.
    QVERIFY(!next.startUp());
    QCOMPARE(asked, 2);
}

// Each row is a config file that holds no usable work folder, so the start must treat it as a
// first run.
void MainWindowTest::configWithoutAUsableWorkFolderIsAFirstRun_data() {
    QTest::addColumn<QByteArray>("config");
    // Encodes text with the GB18030 codec, the encoding used for the rows that hold readable keys.
    const auto gbk = [](const QString& text) {
        QStringEncoder enc("GB18030");
        return QByteArray(enc.encode(text));
    };
    QString areas;
    // Builds one line per area with the area's own name as a relative value, for example
    // "我的工具_目录=我的工具" followed by CRLF.
    for (const char* area : {"我的工具", "班级管理", "备课管理", "个人资源", "系统设置"})
        areas += QStringLiteral("%1_目录=%1\r\n").arg(QString::fromUtf8(area));
    // Only the outline keys, with no section that names the areas.
    QTest::newRow("outline keys only")
        << gbk(QStringLiteral("[退出时选中的书]\r\n第几本书=-1\r\n[退出时选中的章]\r\n第几章=-1\r\n"
                              "[退出时选中的节]\r\n第几节=-1\r\n"));
    // Arbitrary bytes; the explicit length of 16 keeps the embedded NUL bytes, which a plain
    // C-string constructor would stop at.
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\xff\xfe[\xe7=\x01", 16);
    // Relative area values in the expected encoding are not a usable work folder.
    QTest::newRow("relative areas") << gbk(QStringLiteral("[目录]\r\n") + areas);
    // The same lines, but with every area value turned into an absolute path under one fixed root.
    const QString absolute =
        QStringLiteral("[目录]\r\n") +
        QString(areas).replace(QStringLiteral("目录="), QStringLiteral("目录=/srv/zevrin/"));
    // The test expects even absolute areas to lead to a first run when the file is in this
    // encoding.
    QTest::newRow("UTF-8") << absolute.toUtf8();
    QByteArray utf16("\xff\xfe", 2);
    // Writes little-endian UTF-16 after the FF FE byte-order mark, low byte first; for example '['
    // (U+005B) becomes the bytes 5B 00.
    for (QChar c : absolute) utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    QTest::newRow("UTF-16") << utf16;
}

void MainWindowTest::configWithoutAUsableWorkFolderIsAFirstRun() {
    QFETCH(QByteArray, config);
    Env env;
    // The program folder has to exist before the config file can be written into it.
    QVERIFY(QDir().mkpath(env.tw.programDir()));
    QFile file(env.workspace.configFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config);
    file.close();

    int asked = 0;
    MainWindow::Options options = env.options();
    // Wraps the default answer to count how often the work-folder window is asked.
    const auto save = options.runWorkFolderWindow;
    options.runWorkFolderWindow = [&asked, save](WorkFolderWindow& window) {
        ++asked;
        return save(window);
    };
    {
        MainWindow window(env.context, options);
        // The bad config leads to exactly one question, after which the tools area, with its "常用"
        // folder, sits under the work folder.
        QVERIFY(window.startUp());
        QCOMPARE(asked, 1);
        QCOMPARE(env.workspace.toolsArea(), env.tw.workDir() + QStringLiteral("/我的工具"));
        QVERIFY(QFileInfo(env.workspace.toolsArea() + QStringLiteral("/常用")).isDir());
        // exitProgram() runs before the window's scope ends, so the config is written before the
        // next start reads it.
        window.exitProgram();
    }
    // Healed: the next start runs without asking.
    MainWindow next(env.context, options);
    // The second start reads the config the first one wrote, so it asks nothing and finds the
    // settings area under the work folder.
    QVERIFY(next.startUp());
    QCOMPARE(asked, 1);
    QCOMPARE(env.workspace.settingsArea(), env.tw.workDir() + QStringLiteral("/系统设置"));
}

void MainWindowTest::secondStartDuringTheFirstRunShowsTheWorkFolderWindow() {
    // A second start while the first one still asks for the work folder: the question comes
    // forward, not the main window with its pages not yet set up.
    Env env;
    MainWindow::Options options = env.options();
    const auto save = options.runWorkFolderWindow;
    // The pointer is filled in after construction; the lambda reads it only inside startUp(),
    // which runs after that assignment.
    MainWindow* main = nullptr;
    bool mainShown = true;
    bool askShown = false;
    options.runWorkFolderWindow = [&](WorkFolderWindow& window) {
        // Application-modal, as the real question would be while the first start waits for it.
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        window.hide();  // as when another window covers it or it was minimised
        // Acts as a second start arriving while the question is still open.
        main->bringForward();
        // What the second start showed is recorded before the answer is given, because once saved
        // the window closes.
        mainShown = main->isVisible();
        askShown = window.isVisible();
        // Answers afterwards so the first start can finish normally.
        return save(window);
    };
    MainWindow window(env.context, options);
    main = &window;
    QVERIFY(window.startUp());
    // The main window, whose pages are not yet set up, must stay hidden, while the question must
    // come back into view.
    QVERIFY(!mainShown);
    QVERIFY(askShown);
}

void MainWindowTest::workFolderWindowControls() {
    Env env;
    // Built on its own, with no main window, to check its controls directly.
    WorkFolderWindow window(env.workspace, env.prompter);
    QCOMPARE(window.size(), QSize(441, 79));
    QVERIFY(window.isModal());
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("工作目录_编辑框"));
    QVERIFY(edit);
    // The proposed folder defaults to one under the home folder, in native separators.
    QString proposed = QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Zevrin2.1"));
#ifdef Q_OS_WIN
    // The data drive where the PC has one to write on.
    const QStorageInfo d(QStringLiteral("D:/"));
    // On Windows a valid, ready and writable D: drive is proposed instead.
    if (d.isValid() && d.isReady() && !d.isReadOnly()) proposed = QStringLiteral("D:\\Zevrin2.1");
#endif
    QCOMPARE(edit->text(), proposed);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("透明标签1"))->text(),
             QStringLiteral("选择目录："));
    auto* browse = window.findChild<QPushButton*>(QStringLiteral("按钮_浏览"));
    auto* save = window.findChild<QPushButton*>(QStringLiteral("按钮_保存"));
    QVERIFY(browse && save);
    QCOMPARE(browse->text(), QStringLiteral("浏览"));
    QCOMPARE(save->text(), QStringLiteral("保存"));

    // A cancelled picker says so and keeps what the box held.
    edit->setText(QStringLiteral("/typed"));
    // Nothing is queued in prompter.folders, so the picker returns no folder and the window
    // prompts instead of changing the text.
    browse->click();
    QCOMPARE(env.prompter.lastText(), QStringLiteral("请选择一个目录"));
    QCOMPARE(env.prompter.lastTitle(), QStringLiteral("提示："));
    QCOMPARE(edit->text(), QStringLiteral("/typed"));

    // The next picker answer is the test root; the window appends its own folder name and a
    // trailing separator, as the next comparison shows.
    env.prompter.folders.enqueue(env.tw.root());
    browse->click();
    QCOMPARE(edit->text(), QDir::toNativeSeparators(env.tw.root() + QStringLiteral("/Zevrin2.1/")));

    // The folder named by the picker is made by "保存" and the box shows the final text.
    save->click();
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo(env.tw.root() + QStringLiteral("/Zevrin2.1/我的工具/常用")).isDir());
    QCOMPARE(edit->text(), QDir::toNativeSeparators(env.tw.root() + QStringLiteral("/Zevrin2.1/")));
}

void MainWindowTest::layoutAndNames() {
    Env env;
    env.setUpWorkspace();
    // The workspace was set up first, so this start is a later run and the window is visible
    // straight away.
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("@Zevrin2.1 "));
    QCOMPARE(window.size(), QSize(728, 602));
    QVERIFY(window.findChild<QStatusBar*>(QStringLiteral("状态条1")));
    auto* nav = window.findChild<QTabWidget*>(QStringLiteral("启动窗口_选择夹_导航"));
    QVERIFY(nav);
    // Four navigation tabs, although the config names five areas: "个人资源" has no tab here.
    QCOMPARE(nav->count(), 4);
    const QStringList texts = {"我的工具", "班级管理", "备课管理", "系统设置"};
    for (int i = 0; i < 4; ++i) QCOMPARE(nav->tabText(i), texts[i]);
    QCOMPARE(nav->currentIndex(), 0);
    auto* show = window.page(MainWindow::PageSettings)
                     ->findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_打开常驻窗口"));
    QVERIFY(show);
    QCOMPARE(show->text(), QStringLiteral("显示课表"));
    QCOMPARE(window.trayMenu()->objectName(), QStringLiteral("托盘事件"));
    QStringList items;
    // Separators are skipped so that only the command texts are compared.
    for (QAction* a : window.trayMenu()->actions())
        if (!a->isSeparator()) items << a->text();
    QCOMPARE(items, (QStringList{"显示程序", "关闭课表窗口", "退出程序"}));
    auto* hotKeyLabel = window.page(MainWindow::PageTools)
                            ->findChild<QLabel*>(QStringLiteral("启动窗口_标签_热键"));
    QVERIFY(hotKeyLabel);
    // With the hot key off in these options the label that would show the key stays hidden.
    QVERIFY(hotKeyLabel->isHidden());
}

void MainWindowTest::pagesOutOfViewWaitUntilShown() {
    // The start makes the pages in view; the others are made, and started, when first shown.
    // What their start cannot leave for later happens at the start all the same.
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    ResidentWindow* resident = window.residentWindow();
    // Widgets from pages not yet shown, on the main window and on the resident window; none of
    // them may exist after the start.
    for (const char* name :
         {"班级管理_花名册_组合框_学期", "备课管理_组合框_节", "系统设置_组合框_皮肤",
          "常驻窗口_加班_组合框_加班类型", "常驻窗口_请假_组合框_请假事由",
          "常驻窗口_密码箱_超级列表框_账号密码", "常驻窗口_备忘_超级列表框_备忘列表"}) {
        // The widget name doubles as the failure message, so a failing row says which widget was
        // made too early.
        QVERIFY2(!window.findChild<QWidget*>(QString::fromUtf8(name)), name);
        QVERIFY2(!resident->findChild<QWidget*>(QString::fromUtf8(name)), name);
    }
    // The class and outline pages' part: the semesters and the book names. The leave page's
    // part: its window above the main window, the semester's leave workbook.
    QVERIFY(!window.state().startupSemester.isEmpty());
    // The roster semester is set from the start-up semester even though the class page itself does
    // not exist yet.
    QCOMPARE(window.state().rosterSemester, window.state().startupSemester);
    // The resident window is already on top and the semester's leave workbook is already written,
    // both from the start.
    QVERIFY(windowlayer::isAlwaysOnTop(resident));
    QVERIFY(!window.state().leaveSemester.isEmpty());
    QVERIFY(QFileInfo::exists(leave::workbookPath(env.workspace, window.state().leaveSemester)));

    // Switching tabs is what creates each deferred page, which then has to be visible at once.
    resident->tabs()->setCurrentIndex(ResidentWindow::Memo);
    auto* memos =
        resident->findChild<QWidget*>(QStringLiteral("常驻窗口_备忘_超级列表框_备忘列表"));
    QVERIFY(memos && memos->isVisible());
    resident->tabs()->setCurrentIndex(ResidentWindow::Overtime);
    auto* kind = resident->findChild<QComboBox*>(QStringLiteral("常驻窗口_加班_组合框_加班类型"));
    QVERIFY(kind && kind->isVisible());
    // Each newly made combo box starts on its fixed default index.
    QCOMPARE(kind->currentIndex(), 0);
    resident->tabs()->setCurrentIndex(ResidentWindow::Leave);
    auto* reason = resident->findChild<QComboBox*>(QStringLiteral("常驻窗口_请假_组合框_请假事由"));
    QVERIFY(reason && reason->isVisible());
    QCOMPARE(reason->currentIndex(), 2);
    window.navigation()->setCurrentIndex(MainWindow::PageClass);
    auto* semesters = window.findChild<QComboBox*>(QStringLiteral("班级管理_花名册_组合框_学期"));
    QVERIFY(semesters && semesters->isVisible());
    QCOMPARE(semesters->currentText(), window.state().startupSemester);
    // The current folder follows the roster semester chosen in the box, under the class area's
    // roster folder.
    QCOMPARE(window.state().currentFolder,
             env.workspace.classArea() + QStringLiteral("/花名册/") + semesters->currentText());
    window.navigation()->setCurrentIndex(MainWindow::PageSettings);
    auto* skins = window.findChild<QComboBox*>(QStringLiteral("系统设置_组合框_皮肤"));
    QVERIFY(skins && skins->isVisible());
    QCOMPARE(skins->count(), 52);
    // Ends the program explicitly so its shutdown work runs before the environment is destroyed.
    window.exitProgram();
}

void MainWindowTest::runsWithoutAGlobalKeyAndSaysNothing() {
    Env env;
    env.setUpWorkspace();
    MainWindow::Options options = env.options();
    // The hot key is requested, but the backend can never provide one.
    options.useHotKey = true;
    options.hotKeyBackend = noGlobalKeys();
    MainWindow window(env.context, options);
    QVERIFY(window.startUp());
    // The window starts anyway; the key is simply not registered.
    QVERIFY(!window.hotKeyRegistered());
    // The key belongs to its receiver on page 0.
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("启动窗口_标签_热键"))->findChild<HotKey*>());
    // No prompt is shown about the missing key; the help page mentions it instead, as
    // helpSaysWhatThisDesktopOffers checks.
    QVERIFY(env.prompter.messages.isEmpty());
    QVERIFY(window.isVisible());
}

void MainWindowTest::pagesReachTheStatusBarAndHideTheWindow() {
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    // Page signals are emitted directly to check the wiring: the number picks the status bar part,
    // here part 2.
    emit window.page(MainWindow::PageTools)->statusText(2, QStringLiteral("共 3 项"));
    QCOMPARE(window.statusPart(2)->text(), QStringLiteral("共 3 项"));
    // A page can ask for the main window to be hidden.
    emit window.page(MainWindow::PageTools)->hideMainWindowRequested();
    QVERIFY(!window.isVisible());
}

void MainWindowTest::statusBarBelongsToTheShownPage() {
    Env env;
    env.setUpWorkspace();
    // The shell's desktop points into the temporary root, so the export's proposed path lands
    // there.
    env.shell.desktop = env.tw.root() + QStringLiteral("/desktop");
    QVERIFY(QDir().mkpath(env.shell.desktop));
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    // Status part 0 is set by the tools page while that page is shown.
    emit window.page(MainWindow::PageTools)->statusText(0, QStringLiteral("常用/A.txt"));
    QCOMPARE(window.statusPart(0)->text(), QStringLiteral("常用/A.txt"));
    window.navigation()->setCurrentIndex(MainWindow::PageClass);
    // Switching to another page clears the part, because the status text belongs to the page that
    // set it.
    QCOMPARE(window.statusPart(0)->text(), QString());

    // The roster export proposes the list's name on the desktop and tells where it went.
    const QString target = env.shell.desktop + QStringLiteral("/2024上期花名册.xlsx");
    // The save-file answer is queued before the click, since the prompt comes during the click.
    env.prompter.saveFiles.enqueue(target);
    window.findChild<QPushButton*>(QStringLiteral("班级管理_花名册_超级按钮_导出花名册"))->click();
    // The prompter records what the export proposed, which must be exactly the target path.
    QCOMPARE(env.prompter.saveProposals, QStringList{target});
    // The export runs on the workbook queue; waiting for it and then processing events delivers
    // the finished callback that writes the status text.
    env.workbooks.waitForIdle();
    QCoreApplication::processEvents();
    QVERIFY(QFileInfo::exists(target));
    QCOMPARE(window.statusPart(0)->text(),
             QStringLiteral("已导出到 ") + QDir::toNativeSeparators(target));

    window.navigation()->setCurrentIndex(MainWindow::PageTools);
    // Coming back to the tools page restores the text it had set earlier.
    QCOMPARE(window.statusPart(0)->text(), QStringLiteral("常用/A.txt"));
}

void MainWindowTest::closeBoxHides() {
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options(true));
    QVERIFY(window.startUp());
    QVERIFY(window.isVisible());
    // close() returns false because the close is refused: the window only hides.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(window.residentWindow()->isVisible());  // independent of the main window

    // Without a tray the resident window still in view keeps the program in hand: the main
    // window hides (a minimised one could not come back where there is no task bar).
    window.exitProgram();
    MainWindow noTray(env.context, env.options(false));
    QVERIFY(noTray.startUp());
    QVERIFY(!noTray.close());
    QVERIFY(!noTray.isVisible());
    // Without a tray, hiding the main window while the resident window stays in view asks nothing.
    QVERIFY(env.prompter.messages.isEmpty());
    // A second start brings it back, in front.
    noTray.bringForward();
    QVERIFY(noTray.isVisible());
    QVERIFY(!noTray.isMinimized());
    noTray.exitProgram();
}

void MainWindowTest::withoutATrayTheLastWindowAsksBeforeTheProgramGoes_data() {
    QTest::addColumn<QString>("last");  // the window closed last
    QTest::addColumn<bool>("exit");     // the answer: "退出程序", else "取消"
    QTest::newRow("main window, cancelled") << "main" << false;
    QTest::newRow("main window, exit") << "main" << true;
    QTest::newRow("resident window, cancelled") << "resident" << false;
    QTest::newRow("resident window, exit") << "resident" << true;
}

void MainWindowTest::withoutATrayTheLastWindowAsksBeforeTheProgramGoes() {
    QFETCH(QString, last);
    QFETCH(bool, exit);
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options(false));
    QVERIFY(window.startUp());
    QPointer<ResidentWindow> resident = window.residentWindow();
    // The other window is closed first: in the "main" rows the resident window goes first, so the
    // main window is the last one.
    QWidget* first = last == QLatin1String("main") ? static_cast<QWidget*>(resident.data())
                                                   : static_cast<QWidget*>(&window);
    QWidget* second =
        first == &window ? static_cast<QWidget*>(resident.data()) : static_cast<QWidget*>(&window);
    // Closing the first window only hides it and asks nothing, because another window is still in
    // view.
    QVERIFY(!first->close());
    QVERIFY(!first->isVisible());
    QVERIFY(env.prompter.messages.isEmpty());

    // The answer is queued before the second close, because the question is asked inside that
    // close.
    env.prompter.answers.enqueue(exit ? Prompter::Answer::Ok : Prompter::Answer::Cancel);
    // close() returns false even when the answer is to exit: the exit itself runs later, from the
    // event loop.
    QVERIFY(!second->close());
    QCOMPARE(env.prompter.messages.size(), 1);
    QCOMPARE(env.prompter.lastTitle(), QStringLiteral("提示"));
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("要退出程序吗")));
    // Enter keeps the program.
    QCOMPARE(env.prompter.messages.last().defaultAnswer, std::optional(Prompter::Answer::Cancel));
    // Processing events lets a chosen exit run, which destroys the resident window, so the
    // QPointer becomes null.
    QCoreApplication::processEvents();
    if (exit) {
        QVERIFY(!resident);  // the program ended: its resident window wrote its settings
        QVERIFY(!window.isVisible());
    } else {
        QVERIFY(second->isVisible());
        QVERIFY(resident);
        // A cancelled exit leaves the program running, so the test ends it itself.
        window.exitProgram();
    }
}

void MainWindowTest::helpSaysWhatThisDesktopOffers_data() {
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("never");
    QTest::newRow("tray, no global key")
        << true << QStringList{"藏到托盘", "不支持全局热键"} << QStringList{"Ctrl+Q", "没有托盘"};
    QTest::newRow("neither") << false << QStringList{"没有托盘", "再次启动程序", "不支持全局热键"}
                             << QStringList{"Ctrl+Q", "藏到托盘", "托盘图标"};
}

void MainWindowTest::helpSaysWhatThisDesktopOffers() {
    QFETCH(bool, tray);
    QFETCH(QStringList, says);
    QFETCH(QStringList, never);
    Env env;
    env.setUpWorkspace();
    MainWindow::Options options = env.options(tray);
    // The hot key is requested but the backend offers none, so the help text has to say it is not
    // supported.
    options.useHotKey = true;
    options.hotKeyBackend = noGlobalKeys();
    MainWindow window(env.context, options);
    QVERIFY(window.startUp());
    // The settings page is made only when shown, so it is selected before its help label is looked
    // up.
    window.navigation()->setCurrentIndex(MainWindow::PageSettings);
    const QString help =
        window.findChild<QLabel*>(QStringLiteral("系统设置_标签_使用说明"))->text();
    for (const QString& text : says) QVERIFY2(help.contains(text), qPrintable(text));
    for (const QString& text : never) QVERIFY2(!help.contains(text), qPrintable(text));
    // The key cannot be chosen where there is none.
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("系统设置_热键框_全局热键"))->isEnabled());
    window.exitProgram();
}

void MainWindowTest::toggleForms() {
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    ResidentWindow* resident = window.residentWindow();

    window.toggleMainWindow(true);  // visible: hides
    QVERIFY(!window.isVisible());

    // The resident window's close box only hides it; toggling the main window shows it again.
    resident->close();
    QVERIFY(!resident->isVisible());
    // Toggling a hidden main window shows it always on top.
    window.toggleMainWindow(true);  // topmost form
    QVERIFY(window.isVisible());
    QVERIFY(windowlayer::isAlwaysOnTop(&window));
    QVERIFY(resident->isVisible());  // every toggle brings the resident window back

    window.hide();
    // Clearing the top flag and hiding a minimised window leaves it hidden and minimised, which
    // the double click must turn into a plain, normal window.
    windowlayer::setAlwaysOnTop(&window, false);
    window.showMinimized();
    window.hide();
    window.onTrayActivated(QSystemTrayIcon::DoubleClick);  // plain form
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QVERIFY(!windowlayer::isAlwaysOnTop(&window));

    window.onTrayActivated(QSystemTrayIcon::Trigger);  // a single click is not a toggle
    QVERIFY(window.isVisible());
    window.onTrayActivated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!window.isVisible());

    // "显示程序" shows a hidden window on top, like the toggle.
    trayItem(window, QStringLiteral("显示程序"))->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(windowlayer::isAlwaysOnTop(&window));

    // A minimised window is out of sight: "显示程序" brings it back rather than hiding it.
    window.showMinimized();
    QVERIFY(window.isMinimized());
    trayItem(window, QStringLiteral("显示程序"))->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}

void MainWindowTest::residentWindowClosedAndReopened() {
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    auto* show = window.page(MainWindow::PageSettings)
                     ->findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_打开常驻窗口"));

    // Hidden by its close box, the same window comes back.
    ResidentWindow* first = window.residentWindow();
    // A close-box hide keeps the same object, which the settings button shows again.
    first->close();
    QVERIFY(!first->isVisible());
    show->click();
    QCOMPARE(window.residentWindow(), first);
    QVERIFY(first->isVisible());

    // "关闭课表窗口" destroys the resident window and records it as closed.
    trayItem(window, QStringLiteral("关闭课表窗口"))->trigger();
    QVERIFY(!window.residentWindow());
    QVERIFY(window.state().residentClosed);
    // While the resident window is recorded as closed, toggling the main window does not bring it
    // back.
    window.toggleMainWindow(true);  // only the main window
    window.toggleMainWindow(true);
    QVERIFY(!window.residentWindow());

    // The settings button makes a new resident window, clears the closed flag and starts it on the
    // first tab.
    show->click();
    ResidentWindow* second = window.residentWindow();
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QVERIFY(!window.state().residentClosed);
    QCOMPARE(second->tabs()->currentIndex(), 0);
    // Pressing again while it is open keeps the same window.
    show->click();  // a second press does nothing
    QCOMPARE(window.residentWindow(), second);
}

void MainWindowTest::showingTheMainWindowKeepsTheFocus_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("tray menu") << "显示程序";
    QTest::newRow("tray double click") << "double click";
    QTest::newRow("second start") << "second start";
}

void MainWindowTest::showingTheMainWindowKeepsTheFocus() {
    QFETCH(QString, how);
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    // Waiting for exposure makes the window's position and activation real before they are
    // compared.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ResidentWindow* resident = window.residentWindow();
    window.move(40, 0);  // wholly on the small offscreen screen
    // The position before hiding, which every way of showing must keep.
    const QPoint where = window.pos();
    // Both windows are hidden first, so each way of showing starts from the same state.
    window.toggleMainWindow(true);
    resident->close();
    QVERIFY(!window.isVisible() && !resident->isVisible());

    // Each row reaches the main window through a different entry point.
    if (how == QLatin1String("double click"))
        window.onTrayActivated(QSystemTrayIcon::DoubleClick);
    else if (how == QLatin1String("second start"))
        window.bringForward();
    else
        trayItem(window, how)->trigger();
    QVERIFY(resident->isVisible());
    QVERIFY(window.isVisible());
    QCOMPARE(window.pos(), where);
    // Activation is asynchronous, so QTRY_COMPARE polls until the main window becomes active.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window));
    // The resident window came back beside it, neither active nor on top of everything.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window));
    QVERIFY(!windowlayer::isAlwaysOnTop(resident));
}

void MainWindowTest::aBoxStillOpenComesForwardWithTheWindow() {
    // Ctrl+Q hid the window while one of its boxes waited for an answer; the window comes back
    // with the box in front, or it would look frozen behind a box the user cannot see.
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A modal box owned by the main window, left open while the window hides.
    QDialog box(&window);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Hides the window with the box still open, then shows it again.
    window.toggleMainWindow(true);
    QVERIFY(!window.isVisible());
    window.toggleMainWindow(true);
    QVERIFY(window.isVisible());
    QVERIFY(box.isVisible());
    // The box, not the main window, must end up active, and the window must lose its top flag,
    // both checked by polling.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&box));
    QTRY_VERIFY(!windowlayer::isAlwaysOnTop(&window));
}

void MainWindowTest::trayClicks_data() {
    QTest::addColumn<bool>("doubleClicks");  // the tray reports double clicks
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<bool>("visible");  // the main window, shown at the start
    // Trigger is a single click and DoubleClick the report that follows two clicks; a tray that
    // reports double clicks sends two Triggers and then a DoubleClick.
    const int click = QSystemTrayIcon::Trigger, twice = QSystemTrayIcon::DoubleClick;
    QTest::newRow("single click") << true << QList<int>{click} << true;
    // With double-click reports, only the DoubleClick toggles: one double click hides the window,
    // two show it again.
    QTest::newRow("double click") << true << QList<int>{click, click, twice} << false;
    QTest::newRow("two double clicks")
        << true << QList<int>{click, click, twice, click, click, twice} << true;
    // Status-notifier trays: a click is a toggle, two quick clicks (a double click) one toggle.
    QTest::newRow("single click, status-notifier tray") << false << QList<int>{click} << false;
    // Without double-click reports, two quick clicks toggle the window once, and a single click
    // toggles it too.
    QTest::newRow("double click, status-notifier tray")
        << false << QList<int>{click, click} << false;
}

void MainWindowTest::trayClicks() {
    QFETCH(bool, doubleClicks);
    QFETCH(QList<int>, reasons);
    QFETCH(bool, visible);
    Env env;
    env.setUpWorkspace();
    MainWindow::Options options = env.options();
    // Tells the window how this tray reports clicks, which decides what each click means.
    options.trayReportsDoubleClicks = doubleClicks;
    MainWindow window(env.context, options);
    QVERIFY(window.startUp());
    QVERIFY(window.isVisible());
    // The reasons were stored as int in the data table and are cast back here.
    for (int reason : reasons) window.onTrayActivated(QSystemTrayIcon::ActivationReason(reason));
    // Past the time a double click may take.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QCOMPARE(window.isVisible(), visible);
}

void MainWindowTest::trayDoubleClickFromAFreshStart_data() {
    QTest::addColumn<bool>("firstRun");
    QTest::newRow("first start, in the tray") << true;
    QTest::newRow("later start, window shown") << false;
}

void MainWindowTest::trayDoubleClickFromAFreshStart() {
    // Right after a start the program is still busy: the first click of a double click is read,
    // then nothing for longer than a double click takes, then the second click and the double
    // click together. One double click toggles the main window exactly once.
    QFETCH(bool, firstRun);
    Env env;
    // The first-run row skips the set-up, so the start goes through the first run and ends in the
    // tray.
    if (!firstRun) env.setUpWorkspace();
    MainWindow::Options options = env.options();
    options.trayReportsDoubleClicks = true;
    MainWindow window(env.context, options);
    QVERIFY(window.startUp());
    QCOMPARE(window.isVisible(), !firstRun);
    // The first click arrives, then the wait lasts longer than a double click may take, as if the
    // program were still busy.
    window.onTrayActivated(QSystemTrayIcon::Trigger);
    QTest::qWait(QApplication::doubleClickInterval() + 100);  // the busy stretch
    window.onTrayActivated(QSystemTrayIcon::Trigger);
    // The second click and the double-click report come together after the busy stretch.
    window.onTrayActivated(QSystemTrayIcon::DoubleClick);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // Exactly one toggle: the window hidden in the tray is shown, and the shown one is hidden.
    QCOMPARE(window.isVisible(), firstRun);
    window.exitProgram();
}

void MainWindowTest::exitWritesTheKeysAndDestroysTheResidentWindow() {
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    QPointer<ResidentWindow> resident = window.residentWindow();
    // Exiting from the tray destroys the resident window and hides the main window.
    trayItem(window, QStringLiteral("退出程序"))->trigger();
    QVERIFY(!resident);
    QVERIFY(!window.isVisible());
    const QString ini = env.workspace.configFile();
    // The exit writes the three outline keys, each as "-1" in this fresh workspace.
    QCOMPARE(profile::read(ini, QStringLiteral("退出时选中的书"), QStringLiteral("第几本书")),
             QStringLiteral("-1"));
    QCOMPARE(profile::read(ini, QStringLiteral("退出时选中的章"), QStringLiteral("第几章")),
             QStringLiteral("-1"));
    QCOMPARE(profile::read(ini, QStringLiteral("退出时选中的节"), QStringLiteral("第几节")),
             QStringLiteral("-1"));
    // Now the close box really closes.
    QVERIFY(window.close());
}

void MainWindowTest::restartRepairsTheWorkspace() {
    // Without set-up, this first start runs the first run through the options' answer.
    Env env;
    {
        MainWindow first(env.context, env.options());
        QVERIFY(first.startUp());
        first.exitProgram();
    }
    const Workspace& ws = env.workspace;
    // Templates that the first run placed in the program folder.
    const QString rosterTemplate = ws.program(QStringLiteral("class/花名册模板.xlsx"));
    const QString leaveTemplate = ws.program(QStringLiteral("class/请假管理.xlsx"));
    QVERIFY(QFileInfo::exists(rosterTemplate));
    QVERIFY(QFileInfo::exists(leaveTemplate));
    {
        // The vault table's password is changed in its own scope, so the table is closed before
        // the config is changed and the folders are removed.
        auto vaultTable = Table::open(ws.vaultTable(), QStringLiteral("246813"));
        QVERIFY(vaultTable && vaultTable->setPassword(QStringLiteral("anders")));
    }
    // The config's access password is changed to match, so both disagree with the first run's
    // value.
    QVERIFY(vault::writeAccessPassword(ws.configFile(), QStringLiteral("anders")));
    // Removes program folders, the tools area and the leave template, leaving the config in place
    // so the next start is not a first run.
    QVERIFY(QDir(ws.program(QStringLiteral("tools"))).removeRecursively());
    QVERIFY(QDir(ws.program(QStringLiteral("个人资源"))).removeRecursively());
    QVERIFY(QDir(ws.program(QStringLiteral("系统设置"))).removeRecursively());
    QVERIFY(QDir(ws.toolsArea()).removeRecursively());
    QVERIFY(QFile::remove(leaveTemplate));

    MainWindow second(env.context, env.options());
    QVERIFY(second.startUp());
    QVERIFY(second.isVisible());  // not a first run
    QVERIFY(Table::open(ws.toolTabsTable()));
    QVERIFY(Table::open(ws.toolItemsTable()));
    QVERIFY(QFileInfo(ws.toolsArea() + QStringLiteral("/常用")).isDir());
    // The leave template is rewritten from the embedded copy; sizes are compared with the embedded
    // bytes.
    QCOMPARE(QFileInfo(leaveTemplate).size(),
             workbook::embeddedBytes(workbook::Embedded::LeaveTemplate).size());
    QVERIFY(Table::open(ws.memoTable()));
    // The test expects the vault and the config to be back on the password the first run used, the
    // one the table was opened with above.
    QVERIFY(Table::open(ws.vaultTable(), QStringLiteral("246813")));
    QCOMPARE(vault::readAccessPassword(ws.configFile()).value_or(QString()),
             QStringLiteral("246813"));
    // The settings area's subfolders are made again.
    QVERIFY(QFileInfo(ws.program(QStringLiteral("系统设置/作息"))).isDir());
    QVERIFY(QFileInfo(ws.program(QStringLiteral("系统设置/课表"))).isDir());
}

void MainWindowTest::residentWindowOutlivesAnOpenBox_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("close from the tray") << "关闭课表窗口";
    QTest::newRow("exit") << "退出程序";
}

void MainWindowTest::residentWindowOutlivesAnOpenBox() {
    QFETCH(QString, command);
    Env env;
    env.setUpWorkspace();
    // std::optional lets the test destroy the window at a chosen moment with reset(), as at the
    // end of main().
    std::optional<MainWindow> window(std::in_place, env.context, env.options());
    QVERIFY(window->startUp());
    // A QPointer, so the test can see when the memo page is destroyed.
    QPointer<ResidentPage> page = window->residentWindow()->page(ResidentWindow::Memo);
    bool boxReturned = false;
    bool pageAliveAfterBox = false;
    // Using the page as context, the lambda runs only once exec() below has started the event
    // loop, and is dropped if the page is already gone.
    QTimer::singleShot(0, page, [&] {
        // The box is owned by the page, so destroying the page too early would destroy the box
        // while its exec() still runs.
        QPointer<QMessageBox> box =
            new QMessageBox(QMessageBox::Information, QStringLiteral("信息："), QStringLiteral("…"),
                            QMessageBox::Ok, page);
        // The tray command arrives while the box waits for its answer.
        QTimer::singleShot(0, &*window, [&window, box, command] {
            trayItem(*window, command)->trigger();
            // After the command the resident window is either gone or hidden.
            QVERIFY(!window->residentWindow() || !window->residentWindow()->isVisible());
            // The box may already be gone, so the QPointer is checked before it is accepted.
            if (box) box->accept();
        });
        // A nested loop: the page must survive until this call returns.
        box->exec();
        boxReturned = true;
        // Recorded after exec() returns, to show that the page outlived the box's code.
        pageAliveAfterBox = !page.isNull();
        delete box.data();
    });
    // A program's own event loop, as under main(): the box's loop runs inside it.
    connect(page, &QObject::destroyed, qApp, [] { QCoreApplication::exit(0); });
    // Scoped to this run: a guard left armed would end the next data row's loop.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    // exec() returns 0 only if the page was destroyed inside the loop; 1 means the guard fired
    // after ten seconds.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(boxReturned);
    QVERIFY(pageAliveAfterBox);
    window.reset();          // the end of main()
    QVERIFY(page.isNull());  // gone once the box's code had returned
    // After an exit from the tray the outline keys must have been written despite the open box.
    if (command == QLatin1String("退出程序"))
        QCOMPARE(profile::read(env.workspace.configFile(), QStringLiteral("退出时选中的书"),
                               QStringLiteral("第几本书")),
                 QStringLiteral("-1"));
}

void MainWindowTest::exitWritesQueuedExportsOrNamesThem_data() {
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("written");
    // With a long wait the exit sees the blocking job finish and writes both exports; with 100 ms
    // it gives up first.
    QTest::newRow("finished before the end") << 20000 << true;
    QTest::newRow("running job too slow") << 100 << false;
}

void MainWindowTest::exitWritesQueuedExportsOrNamesThem() {
    QFETCH(int, waitMs);
    QFETCH(bool, written);
    Env env;
    env.setUpWorkspace();
    MainWindow::Options options = env.options();
    // The longest time the exit waits for queued workbook jobs.
    options.exitWaitMs = waitMs;
    MainWindow window(env.context, options);
    QVERIFY(window.startUp());

    // A running job that takes a while, and two exports queued behind it.
    std::atomic<bool> release{false};
    // A job that blocks the workbook queue until `release` is set, so the two exports queue behind
    // it.
    env.workbooks.submit<int>(
        &window,
        [&release] {
            while (!release) QThread::msleep(5);
            return 0;
        },
        [](int) {});
    const QStringList paths = {env.tw.file(QStringLiteral("out/花名册.xlsx")),
                               env.tw.file(QStringLiteral("out/请假.xlsx"))};
    // Both exports are queued while the first job still runs.
    for (const QString& path : paths)
        listexport::write(
            env.context, &window, path,
            {QStringLiteral("标题"), {QStringLiteral("姓名")}, {{QStringLiteral("张三")}}});
    // Only the written row releases the job, 200 ms in, while the exit is already waiting.
    std::thread releaser;
    if (written)
        releaser = std::thread([&release] {
            QThread::msleep(200);
            release = true;
        });

    // The exit waits on the queue for up to exitWaitMs.
    trayItem(window, QStringLiteral("退出程序"))->trigger();
    if (releaser.joinable()) releaser.join();
    // Set in both rows so the blocked job ends before the environment is destroyed.
    release = true;
    for (const QString& path : paths) {
        QCOMPARE(QFileInfo::exists(path), written);
        // In the slow row the last prompt names each export that was not written, in native
        // separators; in the other row no prompt appears.
        QCOMPARE(env.prompter.lastText().contains(QDir::toNativeSeparators(path)), !written);
    }
    if (written) QVERIFY(env.prompter.messages.isEmpty());
}

void MainWindowTest::startUpSemesterFollowsTheClock_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("semester");
    QTest::addColumn<QStringList>("leaveSemesters");
    // Each row gives a date, the start-up semester it should yield, and the semesters the leave
    // box offers; a January date still belongs to the previous year's second semester.
    QTest::newRow("March") << QDate(2025, 3, 2) << "2025上期" << QStringList{"2025上期"};
    QTest::newRow("September") << QDate(2025, 9, 1) << "2025下期"
                               << QStringList{"2025上期", "2025下期"};
    QTest::newRow("January") << QDate(2025, 1, 5) << "2024下期"
                             << QStringList{"2024下期", "2025上期"};
}

void MainWindowTest::startUpSemesterFollowsTheClock() {
    QFETCH(QDate, today);
    QFETCH(QString, semester);
    Env env;
    // The clock is set before the set-up, so the semester folders and tables follow the chosen
    // date.
    env.clock.set(QDateTime(today, QTime(8, 0)));
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    QCOMPARE(window.state().startupSemester, semester);
    QVERIFY(QFileInfo(env.workspace.classArea() + QStringLiteral("/花名册/") + semester).isDir());
    // The start opens or makes the semester's roster and leave tables.
    QVERIFY(Table::open(env.workspace.rosterTable(semester)));
    QVERIFY(Table::open(env.workspace.leaveTable(semester)));
    // The leave tab's box offers its semesters with the table's semester selected.
    QFETCH(QStringList, leaveSemesters);
    auto* leaveBox = window.page(MainWindow::PageClass)
                         ->findChild<QComboBox*>(QStringLiteral("班级管理_请假管理_组合框_学期"));
    QVERIFY(leaveBox);
    QStringList offered;
    for (int i = 0; i < leaveBox->count(); ++i) offered << leaveBox->itemText(i);
    // The offered semesters must match the row's list in order, with the start-up semester
    // selected.
    QCOMPARE(offered, leaveSemesters);
    QCOMPARE(leaveBox->currentText(), semester);
}

// The settings page's new access password reaches a vault open in the resident window at once:
// locked, back on "课表".
void MainWindowTest::changingTheAccessPasswordLocksTheOpenVault() {
    Env env;
    env.setUpWorkspace();
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    ResidentWindow& resident = *window.residentWindow();
    // The vault page exists in the resident window from the start.
    QVERIFY(resident.page(ResidentWindow::Vault));
    // The unlock prompt that selecting the vault raises reads this queued input.
    env.prompter.inputs.enqueue(QStringLiteral("246813"));
    resident.selectPage(ResidentWindow::Vault);
    auto* vault = resident.findChild<VaultPage*>();
    QVERIFY(vault && vault->isUnlocked());

    window.navigation()->setCurrentIndex(MainWindow::PageSettings);
    QWidget* settings = window.page(MainWindow::PageSettings);
    // The old password is entered and confirmed before a new one can be set.
    settings->findChild<QLineEdit*>(QStringLiteral("系统设置_编辑框_原密码"))
        ->setText(QStringLiteral("246813"));
    settings->findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_原密码"))->click();
    settings->findChild<QLineEdit*>(QStringLiteral("系统设置_编辑框_设置新密码"))
        ->setText(QStringLiteral("新的密码"));
    settings->findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_密码生效"))->click();
    // The vault open in the resident window is locked at once, and the resident window goes back
    // to its timetable tab.
    QVERIFY(!vault->isUnlocked());
    QCOMPARE(resident.tabs()->currentIndex(), int(ResidentWindow::Timetable));
    window.exitProgram();
}

// QTEST_MAIN supplies main() with an application object, and the .moc include is needed because
// the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
