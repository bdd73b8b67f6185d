// The global key through the desktop's global-shortcuts portal, against a fake portal on a
// private session bus (the test runs under dbus-run-session). The fake answers from a thread and
// a connection of its own, as the desktop's portal is another process.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QVariantMap>
#include <memory>

#include "app/MainWindow.h"
#include "appearance/SettingsPage.h"
#include "platform/HotKey.h"
#include "support/TestContext.h"
#include "workspace/WorkspaceSetup.h"

// A shortcut in the shape BindShortcuts receives: an id and a map of properties such as
// description and preferred_trigger.
struct FakeShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakeShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcut& shortcut) {
    // Marshalled as a D-Bus struct of the id followed by the property map, the order in which
    // operator>> reads it back.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

// The portal's well-known service and object path; the fake registers under them so the program
// finds it as it would find the desktop's portal.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

}  // namespace

// A session's object: the program closes it when it lets the key go.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    // Set by FakePortal so that each Close is counted in Seen::closed.
    std::function<void()> closed;
public slots:
    void Close() {
        if (closed) closed();
    }
};

// org.freedesktop.portal.GlobalShortcuts as the desktop offers it, recording what it was asked.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    // The portal's own named connection, distinct from the test's session-bus connection, so calls
    // cross between two connections as they would between processes.
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint version() const { return 1; }

    // What the program asked, read from the test's thread once `changed` was emitted.
    struct Seen {
        int sessions = 0;
        int closed = 0;
        QString session;  // the last session made
        QString boundSession;
        QString id;
        QString description;
        QString trigger;
    };
    // Returns a copy taken under the mutex, because the portal thread writes these fields while
    // the test thread reads them.
    Seen seen() const {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }
    // Changed only through PortalProcess::setRefusing, which runs on the portal's thread.
    bool refuseSessions = false;

public slots:
    // The request path is built from the caller's name and its handle_token. A refused session
    // gets no object and a response code of 1, is still counted in sessions, but is not kept as
    // the last session.
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        const QString handle = requestPath(message, options.value("handle_token").toString());
        // The counter grows with every call, refused or not, so the third session ever asked for
        // is ".../session/s3".
        const QString session = kPath + QStringLiteral("/session/s%1").arg(++m_count);
        if (!refuseSessions) {
            auto* object = new FakeSession;
            object->setParent(this);
            object->closed = [this] { record([](Seen& s) { ++s.closed; }); };
            m_bus.registerObject(session, object, QDBusConnection::ExportAllSlots);
        }
        record([&](Seen& s) {
            ++s.sessions;
            if (!refuseSessions) s.session = session;
        });
        QDBusMessage response = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << uint(refuseSessions ? 1 : 0)
                 << QVariantMap{{QStringLiteral("session_handle"),
                                 QVariant::fromValue(QDBusObjectPath(session))}};
        // The Response signal is queued, so it goes out after this method has returned and its
        // reply carrying the request path has been sent.
        QMetaObject::invokeMethod(
            this, [this, response] { m_bus.send(response); }, Qt::QueuedConnection);
        return QDBusObjectPath(handle);
    }
    // Records the session and the first shortcut's id, description and trigger; it returns the
    // request path but sends no Response signal.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session,
                                  const QList<FakeShortcut>& shortcuts, const QString&,
                                  const QVariantMap& options, const QDBusMessage& message) {
        record([&](Seen& s) {
            s.boundSession = session.path();
            if (!shortcuts.isEmpty()) {
                s.id = shortcuts.first().id;
                s.description = shortcuts.first().properties.value("description").toString();
                s.trigger = shortcuts.first().properties.value("preferred_trigger").toString();
            }
        });
        return QDBusObjectPath(requestPath(message, options.value("handle_token").toString()));
    }

public:
    // The user pressed the key the desktop bound to `id` in `session`.
    void press(const QString& session, const QString& id) {
        // Activated carries the session path, the shortcut id, a timestamp of 1 and an empty
        // options map; the program must check the session and the id itself.
        QDBusMessage activated = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
            QStringLiteral("Activated"));
        activated << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1)
                  << QVariantMap{};
        m_bus.send(activated);
    }

signals:
    void changed();

