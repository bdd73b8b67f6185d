// The global key through the desktop's global-shortcuts portal
// (org.freedesktop.portal.GlobalShortcuts). Under Wayland no program may take a key for itself:
// the desktop binds it, usually after asking the user which key to use, and tells the program
// when it is pressed.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QKeySequence>
#include <QObject>
#include <QVariantMap>

#include "platform/HotKey.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// The one shortcut the program asks for.
const QString kShortcutId = QStringLiteral("show-main-window");
// A portal that does not answer within this time is taken for none.
constexpr int kProbeTimeoutMs = 1500;

// One entry of a(sa{sv}): the shortcut's id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The trigger the portal is asked to prefer, written as desktop shortcut settings write keys
// ("CTRL+ALT+q", "F9"); empty for a key that has no name there.
QString preferredTrigger(QKeyCombination key) {
    QStringList parts;
    const Qt::KeyboardModifiers m = key.keyboardModifiers();
    if (m & Qt::ControlModifier) parts << QStringLiteral("CTRL");
    if (m & Qt::AltModifier) parts << QStringLiteral("ALT");
    if (m & Qt::ShiftModifier) parts << QStringLiteral("SHIFT");
    if (m & Qt::MetaModifier) parts << QStringLiteral("LOGO");
    const Qt::Key k = key.key();
    QString name;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        name = QChar(u'a' + (k - Qt::Key_A));
    else if (k >= Qt::Key_0 && k <= Qt::Key_9)
        name = QChar(u'0' + (k - Qt::Key_0));
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F35)
        name = QStringLiteral("F%1").arg(k - Qt::Key_F1 + 1);
    else
        name = QKeySequence(k).toString(QKeySequence::PortableText);
    if (name.isEmpty() || k == Qt::Key_unknown) return {};
    parts << name;
    return parts.join(u'+');
}

QString pathText(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    return value.toString();
}

class PortalBackend final : public QObject, public HotKey::Backend {
    Q_OBJECT
public:
    PortalBackend(QDBusConnection bus, std::function<void()> fire)
        : m_bus(std::move(bus)), m_fire(std::move(fire)) {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
    }
    ~PortalBackend() override { release(); }

    // Asked once: the portal either offers the interface or it does not.
    bool available() const override {
        if (!m_probed) {
            m_probed = true;
            m_available = probe();
        }
        return m_available;
    }
    bool throughDesktop() const override { return true; }

    HotKey::Result grab(QKeyCombination key) override {
        if (!available()) return HotKey::Result::Unavailable;
        const QString trigger = preferredTrigger(key);
        if (trigger.isEmpty()) return HotKey::Result::Unsupported;
        m_trigger = trigger;
        m_description = QStringLiteral("显示或隐藏 Zevrin2.1 主窗口");
        // The desktop answers later (it may ask the user first); the key counts as taken from
        // now on, as the desktop owns it.
        if (!m_session.isEmpty())
            bind();
        else if (m_pendingRequest.isEmpty() && !createSession())
            return HotKey::Result::Unavailable;
        return HotKey::Result::Registered;
    }

    void release() override {
        stopWaiting();
        if (m_session.isEmpty()) return;
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                         SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        m_bus.call(
            QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")),
            QDBus::NoBlock);
        m_session.clear();
    }

private slots:
    void onSessionCreated(uint response, const QVariantMap& results) {
        stopWaiting();
        if (response != 0) return;  // refused or cancelled: the key stays unbound
        m_session = pathText(results.value(QStringLiteral("session_handle")));
        if (m_session.isEmpty()) return;
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        bind();
    }

    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                     const QVariantMap&) {
        if (session.path() == m_session && id == kShortcutId && m_fire) m_fire();
    }

private:
    bool probe() const {
        if (!m_bus.isConnected()) return false;
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << kInterface << QStringLiteral("version");
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, kProbeTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // The object path the portal gives the request with `token`, known before the call so that
    // no answer can come before we listen for it.
    QString requestPath(const QString& token) const {
        QString sender = m_bus.baseService();
        sender.remove(0, 1);  // the leading ':'
        sender.replace(u'.', u'_');
        return kPath + QStringLiteral("/request/") + sender + u'/' + token;
    }

    QString nextToken() { return QStringLiteral("zevrin%1").arg(++m_tokens); }

    bool createSession() {
        const QString token = nextToken();
        listenForSession(requestPath(token));
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("CreateSession"));
        call << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("session_handle_token"), nextToken()}};
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kProbeTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            stopWaiting();
            return false;
        }
        // An older portal may name the request otherwise.
        const QString handle = pathText(reply.arguments().constFirst());
        if (!handle.isEmpty() && handle != m_pendingRequest) {
            stopWaiting();
            listenForSession(handle);
        }
        return true;
    }

    void listenForSession(const QString& path) {
        m_pendingRequest = path;
        m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                      SLOT(onSessionCreated(uint, QVariantMap)));
    }

    void stopWaiting() {
        if (m_pendingRequest.isEmpty()) return;
        m_bus.disconnect(kService, m_pendingRequest, kRequest, QStringLiteral("Response"), this,
                         SLOT(onSessionCreated(uint, QVariantMap)));
        m_pendingRequest.clear();
    }

    void bind() {
        const QList<PortalShortcut> shortcuts{{kShortcutId,
                                               {{QStringLiteral("description"), m_description},
                                                {QStringLiteral("preferred_trigger"), m_trigger}}}};
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("BindShortcuts"));
        call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts)
             << QString() << QVariantMap{{QStringLiteral("handle_token"), nextToken()}};
        // The desktop may ask the user which key to use: nothing waits for that.
        m_bus.asyncCall(call);
    }

    QDBusConnection m_bus;
    std::function<void()> m_fire;
    mutable bool m_probed = false;
    mutable bool m_available = false;
    QString m_trigger;
    QString m_description;
    QString m_pendingRequest;  // the CreateSession request whose answer is awaited
    QString m_session;
    int m_tokens = 0;
};

}  // namespace

std::unique_ptr<HotKey::Backend> makePortalHotKeyBackend(std::function<void()> fire) {
    return std::make_unique<PortalBackend>(QDBusConnection::sessionBus(), std::move(fire));
}

#include "HotKey_portal.moc"
