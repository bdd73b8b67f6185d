#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSessionManager>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "app/Pages.h"
#include "app/WorkFolderWindow.h"
#include "appearance/HotKeySetting.h"
#include "appearance/SettingsPage.h"
#include "appearance/StartAtLogin.h"
#include "backup/BackupPanel.h"
#include "classes/PickerWindow.h"
#include "frame/AppContext.h"
#include "frame/DeferredPage.h"
#include "frame/MainPage.h"
#include "frame/ProgramIcon.h"
#include "platform/Clock.h"
#include "platform/HotKey.h"
#include "platform/Shell.h"
#include "platform/Prompter.h"
#include "platform/WindowLayer.h"
#include "resident/ResidentWindow.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/StartupRepair.h"
#include "workspace/Workspace.h"

MainWindow::MainWindow(AppContext& context, Options options, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_options(std::move(options)) {
    setObjectName(QStringLiteral("启动窗口"));
    setWindowTitle(QStringLiteral("@Zevrin2.1 "));
    setWindowIcon(programIcon());
    windowlayer::setNaturalSize(this, QSize(728, 602));
    m_trayAvailable = m_options.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());

    m_navigation = new QTabWidget(this);
    m_navigation->setObjectName(QStringLiteral("启动窗口_选择夹_导航"));
    setCentralWidget(m_navigation);

    // The settings page is made the first time it is shown; then it is connected to the window.
    auto settingsBuilt = [this](SettingsPage* settings) {
        connect(settings, &SettingsPage::reopenResidentWindowRequested, this,
                &MainWindow::reopenResidentWindow);
        connect(settings, &SettingsPage::exitRequested, this, &MainWindow::exitProgram);
        connect(settings, &SettingsPage::hotKeyChosen, this, &MainWindow::chooseHotKey);
        settings->setExitButtonVisible(!m_trayAvailable);
        settings->readStartAtLogin();
        if (m_started) showHotKeyState(settings);
        if (auto* backups = settings->findChild<backup::BackupPanel*>())
            backups->setRunner([this](const auto& replace) { reloadAfter(replace); });
    };
    connect(&m_state, &MainState::pickRequested, this, &MainWindow::openPicker);
    m_pages = {pages::makeToolsPage(context, m_state, m_navigation),
               pages::makeClassPage(context, m_state, m_navigation),
               pages::makeLessonsPage(context, m_state, m_navigation),
               pages::makeSettingsPage(context, m_state, m_navigation, settingsBuilt)};
    const QString titles[PageCount] = {QStringLiteral("我的工具"), QStringLiteral("班级管理"),
                                       QStringLiteral("备课管理"), QStringLiteral("系统设置")};

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("状态条1"));
    setStatusBar(status);
    for (int i = 0; i < 3; ++i) {
        m_statusParts[i] = new QLabel(status);
        m_statusParts[i]->setObjectName(QStringLiteral("状态条1_%1").arg(i + 1));
        status->addWidget(m_statusParts[i], i == 0 ? 2 : 1);
    }

    for (int i = 0; i < PageCount; ++i) {
        m_navigation->addTab(m_pages[i], titles[i]);
        // Each page keeps its own status texts; the bar shows those of the page in view.
        connect(m_pages[i], &MainPage::statusText, this, [this, i](int part, const QString& text) {
            if (part < 0 || part >= int(m_statusParts.size())) return;
            m_pageStatus[i][part] = text;
            if (m_navigation->currentIndex() == i) m_statusParts[part]->setText(text);
        });
        // Out of the way once a tool is opened; without a tray the window stays, since a hidden
        // one could only come back through a second start.
        connect(m_pages[i], &MainPage::hideMainWindowRequested, this, [this] {
            if (m_trayAvailable) hide();
        });
        connect(m_pages[i], &MainPage::showRequested, this, [this, i] {
            m_navigation->setCurrentIndex(i);
            windowlayer::bringForward(this, false);
        });
    }
    connect(m_navigation, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);

    // The hot key's receiver on page 0: never shown, it only owns the key while the program runs.
    m_hotKeyLabel = new QLabel(m_pages[PageTools]);
    m_hotKeyLabel->setObjectName(QStringLiteral("启动窗口_标签_热键"));
    m_hotKeyLabel->hide();

    buildTray();

    // At the end of a session the program is not asked through its tray: keep what it would write.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (!m_started) return;
        if (m_resident) m_resident->saveSettings();
        for (MainPage* page : m_pages) page->saveSettings();
    });
}

