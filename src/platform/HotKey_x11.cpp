// clang-format off
// Xlib defines Bool and Status as macros: every Qt header has to come first.
#include "platform/HotKey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <array>

#include <X11/Xlib.h>
#include <X11/XF86keysym.h>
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
// so that the key works with NumLock or CapsLock on.
constexpr std::array<unsigned, 4> kLockVariants = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};
// Modifiers that make a different key combination (Shift+Ctrl+Q is not Ctrl+Q).
constexpr unsigned kRelevantModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

unsigned x11Modifiers(Qt::KeyboardModifiers modifiers) {
    unsigned mask = 0;
    if (modifiers & Qt::ControlModifier) mask |= ControlMask;
    if (modifiers & Qt::ShiftModifier) mask |= ShiftMask;
    if (modifiers & Qt::AltModifier) mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier) mask |= Mod4Mask;
    return mask;
}

// The X key symbol of a Qt key; 0 for one that has none here.
KeySym keySymbol(Qt::Key key) {
    // Latin-1 keys share their codes with X; letters are grabbed by their unshifted symbol.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis) return KeySym(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return XK_Escape;
        case Qt::Key_Tab:
            return XK_Tab;
        case Qt::Key_Backspace:
            return XK_BackSpace;
        case Qt::Key_Return:
            return XK_Return;
        case Qt::Key_Enter:
            return XK_KP_Enter;
        case Qt::Key_Insert:
            return XK_Insert;
        case Qt::Key_Delete:
            return XK_Delete;
        case Qt::Key_Pause:
            return XK_Pause;
        case Qt::Key_Print:
            return XK_Print;
        case Qt::Key_Home:
            return XK_Home;
        case Qt::Key_End:
            return XK_End;
        case Qt::Key_Left:
            return XK_Left;
        case Qt::Key_Up:
            return XK_Up;
        case Qt::Key_Right:
            return XK_Right;
        case Qt::Key_Down:
            return XK_Down;
        case Qt::Key_PageUp:
            return XK_Page_Up;
        case Qt::Key_PageDown:
            return XK_Page_Down;
        case Qt::Key_Menu:
            return XK_Menu;
        case Qt::Key_Calculator:
            return XF86XK_Calculator;
        case Qt::Key_HomePage:
            return XF86XK_HomePage;
        case Qt::Key_LaunchMail:
            return XF86XK_Mail;
        default:
            return 0;
    }
}

class X11Backend final : public HotKey::Backend, public QAbstractNativeEventFilter {
public:
    explicit X11Backend(std::function<void()> fire) : m_fire(std::move(fire)) {}
    ~X11Backend() override { release(); }

    bool available() const override { return display() != nullptr; }

    HotKey::Result grab(QKeyCombination key) override {
        release();
        m_display = display();
        if (!m_display) return HotKey::Result::Unavailable;
        const KeySym symbol = keySymbol(key.key());
        const unsigned keycode = symbol ? XKeysymToKeycode(m_display, symbol) : 0;
        if (keycode == 0) return HotKey::Result::Unsupported;
        m_keycode = keycode;
        m_modifiers = x11Modifiers(key.keyboardModifiers());
        const Window root = DefaultRootWindow(m_display);

        XSync(m_display, False);
        g_grabFailed = false;
        auto* previous = XSetErrorHandler(recordError);
        for (unsigned lock : kLockVariants)
            XGrabKey(m_display, int(m_keycode), m_modifiers | lock, root, True, GrabModeAsync,
                     GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);

        if (g_grabFailed) {
            // Some of the variants may have been granted: none is kept.
            ungrab();
            m_keycode = 0;
            return HotKey::Result::Taken;
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_grabbed = true;
        return HotKey::Result::Registered;
    }

    void release() override {
        if (!m_grabbed) return;
        m_grabbed = false;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrab();
        m_keycode = 0;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->detail != m_keycode || (key->state & kRelevantModifiers) != m_modifiers)
            return false;
        m_fire();
        return true;
    }

private:
    static Display* display() {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->display() : nullptr;
    }

    void ungrab() {
        if (!m_display || m_keycode == 0) return;
        const Window root = DefaultRootWindow(m_display);
        auto* previous = XSetErrorHandler(recordError);
        for (unsigned lock : kLockVariants)
            XUngrabKey(m_display, int(m_keycode), m_modifiers | lock, root);
        XSync(m_display, False);
        XSetErrorHandler(previous);
    }

    std::function<void()> m_fire;
    Display* m_display = nullptr;
    unsigned m_keycode = 0;
    unsigned m_modifiers = 0;
    bool m_grabbed = false;
};

}  // namespace

std::unique_ptr<HotKey::Backend> makeX11HotKeyBackend(std::function<void()> fire) {
    return std::make_unique<X11Backend>(std::move(fire));
}
