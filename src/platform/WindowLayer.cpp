#include "platform/WindowLayer.h"

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace windowlayer {

namespace {

const char* const kNaturalSize = "zevrinNaturalSize";
const char* const kFittedSize = "zevrinFittedSize";

// A window manager adds the frame only after the window is shown, and may place the window anew
// when it does; for this long after each show the window is checked again as it settles.
constexpr int kSettleMs = 3000;

void fitNow(QWidget* window);

// Keeps one window on its screen while its frame arrives after a show, and when its controls
// force it larger (a page built late, a longer text) than it was.
class ScreenKeeper final : public QObject {
public:
    explicit ScreenKeeper(QWidget* window) : QObject(window), m_window(window) {
        m_check.setSingleShot(true);
        m_check.setInterval(0);
        connect(&m_check, &QTimer::timeout, this, [this] {
            if (m_window && m_window->isVisible()) fitNow(m_window);
        });
        window->installEventFilter(this);
    }

    void settle() { m_sinceShow.start(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window) return false;
        switch (event->type()) {
            case QEvent::Show:
                settle();
                m_check.start();
                break;
            case QEvent::Move:
                if (m_sinceShow.isValid() && m_sinceShow.elapsed() < kSettleMs) m_check.start();
                break;
            case QEvent::Resize: {
                const auto* resize = static_cast<QResizeEvent*>(event);
                const QSize now = resize->size(), before = resize->oldSize();
                const QSize least = m_window->minimumSize();
                // Grown to exactly what its controls need: the layout did it, not the user.
                const bool forced =
                    (now.width() > before.width() && now.width() == least.width()) ||
                    (now.height() > before.height() && now.height() == least.height());
                const bool settling = m_sinceShow.isValid() && m_sinceShow.elapsed() < kSettleMs;
                if (before.isValid() && (forced || settling)) m_check.start();
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QTimer m_check;
    QElapsedTimer m_sinceShow;
};

ScreenKeeper* keeperOf(QWidget* window) {
    for (QObject* child : window->children())
        if (auto* keeper = dynamic_cast<ScreenKeeper*>(child)) return keeper;
    return new ScreenKeeper(window);
}

// The frame's extra size around the window's own geometry (title bar, borders).
QSize frameExtra(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}

void fitNow(QWidget* window) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) return;
    // Larger than the screen allows: as small as the window's controls let it be.
    const QSize room = area.size() - frameExtra(window);
    const QSize size = window->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        window->resize(size.boundedTo(room).expandedTo(window->minimumSize()));
        window->setProperty(kFittedSize, window->size());
    }
    const QRect frame = window->frameGeometry();
    const QRect placed = placedInside(frame, area);
    if (placed.topLeft() != frame.topLeft()) window->move(placed.topLeft());
}

bool isProgramWindow(const QWidget* w) {
    if (!w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen)) return false;
    switch (w->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::Desktop:
        case Qt::SplashScreen:
            return false;
        default:
            break;
    }
    // Qt's own window inside an X11 notification area.
    return !w->inherits("QSystemTrayIconSys");
}

}  // namespace

void setAlwaysOnTop(QWidget* window, bool onTop) {
    if (!window) return;
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    window->overrideWindowFlags(flags);
    if (QWindow* handle = window->windowHandle()) handle->setFlags(flags);
}

bool isAlwaysOnTop(const QWidget* window) {
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void bringForward(QWidget* window, bool onTop) {
    if (!window) return;
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        // Wayland has no way to restore a minimised window: a new surface is the way back.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) window->hide();
    }
    window->show();
    if (onTop) setAlwaysOnTop(window, true);
    window->raise();
    window->activateWindow();
}

QRect availableArea(const QWidget* window) {
    const QScreen* screen = nullptr;
    if (window) {
        const QRect frame = window->frameGeometry();
        int best = 0;
        for (const QScreen* s : QGuiApplication::screens()) {
            const QRect common = s->geometry().intersected(frame);
            const int shared = common.isEmpty() ? 0 : common.width() * common.height();
            if (shared > best) best = shared, screen = s;
        }
        if (!screen) screen = QGuiApplication::screenAt(frame.center());
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect placedInside(const QRect& frame, const QRect& area) {
    QRect r = frame;
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

void keepOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    ScreenKeeper* keeper = keeperOf(window);
    if (window->isVisible()) keeper->settle();
    fitNow(window);
}

void placeInCorner(QWidget* window, const QWidget* near) {
    if (!window) return;
    constexpr int kGap = 8;
    const QRect area = availableArea(near ? near->window() : window);
    const QSize outer = window->frameGeometry().size();
    window->move(area.right() + 1 - kGap - outer.width(),
                 area.bottom() + 1 - kGap - outer.height());
    keepOnScreen(window);
}

void makePopUp(QWidget* window) {
    if (!window) return;
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        flags |= Qt::X11BypassWindowManagerHint;
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
}

void setNaturalSize(QWidget* window, const QSize& size) {
    if (!window) return;
    window->setProperty(kNaturalSize, size);
    window->resize(size);
    window->setProperty(kFittedSize, window->size());
}

QList<QWidget*> programWindows() {
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isProgramWindow(w)) windows.append(w);
    return windows;
}

void changeLook(const std::function<void()>& change) {
    // What each window wants before the change: a size the user gave it since it was last fitted
    // is kept; a size the old look forced on it is not.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : programWindows()) {
        QSize natural = w->property(kNaturalSize).toSize();
        const QSize fitted = w->property(kFittedSize).toSize();
        if (!natural.isValid()) {
            natural = w->size();
        } else if (fitted.isValid()) {
            const QSize least = w->minimumSize();
            if (w->width() != fitted.width() && w->width() != least.width())
                natural.setWidth(w->width());
            if (w->height() != fitted.height() && w->height() != least.height())
                natural.setHeight(w->height());
        }
        w->setProperty(kNaturalSize, natural);
        windows.append(w);
    }

    change();

    // The new look's sizes are known once the layouts have taken it in. A control's new size
    // reaches its parent's layout as a posted request, and a request posted while requests are
    // being sent waits for the next round: one round for each level of the deepest window.
    int depth = 0;
    for (const QPointer<QWidget>& w : windows) {
        if (!w) continue;
        for (const QWidget* child : w->findChildren<QWidget*>()) {
            int level = 0;
            for (const QWidget* p = child; p && p != w; p = p->parentWidget()) ++level;
            depth = std::max(depth, level);
        }
    }
    for (int round = 0; round <= depth; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const QPointer<QWidget>& w : windows) {
        if (!w) continue;
        if (QLayout* layout = w->layout()) layout->activate();
        const QSize natural = w->property(kNaturalSize).toSize();
        QSize wanted = natural.expandedTo(w->minimumSize()).expandedTo(w->minimumSizeHint());
        wanted = wanted.boundedTo(w->maximumSize());
        if (wanted != w->size()) w->resize(wanted);
        w->setProperty(kFittedSize, w->size());
        // A window never shown and never placed is left to the window manager to place.
        if (w->isVisible() || w->testAttribute(Qt::WA_Moved)) keepOnScreen(w);
    }
}

}  // namespace windowlayer