MainWindow::~MainWindow() {
    closeDown();
}

MainPage* MainWindow::page(int index) const {
    return builtPage(m_pages.at(index));
}

bool MainWindow::hotKeyRegistered() const {
    return m_hotKey && m_hotKey->isRegistered();
}

void MainWindow::buildTray() {
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("托盘事件"));
    auto addItem = [this](const QString& text, auto slot) {
        QAction* action = m_trayMenu->addAction(text);
        action->setObjectName(text);
        connect(action, &QAction::triggered, this, slot);
    };
    addItem(QStringLiteral("显示程序"), [this] { toggleMainWindow(true); });
    addItem(QStringLiteral("关闭课表窗口"), [this] { closeResidentWindow(); });
    m_trayMenu->addSeparator();
    addItem(QStringLiteral("退出程序"), [this] { exitProgram(); });

    m_trayClick = new QTimer(this);
    m_trayClick->setSingleShot(true);
    m_trayClick->setInterval(QApplication::doubleClickInterval());
    connect(m_trayClick, &QTimer::timeout, this, [this] { toggleMainWindow(false); });

    m_tray = new QSystemTrayIcon(programIcon(), this);
    m_tray->setToolTip(QStringLiteral("Zevrin2.1"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActivated);
}

bool MainWindow::startUp() {
    Workspace& ws = m_context.workspace;
    const QString configNotice = startup::tidyProgramFolder(ws);
    if (!configNotice.isEmpty()) m_context.prompter.message(configNotice, QStringLiteral("提示"));
    startatlogin::removeStale(m_context.shell.startupFolder());

    // No configuration file, or one without a work folder the program can use: nothing usable
    // was set up yet, so the user is asked (again).
    bool firstRun = false;
    if (!startup::hasUsableWorkFolder(ws)) {
        WorkFolderWindow window(ws, m_context.prompter, this);
        m_asking = &window;
        const bool saved = m_options.runWorkFolderWindow ? m_options.runWorkFolderWindow(window)
                                                         : window.exec() == QDialog::Accepted;
        m_asking = nullptr;
        if (!saved || !startup::hasUsableWorkFolder(ws)) return false;
        firstRun = true;
    }
    // From here on the pages own settings worth keeping; an abandoned first run writes nothing.
    m_started = true;

    m_navigation->setCurrentIndex(PageTools);
    ws.loadAreas();

    // Page 0: tool tables and the tools area, then the tabs and the first tab's list.
    startup::repairTools(ws);
    startup::repairToolsArea(ws);
    m_pages[PageTools]->startUp();
    const QString toolTab = m_state.currentToolTab;
    const QString toolFolder = m_state.currentFolder;
    const QString toolTable = m_state.currentListTable;

    // Page 1: class folders, templates, the semesters with their folders and tables, then the
    // lists.
    startup::repairClassFolders(ws);
    startup::repairClassTemplates(ws);
    const QDate today = m_context.clock.now().date();
    m_state.startupSemester = startup::prepareRosterSemesters(ws, today).selectedLabel();
    startup::prepareLeaveSemesters(ws, today);
    m_pages[PageClass]->startUp();

    // Page 2: the outline with the last selection.
    m_pages[PageLessons]->startUp();

    // The first page is the one shown: its folder and list are the current ones again.
    m_state.currentToolTab = toolTab;
    m_state.currentFolder = toolFolder;
    m_state.currentListTable = toolTable;

    const QString vaultNotice = startup::repairPersonal(ws);
    if (!vaultNotice.isEmpty()) m_context.prompter.message(vaultNotice, QStringLiteral("提示"));
    startup::repairSettings(ws);

    openResidentWindow();

    // Page 3: skins.
    m_pages[PageSettings]->startUp();

    startHotKey();

    m_tray->show();

    // Page 3: the start-with-the-system box, when the page exists; a page built later reads it
    // then.
    if (MainPage* settings = existingPage(m_pages[PageSettings]))
        static_cast<SettingsPage*>(settings)->readStartAtLogin();

    // The first start ends in the tray with the resident window in view. Without a notification
    // area the main window stays, or the user could not reach the program again.
    if (firstRun && m_trayAvailable) {
        hide();
        // Once, so that a new teacher finds the window that went into the tray.
        QString hint = QStringLiteral("主窗口在托盘中，双击图标打开");
        // A key the desktop binds may be another than the one asked for.
        if (hotKeyRegistered() && !m_hotKey->throughDesktop())
            hint = QStringLiteral("主窗口在托盘中，双击图标或按 %1 打开")
                       .arg(hotkeysetting::text(m_hotKey->key()));
        m_tray->showMessage(QStringLiteral("Zevrin2.1"), hint, QSystemTrayIcon::Information, 15000);
        emit trayMessageShown(hint);
    } else {
        show();
        windowlayer::keepOnScreen(this);
    }
    // The taken key is said where it is chosen, and at the tray, not in a box at every start.
    if (m_hotKeyResult == int(HotKey::Result::Taken) && m_trayAvailable) {
        const QString taken = hotKeyStateText() + QStringLiteral("。请在“系统设置”中换一个。");
        m_tray->showMessage(QStringLiteral("Zevrin2.1"), taken, QSystemTrayIcon::Warning, 15000);
        emit trayMessageShown(taken);
    }
    return true;
}

