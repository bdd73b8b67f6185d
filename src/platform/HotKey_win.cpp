#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "platform/HotKey.h"
#include "platform/WinSystem.h"

namespace {

// Identifiers of application hot keys live in 0x0000..0xBFFF; the first one the program hands out.
constexpr int kHotKeyId = 33001;

// The key is registered for the thread (no window handle), so WM_HOTKEY arrives as a thread message
// that the native event filter sees whatever window is shown or hidden.
class WindowsBackend final : public HotKey::Backend, public QAbstractNativeEventFilter {
public:
    explicit WindowsBackend(std::function<void()> fire) : m_fire(std::move(fire)) {}
    ~WindowsBackend() override { release(); }

    bool available() const override { return true; }

    // Ctrl+Q is the key of this system; the key is not a setting here.
    HotKey::Result grab(QKeyCombination key) override {
        if (key != QKeyCombination(Qt::ControlModifier, Qt::Key_Q))
            return HotKey::Result::Unsupported;
        if (!winsys::registerCtrlQ(kHotKeyId)) return HotKey::Result::Taken;
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_registered = true;
        return HotKey::Result::Registered;
    }

    void release() override {
        if (!m_registered) return;
        m_registered = false;
        winsys::unregisterHotKey(kHotKeyId);
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_HOTKEY || msg->wParam != WPARAM(kHotKeyId)) return false;
        m_fire();
        return true;
    }

private:
    std::function<void()> m_fire;
    bool m_registered = false;
};

}  // namespace

std::unique_ptr<HotKey::Backend> makeWindowsHotKeyBackend(std::function<void()> fire) {
    return std::make_unique<WindowsBackend>(std::move(fire));
}
