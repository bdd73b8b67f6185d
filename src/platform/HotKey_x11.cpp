// clang-format off
// Xlib defines Bool and Status as macros: every Qt header has to come first.
#include "platform/HotKey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <array>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// clang-format on

namespace {

// XGrabKey reports a key held by another client only through the error handler, and Xlib's default
// handler ends the process. The handler is swapped in around our own requests only.
bool g_grabFailed = false;
int recordError(Display*, XErrorEvent* event) {
    if (event->error_code == BadAccess) g_grabFailed = true;
    return 0;
}

// The lock modifiers change the state bits of a key press; the grab is made for each combination
// so that Ctrl+Q works with NumLock or CapsLock on.
constexpr std::array<unsigned, 4> kLockVariants = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};
// Modifiers that make a different key combination (Shift+Ctrl+Q is not ours).
constexpr unsigned kRelevantModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

class X11Backend final : public HotKey::Backend, public QAbstractNativeEventFilter {
public:
    explicit X11Backend(std::function<void()> fire) : m_fire(std::move(fire)) {}
    ~X11Backend() override { release(); }

    bool grab() override {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        m_display = x11 ? x11->display() : nullptr;
        if (!m_display) return false;
        m_keycode = XKeysymToKeycode(m_display, XK_q);
        if (m_keycode == 0) return false;
        const Window root = DefaultRootWindow(m_display);

        XSync(m_display, False);
        g_grabFailed = false;
        auto* previous = XSetErrorHandler(recordError);
        for (unsigned lock : kLockVariants)
            XGrabKey(m_display, m_keycode, ControlMask | lock, root, True, GrabModeAsync,
                     GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);

        if (g_grabFailed) {
            ungrab();
            return false;
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_grabbed = true;
        return true;
    }

    void release() override {
        if (!m_grabbed) return;
        m_grabbed = false;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrab();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->detail != m_keycode || (key->state & kRelevantModifiers) != ControlMask)
            return false;
        m_fire();
        return true;
    }

private:
    void ungrab() {
        if (!m_display || m_keycode == 0) return;
        const Window root = DefaultRootWindow(m_display);
        auto* previous = XSetErrorHandler(recordError);
        for (unsigned lock : kLockVariants)
            XUngrabKey(m_display, m_keycode, ControlMask | lock, root);
        XSync(m_display, False);
        XSetErrorHandler(previous);
    }

    std::function<void()> m_fire;
    Display* m_display = nullptr;
    unsigned m_keycode = 0;
    bool m_grabbed = false;
};

}  // namespace

std::unique_ptr<HotKey::Backend> makeX11HotKeyBackend(std::function<void()> fire) {
    return std::make_unique<X11Backend>(std::move(fire));
}