void MainWindow::startHotKey() {
    m_hotKeyWanted = hotkeysetting::read(m_context.workspace);
    if (m_options.useHotKey) {
        m_hotKey = m_options.hotKeyBackend ? new HotKey(m_options.hotKeyBackend, m_hotKeyLabel)
                                           : new HotKey(m_hotKeyLabel);
        connect(m_hotKey, &HotKey::activated, this, [this] { toggleMainWindow(true); });
        if (m_hotKeyWanted) m_hotKeyResult = int(m_hotKey->registerKey(*m_hotKeyWanted));
    }
    showHotKeyState();
}

QString MainWindow::hotKeyStateText() const {
    if (!m_hotKey || !m_hotKey->isAvailable())
        return QStringLiteral("这个桌面不支持全局热键（例如 Wayland）");
    if (!m_hotKeyWanted) return QStringLiteral("不使用全局热键");
    const QString key = hotkeysetting::text(*m_hotKeyWanted);
    switch (HotKey::Result(m_hotKeyResult.value_or(int(HotKey::Result::Unavailable)))) {
        case HotKey::Result::Registered:
            // The desktop binds it: it may ask first, and its own settings can change the key.
            if (m_hotKey->throughDesktop())
                return QStringLiteral("由桌面绑定（首选 %1，可在桌面的快捷键设置中更改）").arg(key);
            return QStringLiteral("正在使用 %1").arg(key);
        case HotKey::Result::Taken:
            return QStringLiteral("%1 已被其他程序占用，没有生效").arg(key);
        case HotKey::Result::Unsupported:
            return QStringLiteral("%1 不能用作全局热键").arg(key);
        case HotKey::Result::Unavailable:
            break;
    }
    return QStringLiteral("这个桌面不支持全局热键（例如 Wayland）");
}

