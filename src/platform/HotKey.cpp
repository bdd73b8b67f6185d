#include "platform/HotKey.h"

#include <QGuiApplication>

namespace {
std::unique_ptr<HotKey::Backend> makeBackend(std::function<void()> fire) {
#if defined(Q_OS_WIN)
    return makeWindowsHotKeyBackend(std::move(fire));
#else
    // The same binary runs on X11, on Wayland and without any display (offscreen).
    [[maybe_unused]] const QString platform = QGuiApplication::platformName();
#if defined(ZEVRIN_HAVE_X11)
    if (platform == QLatin1String("xcb")) return makeX11HotKeyBackend(std::move(fire));
#endif
#if defined(ZEVRIN_HAVE_DBUS)
    // Under Wayland the desktop binds keys for programs, where its portal offers that.
    if (platform.startsWith(QLatin1String("wayland"))) {
        auto portal = makePortalHotKeyBackend(std::move(fire));
        if (portal->available()) return portal;
    }
#endif
    Q_UNUSED(fire);
    return makeNullHotKeyBackend();
#endif
}
}  // namespace

HotKey::HotKey(QObject* parent) : HotKey(makeBackend, parent) {}

HotKey::HotKey(BackendFactory makeBackend, QObject* parent)
    : QObject(parent), m_makeBackend(std::move(makeBackend)) {}

HotKey::~HotKey() {
    unregister();
}

HotKey::Backend& HotKey::backend() {
    if (!m_backend) m_backend = m_makeBackend([this] { emit activated(); });
    return *m_backend;
}

bool HotKey::isAvailable() {
    return backend().available();
}

bool HotKey::throughDesktop() {
    return backend().throughDesktop();
}

HotKey::Result HotKey::registerKey(QKeyCombination key) {
    if (m_registered && key == m_key) return Result::Registered;
    Backend& b = backend();
    if (!b.available()) return Result::Unavailable;
    // The key held so far is let go first (a backend holds one key), and taken again when the new
    // one cannot be had.
    const bool had = m_registered;
    const QKeyCombination old = m_key;
    if (had) b.release();
    m_registered = false;
    const Result result = b.grab(key);
    if (result == Result::Registered) {
        m_registered = true;
        m_key = key;
    } else if (had && b.grab(old) == Result::Registered) {
        m_registered = true;
    }
    return result;
}

void HotKey::unregister() {
    if (m_registered && m_backend) m_backend->release();
    m_registered = false;
}

bool HotKey::isRegistered() const {
    return m_registered;
}
