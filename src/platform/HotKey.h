#pragma once

#include <QKeyCombination>
#include <QObject>
#include <functional>
#include <memory>

// The global hot key: pressed anywhere on the desktop, it reaches the program even while its
// windows are hidden. Windows: RegisterHotKey (Ctrl+Q). X11: a grab on the root window, of any key
// with Ctrl, Alt or the Windows key (or a function key alone). Wayland: the desktop binds the key
// through its global-shortcuts portal where it offers one (the key asked for is only its first
// choice); without that portal, and without a display server, there is no global key. Another
// program may hold the key asked for.
class HotKey : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Registered,
        Unavailable,  // this desktop offers no global key at all
        Taken,        // another program holds this key
        Unsupported,  // a key this desktop cannot take (no modifier, a key it does not know)
    };

    class Backend;
    // Makes the backend; `fire` is to be called when the key is pressed.
    using BackendFactory = std::function<std::unique_ptr<Backend>(std::function<void()> fire)>;

    // The backend of the window system the program runs on.
    explicit HotKey(QObject* parent = nullptr);
    // A backend of the caller's choice (tests).
    explicit HotKey(BackendFactory makeBackend, QObject* parent = nullptr);
    ~HotKey() override;

    // Takes `key` in place of the key held so far. On failure the key held so far is kept.
    Result registerKey(QKeyCombination key);
    Result registerCtrlQ() { return registerKey(QKeyCombination(Qt::ControlModifier, Qt::Key_Q)); }
    // Releases the key; safe to call when nothing is registered.
    void unregister();
    bool isRegistered() const;
    // The key held; meaningless while nothing is registered.
    QKeyCombination key() const { return m_key; }
    // Whether this desktop can have a global key at all (false on Wayland, offscreen).
    bool isAvailable();
    // Whether the desktop binds the key (the portal): it may ask the user first and let the user
    // choose another key in its own settings.
    bool throughDesktop();

    // The platform layer behind the key: one per window system.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual bool available() const = 0;
        virtual Result grab(QKeyCombination key) = 0;
        virtual void release() = 0;
        virtual bool throughDesktop() const { return false; }
    };

signals:
    void activated();

private:
    Backend& backend();

    BackendFactory m_makeBackend;
    std::unique_ptr<Backend> m_backend;
    bool m_registered = false;
    QKeyCombination m_key;
};

// Made by the file of each window system; `fire` is called when the key is pressed.
std::unique_ptr<HotKey::Backend> makeX11HotKeyBackend(std::function<void()> fire);
std::unique_ptr<HotKey::Backend> makeWindowsHotKeyBackend(std::function<void()> fire);
std::unique_ptr<HotKey::Backend> makeNullHotKeyBackend();
// Linux with Qt D-Bus: org.freedesktop.portal.GlobalShortcuts on the session bus.
std::unique_ptr<HotKey::Backend> makePortalHotKeyBackend(std::function<void()> fire);
