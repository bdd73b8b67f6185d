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

#include "app/Pages.h"
#include "app/WorkFolderWindow.h"
#include "appearance/SettingsPage.h"
#include "appearance/StartAtLogin.h"
#include "frame/AppContext.h"
#include "frame/DeferredPage.h"
#include "frame/MainPage.h"
#include "frame/ProgramIcon.h"
#include "platform/Prompter.h"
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
    resize(728, 602);
    m_trayAvailable = m_options.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());

    m_navigation = new QTabWidget(this);
    m_navigation->setObjectName(QStringLiteral("启动窗口_选择夹_导航"));
    setCentralWidget(m_navigation);

    // The settings page is made the first time it is shown; then it is connected to the window.
    auto settingsBuilt = [this](SettingsPage* settings) {
        connect(settings, &SettingsPage::reopenResidentWindowRequested, this,
                &MainWindow::reopenResidentWindow);
        connect(settings, &SettingsPage::exitRequested, this, &MainWindow::exitProgram);
        settings->setExitButtonVisible(!m_trayAvailable);
        settings->readStartAtLogin();
    };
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
        connect(m_pages[i], &MainPage::hideMainWindowRequested, this, &QWidget::hide);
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

    if (m_options.useHotKey) {
        m_hotKey = new HotKey(m_hotKeyLabel);
        connect(m_hotKey, &HotKey::activated, this, [this] { toggleMainWindow(true); });
        m_hotKey->registerCtrlQ();  // a desktop without global keys is no reason to complain
    }

    m_tray->show();

    // Page 3: the start-with-the-system box, when the page exists; a page built later reads it
    // then.
    if (MainPage* settings = existingPage(m_pages[PageSettings]))
        static_cast<SettingsPage*>(settings)->readStartAtLogin();

    // The first start ends in the tray with the resident window in view. Without a notification
    // area the main window stays, or the user could not reach the program again.
    if (firstRun && m_trayAvailable)
        hide();
    else
        show();
    return true;
}

void MainWindow::openResidentWindow() {
    m_resident = std::make_unique<ResidentWindow>(m_context, m_state, &pages::makeResidentPage);
    m_resident->setWindowIcon(programIcon());
    connect(m_resident.get(), &ResidentWindow::activated, this,
            [this] { windowlayer::setAlwaysOnTop(this, false); });
    m_resident->startUp();
    m_resident->moveToStartPosition();
    m_resident->selectPage(ResidentWindow::Timetable);
    m_resident->show();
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
        m_trayReportsDoubleClicks = true;
        m_trayClick->stop();
        toggleMainWindow(false);
        return;
    }
#ifndef Q_OS_WIN
    // Status-notifier trays report single clicks only: there a click that no double click follows
    // toggles, or the tray icon would do nothing at all. A tray that has reported a double click
    // keeps the double click.
    if (reason == QSystemTrayIcon::Trigger && !m_trayReportsDoubleClicks) m_trayClick->start();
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
    // Without a notification area a hidden window could only come back through the hot key.
    if (m_trayAvailable)
        hide();
    else
        showMinimized();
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