QString MainWindow::hotKeyHelpLine() const {
    if (hotKeyRegistered() && m_hotKey->throughDesktop())
        return QStringLiteral("· 全局热键由桌面绑定（首选 %1）：按桌面为本程序设置的键可随时显示或隐藏"
                              "主窗口。")
            .arg(hotkeysetting::text(m_hotKey->key()));
    if (hotKeyRegistered())
        return QStringLiteral("· 按 %1 可随时显示或隐藏主窗口（全局热键）。")
            .arg(hotkeysetting::text(m_hotKey->key()));
    if (!m_hotKey || !m_hotKey->isAvailable())
        return QStringLiteral("· 这个桌面不支持全局热键：再次启动程序就会显示主窗口。");
    if (!m_hotKeyWanted) return QStringLiteral("· 全局热键已关闭：再次启动程序就会显示主窗口。");
    return QStringLiteral("· 全局热键") + hotKeyStateText() + QStringLiteral("，请在上面换一个。");
}

void MainWindow::showHotKeyState(SettingsPage* settings) {
    if (!settings) settings = static_cast<SettingsPage*>(existingPage(m_pages[PageSettings]));
    if (!settings) return;
    settings->setDesktopHelp(m_trayAvailable, hotKeyHelpLine());
    const bool available = m_hotKey && m_hotKey->isAvailable();
    const QKeySequence shown = hotKeyRegistered() ? QKeySequence(m_hotKey->key())
                               : m_hotKeyWanted   ? QKeySequence(*m_hotKeyWanted)
                                                  : QKeySequence();
    settings->showHotKey(shown, hotKeyStateText(), available);
}

void MainWindow::chooseHotKey(const QKeySequence& key) {
    Prompter& prompter = m_context.prompter;
    const QString title = QStringLiteral("提示");
    if (!m_hotKey || !m_hotKey->isAvailable()) {
        prompter.message(QStringLiteral("这个桌面不支持全局热键，再次启动程序就会显示主窗口。"),
                         title);
        showHotKeyState();
        return;
    }
    std::optional<QKeyCombination> wanted;
    if (!key.isEmpty()) {
        wanted = key[0];
        if (!hotkeysetting::isUsable(*wanted)) {
            prompter.message(
                QStringLiteral("“%1”不能用作全局热键：请按一个带 Ctrl、Alt 或 Win 键的组合键"
                               "（F1 等功能键也可以单独使用）。")
                    .arg(hotkeysetting::text(*wanted)),
                title, Prompter::Buttons::Ok, Prompter::Icon::Warning);
            showHotKeyState();
            return;
        }
        const auto result = m_hotKey->registerKey(*wanted);
        if (result != HotKey::Result::Registered) {
            // The key held so far stays in force and stays saved.
            prompter.message(
                result == HotKey::Result::Taken
                    ? QStringLiteral("“%1”已被其他程序占用，不能用作全局热键。请换一个组合键。")
                          .arg(hotkeysetting::text(*wanted))
                    : QStringLiteral("“%1”不能用作全局热键，请换一个组合键。")
                          .arg(hotkeysetting::text(*wanted)),
                title, Prompter::Buttons::Ok, Prompter::Icon::Warning);
            showHotKeyState();
            return;
        }
        m_hotKeyResult = int(result);
    } else {
        m_hotKey->unregister();
        m_hotKeyResult.reset();
    }
    m_hotKeyWanted = wanted;
    if (!hotkeysetting::write(m_context.workspace, wanted))
        prompter.message(
            QStringLiteral("无法写入配置文件“%1”，这次的设置没有保存。请检查磁盘空间和文件权限。")
                .arg(m_context.workspace.configFile()),
            title, Prompter::Buttons::Ok, Prompter::Icon::Warning);
    showHotKeyState();
}