private:
    // A sender named ":1.42" loses its colon and has dots turned into underscores, giving
    // ".../request/1_42/" followed by the token.
    static QString requestPath(const QDBusMessage& message, const QString& token) {
        QString sender = message.service();
        sender.remove(0, 1);
        sender.replace(u'.', u'_');
        return kPath + QStringLiteral("/request/") + sender + u'/' + token;
    }
    // The mutex is held only while `change` runs; changed() is emitted after it is released.
    template <typename F>
    void record(F&& change) {
        {
            QMutexLocker lock(&m_mutex);
            change(m_seen);
        }
        emit changed();
    }

    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    Seen m_seen;
    int m_count = 0;
};

namespace {

// The fake portal on a thread of its own.
class PortalProcess {
public:
    // m_owner is moved to the thread before it starts, so each blocking queued call runs there and
    // returns only when finished; portal and m_ok are set once the constructor returns. The meta
    // types are registered before the object is exported so BindShortcuts can take a list of
    // FakeShortcut.
    PortalProcess() {
        m_owner.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_owner,
            [this] {
                QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
                qDBusRegisterMetaType<FakeShortcut>();
                qDBusRegisterMetaType<QList<FakeShortcut>>();
                portal = new FakePortal(bus);
                m_ok = bus.registerObject(kPath, portal,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllProperties) &&
                       bus.registerService(kService);
            },
            Qt::BlockingQueuedConnection);
    }
    // The portal is unregistered and deleted on its own thread, and only then is the named
    // connection closed and the thread stopped.
    ~PortalProcess() {
        QMetaObject::invokeMethod(
            &m_owner,
            [this] {
                QDBusConnection bus("fake-portal");
                bus.unregisterService(kService);
                bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
                delete portal;
            },
            Qt::BlockingQueuedConnection);
        QDBusConnection::disconnectFromBus("fake-portal");
        m_thread.quit();
        m_thread.wait();
    }
    bool ok() const { return m_ok; }
    // Waits (in the test's event loop) until the portal saw what `done` looks for.
    bool waitFor(const std::function<bool(const FakePortal::Seen&)>& done) {
        // qWaitFor keeps the test's event loop running, so the program's D-Bus traffic goes on
        // while the portal's records are polled through seen(), for up to 20 seconds.
        return QTest::qWaitFor([&] { return done(portal->seen()); }, 20000);
    }
    void setRefusing(bool refuse) {
        // Set on the portal's thread, where CreateSession reads it, and blocks until done.
        QMetaObject::invokeMethod(
            &m_owner, [this, refuse] { portal->refuseSessions = refuse; },
            Qt::BlockingQueuedConnection);
    }
    void press(const QString& session, const QString& id) {
        QMetaObject::invokeMethod(
            &m_owner, [this, session, id] { portal->press(session, id); },
            Qt::BlockingQueuedConnection);
    }

    FakePortal* portal = nullptr;

private:
    QThread m_thread;
    QObject m_owner;  // lives on the portal's thread: what runs there is queued to it
    bool m_ok = false;
};

// Each call makes a new HotKey whose backend talks to the portal, and it reaches the program
// through the `fire` callback.
std::unique_ptr<HotKey> portalKey() {
    return std::make_unique<HotKey>(
        [](std::function<void()> fire) { return makePortalHotKeyBackend(std::move(fire)); });
}

QKeyCombination ctrlAltQ() {
    return QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Q);
}

}  // namespace

class HotKeyPortalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The fake needs a session bus; without one every other test would fail for that reason
        // alone.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run under dbus-run-session: no session bus");
    }

    // Without a portal there is no global key, and the desktop is not asked.
    void noPortalNoKey() {
        // No PortalProcess exists here, so the portal service is absent on the bus.
        auto key = portalKey();
        QVERIFY(!key->isAvailable());
        QCOMPARE(key->registerKey(ctrlAltQ()), HotKey::Result::Unavailable);
        QVERIFY(!key->isRegistered());
    }

    // The key asked for becomes the desktop's binding; its press reaches the program, and only its
    // own shortcut in its own session does.
    void bindsAndActivates() {
        PortalProcess desktop;
        QVERIFY(desktop.ok());
        auto key = portalKey();
        QSignalSpy activated(key.get(), &HotKey::activated);
        QVERIFY(key->isAvailable());
        QVERIFY(key->throughDesktop());
        QCOMPARE(key->registerKey(ctrlAltQ()), HotKey::Result::Registered);
        // registerKey() returns before the portal has bound anything, so the test waits until a
        // trigger is recorded.
        QVERIFY(desktop.waitFor([](const FakePortal::Seen& s) { return !s.trigger.isEmpty(); }));
        const FakePortal::Seen seen = desktop.portal->seen();
        QCOMPARE(seen.sessions, 1);
        QCOMPARE(seen.boundSession, seen.session);
        QCOMPARE(seen.id, QStringLiteral("show-main-window"));
        // Ctrl+Alt+Q is sent as the trigger "CTRL+ALT+q".
        QCOMPARE(seen.trigger, QStringLiteral("CTRL+ALT+q"));
        QVERIFY(!seen.description.isEmpty());

        desktop.press(seen.session, QStringLiteral("show-main-window"));
        QVERIFY(activated.wait(20000));
        // A wrong id and a wrong session are both pressed; 200 ms gives any stray activation time
        // to arrive, and the count must stay at 1.
        desktop.press(seen.session, QStringLiteral("another"));
        desktop.press(kPath + QStringLiteral("/session/other"), QStringLiteral("show-main-window"));
        QTest::qWait(200);
        QCOMPARE(activated.size(), 1);

        // Another key: the session is closed and the new key bound in a new one; switched off,
        // the session is closed.
        QCOMPARE(key->registerKey(QKeyCombination(Qt::Key_F9)), HotKey::Result::Registered);
        QVERIFY(desktop.waitFor([](const FakePortal::Seen& s) { return s.trigger == "F9"; }));
        QCOMPARE(desktop.portal->seen().closed, 1);
        QCOMPARE(desktop.portal->seen().sessions, 2);
        // Unregistering closes the second session as well, and a press on the old session is no
        // longer delivered.
        key->unregister();
        QVERIFY(desktop.waitFor([](const FakePortal::Seen& s) { return s.closed == 2; }));
        desktop.press(seen.session, QStringLiteral("show-main-window"));
        QTest::qWait(200);
        QCOMPARE(activated.size(), 1);
    }

    // The settings page and its usage note say that the desktop binds the key, and which key was
    // asked for.
    void settingsSayTheDesktopBindsTheKey() {
        PortalProcess desktop;
        QVERIFY(desktop.ok());
        TestContext env;
        // A full first-run workspace is set up so that the whole main window can start with the
        // portal backend.
        QVERIFY(setup::firstRunSetUp(env.workspace, env.tw.workDir()).ok);
        MainWindow::Options options;
        options.trayAvailable = true;
        options.hotKeyBackend = [](std::function<void()> fire) {
            return makePortalHotKeyBackend(std::move(fire));
        };
        MainWindow window(env.context, options);
        QVERIFY(window.startUp());
        QVERIFY(window.hotKeyRegistered());
        QVERIFY(desktop.waitFor([](const FakePortal::Seen& s) { return !s.trigger.isEmpty(); }));
        QCOMPARE(window.hotKeyHelpLine(),
                 QStringLiteral("· 全局热键由桌面绑定（首选 Ctrl+Alt+Q）：按桌面为本程序设置的键"
                                "可随时显示或隐藏主窗口。"));
        window.navigation()->setCurrentIndex(MainWindow::PageSettings);
        QWidget* settings = window.page(MainWindow::PageSettings);
        bool said = false;
        for (const QLabel* label : settings->findChildren<QLabel*>())
            said = said || label->text().contains(QStringLiteral("由桌面绑定"));
        QVERIFY(said);
        // A screenshot is saved only when this environment variable names a folder.
        const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
        if (!shots.isEmpty()) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.grab().save(shots + QStringLiteral("/hotkey-portal.png")));
        }
        // Pressed: the main window comes and goes.
        const bool visible = window.isVisible();
        desktop.press(desktop.portal->seen().session, QStringLiteral("show-main-window"));
        QVERIFY(QTest::qWaitFor([&] { return window.isVisible() != visible; }, 20000));
    }

    // A desktop that refuses the session binds nothing; nothing breaks.
    void refusedSessionBindsNothing() {
        PortalProcess desktop;
        QVERIFY(desktop.ok());
        desktop.setRefusing(true);
        auto key = portalKey();
        // registerKey() still reports Registered, since it returns before the portal answers; the
        // refused session then leaves no trigger, as BindShortcuts is never called.
        QCOMPARE(key->registerKey(ctrlAltQ()), HotKey::Result::Registered);
        QVERIFY(desktop.waitFor([](const FakePortal::Seen& s) { return s.sessions == 1; }));
        QTest::qWait(200);
        QVERIFY(desktop.portal->seen().trigger.isEmpty());
    }
};

QTEST_MAIN(HotKeyPortalTest)
#include "tst_hot_key_portal.moc"
