// The resident window frame: pages, timers, idle return, activation look, hide on close.
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "frame/ResidentPage.h"
#include "platform/WindowLayer.h"
#include "resident/ResidentWindow.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestContext.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {
struct Env : TestContext {
    MainState state;
    Env() { setup::firstRunSetUp(workspace, tw.workDir()); }
};

// Looks a timer up among the window's children by its object name; the result is null when no
// child timer has that name.
QTimer* timer(ResidentWindow& w, const char* name) {
    return w.findChild<QTimer*>(QString::fromUtf8(name));
}
}  // namespace

class ResidentWindowTest : public QObject {
    Q_OBJECT

private slots:
    void frame();
    void timersFollowStartUpAndPages();
    void idleReturnAfterExactly120TicksOncePerStretch();
    void mouseOverAnyControlOfThePagesCountsAsActivity();
    void hidesOnClose();
    void activationLook();
    void startPositionStaysOnTheScreen();
};

// residentClosed is set before construction so that its being false after startUp shows that
// startUp itself clears it.
void ResidentWindowTest::frame() {
    Env env;
    env.state.residentClosed = true;
    ResidentWindow w(env.context, env.state);
    QVERIFY(w.isWindow());
    QVERIFY(!w.parentWidget());
    QCOMPARE(w.windowTitle(), QStringLiteral("多功能常驻窗口"));
    QCOMPARE(w.size(), QSize(600, 513));
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("常驻_高级选择夹"));
    QVERIFY(tabs);
    // The tab texts are checked in order: index 0 is the timetable page, and later tests use
    // indices 1 to 4 for the other pages.
    const QStringList texts = {"课表", "备忘", "请假", "加班", "密码箱"};
    QCOMPARE(tabs->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) QCOMPARE(tabs->tabText(i), texts[i]);
    w.startUp();
    QVERIFY(!env.state.residentClosed);

    // A page asks for another page.
    emit w.page(ResidentWindow::Vault)->selectPageRequested(ResidentWindow::Leave);
    // The page's request is routed to the tab widget by the window, without the test calling
    // selectPage.
    QCOMPARE(tabs->currentIndex(), int(ResidentWindow::Leave));
}

// All three timers exist from construction, but none is expected to be running before startUp.
void ResidentWindowTest::timersFollowStartUpAndPages() {
    Env env;
    ResidentWindow w(env.context, env.state);
    QTimer* timetable = timer(w, "常驻窗口_课表_时钟");
    QTimer* memo = timer(w, "常驻窗口_备忘_时钟");
    QTimer* idle = timer(w, "常驻窗口_密码箱_时钟_自动锁定");
    QVERIFY(timetable && memo && idle);
    QVERIFY(!timetable->isActive());  // only once the timetable is loaded

    w.startUp();
    for (QTimer* t : {timetable, memo}) {
        QVERIFY(t->isActive());
        QCOMPARE(t->interval(), 1000);
    }
    QVERIFY(!idle->isActive());  // on "课表" nothing returns anywhere
    // Each of pages 1 to 4 starts the idle timer at one tick per second; only page 0 stops it
    // again.
    for (int page : {1, 2, 3, 4}) {
        w.selectPage(page);
        QVERIFY(idle->isActive());
        QCOMPARE(idle->interval(), 1000);
    }
    // Returning to the timetable stops only the idle timer; the two clock timers keep running.
    w.selectPage(0);
    QVERIFY(!idle->isActive());
    QVERIFY(timetable->isActive());
    QVERIFY(memo->isActive());
}

void ResidentWindowTest::idleReturnAfterExactly120TicksOncePerStretch() {
    Env env;
    ResidentWindow w(env.context, env.state);
    w.startUp();
    w.selectPage(ResidentWindow::Memo);
    // 119 ticks leave the page in place; the 120th tick is the one that returns to the timetable.
    for (int i = 0; i < 119; ++i) w.onIdleTick();
    QCOMPARE(w.tabs()->currentIndex(), int(ResidentWindow::Memo));
    w.onIdleTick();
    QCOMPARE(w.tabs()->currentIndex(), int(ResidentWindow::Timetable));

    // Still the same idle stretch: no second return.
    w.selectPage(ResidentWindow::Vault);
    // Ticks keep counting after the return, but without activity in between no further return
    // happens, even after 300 more.
    for (int i = 0; i < 300; ++i) w.onIdleTick();
    QCOMPARE(w.tabs()->currentIndex(), int(ResidentWindow::Vault));

    // A mouse movement starts a new stretch.
    w.onTabMouseMove();
    QCOMPARE(w.idleTicks(), 0);
    for (int i = 0; i < 119; ++i) w.onIdleTick();
    QCOMPARE(w.tabs()->currentIndex(), int(ResidentWindow::Vault));
    w.onIdleTick();
    QCOMPARE(w.tabs()->currentIndex(), int(ResidentWindow::Timetable));

    // The timer itself drives the same tick.
    w.selectPage(ResidentWindow::Overtime);
    QTimer* idle = timer(w, "常驻窗口_密码箱_时钟_自动锁定");
    const int before = w.idleTicks();
    // A 1 ms interval lets the real timer fire within QTRY_VERIFY's timeout, showing that the
    // timer calls the same tick.
    idle->setInterval(1);
    QTRY_VERIFY(w.idleTicks() > before);
}

