#include "resident/ResidentWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/AppContext.h"
#include "frame/DeferredPage.h"
#include "frame/MainState.h"
#include "frame/ResidentPlaceholderPage.h"
#include "platform/WindowLayer.h"
#include "resident/DutyLine.h"
#include "resident/TimetablePage.h"
#include "workspace/Workspace.h"

namespace {

constexpr double kInactiveOpacity = 240.0 / 255.0;
constexpr int kTickMs = 1000;
const QPoint kStartPosition(900, 30);
// What the five tabs leave of the row in a 600-pixel window (about 330 pixels) is shared by the
// timetable's day, today's duty group (all names in its tooltip) and "随机点名".
constexpr int kPageCornerWidth = 190;
constexpr int kDutyLineWidth = 80;

}  // namespace

ResidentWindow::ResidentWindow(AppContext& context, MainState& state, PageFactory makePage,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_state(state) {
    setObjectName(QStringLiteral("多功能常驻窗口"));
    setWindowTitle(QStringLiteral("多功能常驻窗口"));
    windowlayer::setNaturalSize(this, QSize(600, 513));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("常驻_高级选择夹"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tabs);
    // Beside the tabs, where the row has room: the grid and its buttons fill the timetable page to
    // the window's edge. Today's duty group (all names in its tooltip) and "随机点名".
    auto* corner = new QWidget(m_tabs);
    corner->setObjectName(QStringLiteral("常驻窗口_课堂栏"));
    auto* duty = new DutyLine(context, corner);
    duty->setFixedWidth(kDutyLineWidth);
    duty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(&m_state, &MainState::dutyRotaChanged, duty, &DutyLine::refresh);
    auto* pick = new QToolButton(corner);
    pick->setObjectName(QStringLiteral("常驻窗口_超级按钮_随机点名"));
    pick->setText(QStringLiteral("随机点名"));
    pick->setToolTip(QStringLiteral("从本学期的花名册中随机点一名学生，大字显示"));
    pick->setAutoRaise(true);
    connect(pick, &QToolButton::clicked, this, &ResidentWindow::pickRequested);
    auto* cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 2, 0);
    cornerRow->setSpacing(4);
    cornerRow->addWidget(duty);
    cornerRow->addWidget(pick);
    m_tabs->setCornerWidget(corner, Qt::TopRightCorner);

    const QString titles[PageCount] = {QStringLiteral("课表"), QStringLiteral("备忘"),
                                       QStringLiteral("请假"), QStringLiteral("加班"),
                                       QStringLiteral("密码箱")};
    for (int i = 0; i < PageCount; ++i) {
        ResidentPage* page = makePage ? makePage(i, context, state, m_tabs) : nullptr;
        if (!page) {
            page = i == Timetable ? static_cast<ResidentPage*>(new TimetablePage(context, m_tabs))
                                  : new ResidentPlaceholderPage(titles[i], m_tabs);
        }
        m_pages[i] = page;
    }
    for (int i = 0; i < PageCount; ++i) {
        m_tabs->addTab(m_pages[i], titles[i]);
        connect(m_pages[i], &ResidentPage::selectPageRequested, this, &ResidentWindow::selectPage);
    }
    // The tab row has room to the right of the tabs; the timetable page shows its day there,
    // before today's duty group and "随机点名", narrowed so the three fit beside the five tabs.
    if (QWidget* pageCorner = m_pages[Timetable]->tabCorner()) {
        m_pageCorner = pageCorner;
        pageCorner->setFixedWidth(kPageCornerWidth);
        if (auto* row = qobject_cast<QHBoxLayout*>(m_tabs->cornerWidget()->layout()))
            row->insertWidget(0, pageCorner);
    }

    auto makeTimer = [this](const char* name) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromUtf8(name));
        timer->setInterval(kTickMs);
        return timer;
    };
    m_timetableTimer = makeTimer("常驻窗口_课表_时钟");
    m_memoTimer = makeTimer("常驻窗口_备忘_时钟");
    m_idleTimer = makeTimer("常驻窗口_密码箱_时钟_自动锁定");
    connect(m_timetableTimer, &QTimer::timeout, this, [this] { m_pages[Timetable]->tick(); });
    connect(m_memoTimer, &QTimer::timeout, this, [this] { m_pages[Memo]->tick(); });
    connect(m_idleTimer, &QTimer::timeout, this, &ResidentWindow::onIdleTick);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ResidentWindow::onPageChanged);

    // Mouse movement over any control of the pages counts, whatever the pages put there later;
    // the application filter sees it before the control does.
    qApp->installEventFilter(this);
}

ResidentWindow::~ResidentWindow() {
    qApp->removeEventFilter(this);
    saveSettings();
}

ResidentPage* ResidentWindow::page(int index) const {
    return builtPage(m_pages.at(index));
}

void ResidentWindow::startUp() {
    m_state.residentClosed = false;
    m_context.workspace.loadAreas();
    m_memoTimer->start();
    m_idleTimer->start();

    m_pages[Timetable]->startUp();
    // The highlight starts only when the timetable is loaded.
    m_timetableTimer->start();
    m_pages[Memo]->startUp();
    m_pages[Leave]->startUp();
    m_pages[Overtime]->startUp();
    m_pages[Vault]->startUp();

    onPageChanged(m_tabs->currentIndex());
}

void ResidentWindow::moveToStartPosition() {
    move(kStartPosition);
    windowlayer::keepOnScreen(this);
}

void ResidentWindow::selectPage(int index) {
    if (index < 0 || index >= PageCount) return;
    m_tabs->setCurrentIndex(index);
}

void ResidentWindow::saveSettings() {
    // The timetable page writes "启动课表" and "作息季节"; the other pages keep nothing yet.
    for (ResidentPage* page : m_pages)
        if (page) page->saveSettings();
}

void ResidentWindow::onPageChanged(int index) {
    if (index < 0) return;
    if (index == Timetable)
        m_idleTimer->stop();
    else if (!m_idleTimer->isActive())
        m_idleTimer->start();
    setWindowOpacity(1.0);
    if (m_pageCorner) m_pageCorner->setVisible(index == Timetable);
    if (m_shownPage >= 0 && m_shownPage != index) m_pages[m_shownPage]->pageLeft();
    m_shownPage = index;
    m_pages[index]->pageShown();
}

void ResidentWindow::onIdleTick() {
    ++m_idleTicks;
    if (m_idleTicks == kIdleLimit) selectPage(Timetable);
}

void ResidentWindow::onTabMouseMove() {
    m_idleTicks = 0;
}

void ResidentWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_mayHide && !m_mayHide()) return;
    hide();
}

void ResidentWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) setActiveLook(isActiveWindow());
    QWidget::changeEvent(event);
}

void ResidentWindow::setActiveLook(bool active) {
    if (active) emit activated();
    windowlayer::setAlwaysOnTop(this, active);
    setWindowOpacity(active ? 1.0 : kInactiveOpacity);
}

bool ResidentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_tabs || m_tabs->isAncestorOf(widget)) onTabMouseMove();
    }
    return false;
}
