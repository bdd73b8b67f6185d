#include "platform/HotKey.h"

#include <QGuiApplication>

namespace {
std::unique_ptr<HotKey::Backend> makeBackend(std::function<void()> fire) {
#if defined(Q_OS_WIN)
    return makeWindowsHotKeyBackend(std::move(fire));
#elif defined(ZEVRIN_HAVE_X11)
    // The same binary runs on X11, on Wayland and without any display (offscreen).
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return makeX11HotKeyBackend(std::move(fire));
    return makeNullHotKeyBackend();
#else
    Q_UNUSED(fire);
    return makeNullHotKeyBackend();
#endif
}
}  // namespace

HotKey::HotKey(QObject* parent) : QObject(parent) {}

HotKey::~HotKey() {
    unregister();
}

bool HotKey::registerCtrlQ() {
    if (m_registered) return true;
    if (!m_backend) m_backend = makeBackend([this] { emit activated(); });
    m_registered = m_backend->grab();
    return m_registered;
}

void HotKey::unregister() {
    if (m_registered && m_backend) m_backend->release();
    m_registered = false;
}

bool HotKey::isRegistered() const {
    return m_registered;
}