void ResidentWindowTest::mouseOverAnyControlOfThePagesCountsAsActivity() {
    Env env;
    ResidentWindow w(env.context, env.state);
    w.startUp();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.selectPage(ResidentWindow::Memo);
    for (int i = 0; i < 50; ++i) w.onIdleTick();
    QCOMPARE(w.idleTicks(), 50);

    // A control deep inside a page, without mouse tracking of its own.
    QLabel* inner = w.page(ResidentWindow::Memo)->findChild<QLabel*>();
    QVERIFY(inner);
    QVERIFY(!inner->hasMouseTracking());
    QTest::mouseMove(inner, inner->rect().center());
    // QTRY is used because the move arrives through the event loop, not at once.
    QTRY_COMPARE(w.idleTicks(), 0);

    // Movement elsewhere does not count.
    for (int i = 0; i < 5; ++i) w.onIdleTick();
    QWidget other;
    // With the window at the origin, the other widget starts 20 px right of its frame, so no move
    // passes over the resident window.
    w.move(0, 0);
    other.setGeometry(w.frameGeometry().right() + 20, 10, 80, 40);  // beside it, not over it
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTest::mouseMove(&other, QPoint(5, 5));
    QTest::mouseMove(&other, QPoint(10, 10));
    // The count still holds the 5 ticks taken before the moves, so moves outside the window did
    // not reset it.
    QCOMPARE(w.idleTicks(), 5);
}

void ResidentWindowTest::hidesOnClose() {
    Env env;
    ResidentWindow w(env.context, env.state);
    w.startUp();
    w.show();
    w.selectPage(ResidentWindow::Leave);
    // close() returns false: the window only hides, and it keeps its page and its running timers.
    QVERIFY(!w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.tabs()->currentIndex(), int(ResidentWindow::Leave));  // keeps its state
    QVERIFY(timer(w, "常驻窗口_备忘_时钟")->isActive());             // and keeps running
}

void ResidentWindowTest::activationLook() {
    Env env;
    ResidentWindow w(env.context, env.state);
    w.startUp();
    bool told = false;
    connect(&w, &ResidentWindow::activated, this, [&] { told = true; });
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(told);
    // While active, the window is always on top and fully opaque.
    QVERIFY(windowlayer::isAlwaysOnTop(&w));
    QCOMPARE(w.windowOpacity(), 1.0);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!w.isActiveWindow());
    QVERIFY(!windowlayer::isAlwaysOnTop(&w));
    // When inactive, it drops always-on-top and its opacity becomes 240/255 (about 0.941); the
    // 0.01 tolerance allows for a platform rounding the value.
    QVERIFY(qAbs(w.windowOpacity() - 240.0 / 255.0) < 0.01);

    w.selectPage(ResidentWindow::Memo);  // a page switch shows the window opaque
    QCOMPARE(w.windowOpacity(), 1.0);
}

// The window aims for (900, 30) but is clamped so its outer frame stays in the available area.
// Example: a 1920 px wide area starting at 0 with a 616 px frame gives min(900, 1304) = 900; a
// 1280 px area gives min(900, 664) = 664. The +1 is needed because QRect::right() is inclusive.
void ResidentWindowTest::startPositionStaysOnTheScreen() {
    Env env;
    ResidentWindow w(env.context, env.state);
    w.moveToStartPosition();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize outer = w.frameGeometry().size();
    const int x = qMax(area.left(), qMin(900, area.right() + 1 - outer.width()));
    const int y = qMax(area.top(), qMin(30, area.bottom() + 1 - outer.height()));
    QCOMPARE(w.pos(), QPoint(x, y));
    if (area.width() >= 900 + outer.width()) QCOMPARE(w.pos(), QPoint(900, 30));
    // The frame fits in the area unless the screen is narrower than the frame, in which case x is
    // pinned to the area's left edge.
    QVERIFY(area.contains(QRect(w.pos(), outer)) || area.width() < outer.width());
}

QTEST_MAIN(ResidentWindowTest)
#include "tst_resident_window.moc"
