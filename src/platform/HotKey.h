#pragma once

#include <QObject>
#include <functional>
#include <memory>

// The global hot key Ctrl+Q: pressed anywhere on the desktop, it reaches the program even while
// its windows are hidden. Windows: RegisterHotKey. X11: a grab on the root window. Where no global
// key can be had (Wayland, no display server, another program holds the key) the program simply
// runs without it and says nothing.
class HotKey : public QObject {
    Q_OBJECT
public:
    explicit HotKey(QObject* parent = nullptr);
    ~HotKey() override;

    // Registers Ctrl+Q; false when this desktop offers no global key or refused it.
    bool registerCtrlQ();
    // Releases the key; safe to call when nothing is registered.
    void unregister();
    bool isRegistered() const;

    // The platform layer behind the key: one per window system.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual bool grab() = 0;
        virtual void release() = 0;
    };

signals:
    void activated();

private:
    std::unique_ptr<Backend> m_backend;
    bool m_registered = false;
};

// Made by the file of each window system; `fire` is called when the key is pressed.
std::unique_ptr<HotKey::Backend> makeX11HotKeyBackend(std::function<void()> fire);
std::unique_ptr<HotKey::Backend> makeWindowsHotKeyBackend(std::function<void()> fire);
std::unique_ptr<HotKey::Backend> makeNullHotKeyBackend();