void MainWindow::openResidentWindow() {
    m_resident = std::make_unique<ResidentWindow>(m_context, m_state, &pages::makeResidentPage);
    m_resident->setWindowIcon(programIcon());
    connect(m_resident.get(), &ResidentWindow::activated, this,
            [this] { windowlayer::setAlwaysOnTop(this, false); });
    connect(m_resident.get(), &ResidentWindow::pickRequested, &m_state,
            &MainState::pickRequested);
    m_resident->setCloseGuard([this] { return mayHideLastWindow(m_resident.get()); });
    m_resident->startUp();
    m_resident->moveToStartPosition();
    m_resident->selectPage(ResidentWindow::Timetable);
    m_resident->show();
}

void MainWindow::openPicker() {
    if (!m_picker) {
        m_picker = std::make_unique<PickerWindow>(m_context, m_state);
        m_picker->setWindowIcon(programIcon());
    }
    m_picker->open();
}

void MainWindow::toggleMainWindow(bool topmost) {
    // A minimised window is out of sight too: the user asking for the program wants it back.
    if (isVisible() && !isMinimized()) {
        hide();
        showResidentWindow();
    } else {
        comeForward(topmost);
    }
}

void MainWindow::comeForward(bool topmost) {
    // The resident window first and without activation, so the main window ends on top with the
    // focus.
    showResidentWindow();
    if (m_lastPosition && !isVisible()) move(*m_lastPosition);
    // A box still waiting for its answer blocks this window: it comes forward in front, and the
    // window is not put above everything, where it would cover the box and look frozen.
    QWidget* box = QApplication::activeModalWidget();
    if (box == this) box = nullptr;
    windowlayer::bringForward(this, topmost && !box);
    // Where it was may no longer hold it: a skin made it larger, the screen became smaller.
    windowlayer::keepOnScreen(this);
    if (box) {
        box->raise();
        box->activateWindow();
    }
}

void MainWindow::showResidentWindow() {
    if (!m_resident || (m_resident->isVisible() && !m_resident->isMinimized())) return;
    ResidentWindow* resident = m_resident.get();
    const bool quiet = resident->testAttribute(Qt::WA_ShowWithoutActivating);
    resident->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (resident->isMinimized())
        resident->setWindowState(resident->windowState() & ~Qt::WindowMinimized);
    resident->show();
    resident->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

void MainWindow::closeResidentWindow() {
    if (!m_resident) return;
    m_state.residentClosed = true;
    if (!QApplication::activeModalWidget()) {
        m_resident.reset();
        return;
    }
    // A box is open (a tray command reaches the program inside the box's own loop): the code that
    // opened it resumes inside the window's page when it closes. The window goes out of sight now
    // and is destroyed once that loop has been left.
    m_resident->hide();
    m_closingResidents.push_back(std::move(m_resident));
    const int level = QThread::currentThread()->loopLevel();
    auto* timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, [this, timer, level] {
        if (QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() >= level)
            return;
        timer->deleteLater();
        m_closingResidents.clear();
    });
    timer->start();
}

void MainWindow::reopenResidentWindow() {
    if (m_state.residentClosed) {
        openResidentWindow();
        return;
    }
    // Hidden by its close box: on a desktop with neither tray nor global key this button is the
    // only way back.
    if (m_resident) windowlayer::bringForward(m_resident.get(), false);
}

void MainWindow::exitProgram() {
    hide();
    if (m_resident) m_resident->hide();
    finishExports();
    // With a box open the program ends from inside its loop: leaving the loops lets the code that
    // opened the box return first, and the destructor closes down afterwards.
    if (!QApplication::activeModalWidget()) closeDown();
    QCoreApplication::exit(0);
}

void MainWindow::reloadAfter(const std::function<void()>& replaceRecords) {
    hide();
    if (m_resident) m_resident->hide();
    finishExports();
    closeDown();  // the settings the pages write go in before the files are replaced
    replaceRecords();
    m_reloadRequested = true;
    QCoreApplication::exit(0);
}

void MainWindow::finishExports() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList notWritten = m_context.workbooks.finishPending(m_options.exitWaitMs);
    // The outcomes of the finished jobs (a failed export's message) are shown before the end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QGuiApplication::restoreOverrideCursor();
    if (notWritten.isEmpty()) return;
    m_context.prompter.message(QStringLiteral("程序退出前以下导出没有完成，这些文件没有写入：\n%1")
                                   .arg(notWritten.join(u'\n')),
                               Prompter::kDefaultTitle, Prompter::Buttons::Ok,
                               Prompter::Icon::Warning);
}

void MainWindow::bringForward() {
    // Still asking for the work folder: the question is what the user has to see, not a window
    // whose pages are not set up yet.
    if (m_asking) {
        windowlayer::bringForward(m_asking, false);
        return;
    }
    if (!m_started) return;
    comeForward(true);
}

void MainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) {
        m_trayClick->stop();
        toggleMainWindow(false);
        return;
    }
    // Status-notifier trays report single clicks only (a double click arrives as two): there a
    // click that no second click follows toggles, or the icon would do nothing at all. A tray that
    // reports double clicks leaves single clicks alone; waiting there to see whether a second
    // click follows raced with the double click itself: while the program was still busy after
    // its start the wait ran out before the second click was read, and the first double click
    // toggled twice.
    if (reason == QSystemTrayIcon::Trigger && !trayReportsDoubleClicks()) m_trayClick->start();
}

bool MainWindow::trayReportsDoubleClicks() const {
    if (m_options.trayReportsDoubleClicks) return *m_options.trayReportsDoubleClicks;
#ifdef Q_OS_WIN
    return true;
#else
    // Without a status-notifier host Qt docks a small window of its own into the X11
    // notification area; that window reports double clicks.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* w) { return w->inherits("QSystemTrayIconSys"); });
#endif
}

void MainWindow::hideEvent(QHideEvent* event) {
    if (!isMinimized()) m_lastPosition = pos();
    QMainWindow::hideEvent(event);
}

void MainWindow::closeDown() {
    if (m_closedDown) return;
    m_closedDown = true;
    // The resident window first: its pages write the timetable settings.
    m_resident.reset();
    m_closingResidents.clear();
    m_picker.reset();
    if (m_started)
        for (MainPage* page : m_pages) page->saveSettings();
    if (m_hotKey) m_hotKey->unregister();
    if (m_tray) m_tray->hide();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_closedDown) {
        event->accept();
        return;
    }
    event->ignore();
    if (mayHideLastWindow(this)) hide();
}

bool MainWindow::mayHideLastWindow(const QWidget* closing) {
    if (m_trayAvailable || m_closedDown) return true;
    // Another window of the program stays in view: the user still has the program in hand.
    for (const QWidget* w :
         {static_cast<const QWidget*>(this), static_cast<const QWidget*>(m_resident.get())})
        if (w && w != closing && w->isVisible() && !w->isMinimized()) return true;
    // No tray to come back from, and a minimised window cannot be brought back on a desktop
    // without a task bar: the program would run on with no window.
    const int exit = m_context.prompter.choose(
        QStringLiteral("这个桌面没有托盘，关闭最后一个窗口后程序就看不见了。要退出程序吗？"),
        QStringLiteral("提示"), {QStringLiteral("退出程序"), QStringLiteral("取消")}, 1);
    if (exit != 0) return false;
    QMetaObject::invokeMethod(this, &MainWindow::exitProgram, Qt::QueuedConnection);
    return true;
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        windowlayer::setAlwaysOnTop(this, isActiveWindow());
    QMainWindow::changeEvent(event);
}

void MainWindow::onPageChanged(int index) {
    if (index < 0 || index >= PageCount) return;
    for (int part = 0; part < int(m_statusParts.size()); ++part)
        m_statusParts[part]->setText(m_pageStatus[index][part]);
    m_pages[index]->pageShown();
}
