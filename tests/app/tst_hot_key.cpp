// The global hot key on X11 (under Xvfb): the key the settings page saves is the key the program
// holds, a key another program holds is refused with a message, and a press reaches the program.
// Another X client plays the other program.
#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "appearance/HotKeySetting.h"
#include "base/ProfileFile.h"
#include "platform/HotKey.h"
#include "support/TestContext.h"
#include "workspace/WorkspaceSetup.h"

// clang-format off
// Xlib's macros (Bool, Status, KeyPress) clash with Qt's names: its headers come last.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#ifdef ZEVRIN_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif
// clang-format on

namespace {

const QKeyCombination kCtrlAltQ(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Q);
const QKeyCombination kCtrlAltE(Qt::ControlModifier | Qt::AltModifier, Qt::Key_E);
const QKeyCombination kCtrlAltR(Qt::ControlModifier | Qt::AltModifier, Qt::Key_R);

bool g_refused = false;
int noteRefusal(Display*, XErrorEvent* event) {
    if (event->error_code == BadAccess) g_refused = true;
    return 0;
}

// Another program on the same display.
class OtherClient {
public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (m_display) XCloseDisplay(m_display);
    }
    bool connected() const { return m_display != nullptr; }

    // Grabs the key (Ctrl+Alt+<letter>) as the program does; false when someone holds it.
    bool grab(KeySym letter) {
        const int keycode = XKeysymToKeycode(m_display, letter);
        XSync(m_display, False);
        g_refused = false;
        auto* previous = XSetErrorHandler(noteRefusal);
        XGrabKey(m_display, keycode, ControlMask | Mod1Mask, DefaultRootWindow(m_display), True,
                 GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        if (g_refused) return false;
        m_grabbed.append(keycode);
        return true;
    }
    void releaseAll() {
        for (int keycode : m_grabbed)
            XUngrabKey(m_display, keycode, ControlMask | Mod1Mask, DefaultRootWindow(m_display));
        XSync(m_display, False);
        m_grabbed.clear();
    }
    // Whether the key is free: grabbed and let go again at once.
    bool isFree(KeySym letter) {
        if (!grab(letter)) return false;
        const int keycode = m_grabbed.takeLast();
        XUngrabKey(m_display, keycode, ControlMask | Mod1Mask, DefaultRootWindow(m_display));
        XSync(m_display, False);
        return true;
    }
#ifdef ZEVRIN_HAVE_XTEST
    // The user presses Ctrl+Alt+<letter> on the keyboard.
    void press(KeySym letter) {
        const KeySym keys[] = {XK_Control_L, XK_Alt_L, letter};
        for (KeySym k : keys) XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, k), True, 0);
        for (int i = 2; i >= 0; --i)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keys[i]), False, 0);
        XSync(m_display, False);
    }
#endif

private:
    Display* m_display;
    QList<int> m_grabbed;
};

struct Env : TestContext {
    Env() { setup::firstRunSetUp(workspace, tw.workDir()); }
    MainWindow::Options options(bool tray = false) {
        MainWindow::Options o;
        o.trayAvailable = tray;
        return o;
    }
    QString saved() const {
        return profile::read(workspace.configFile(), hotkeysetting::kSection, hotkeysetting::kKey);
    }
};

// "设置热键" with `key` typed into the box, or "无".
void choose(MainWindow& window, std::optional<QKeyCombination> key) {
    window.navigation()->setCurrentIndex(MainWindow::PageSettings);
    if (!key) {
        window.findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_不用热键"))->click();
        return;
    }
    window.findChild<QKeySequenceEdit*>(QStringLiteral("系统设置_热键框_全局热键"))
        ->setKeySequence(QKeySequence(*key));
    window.findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_设置热键"))->click();
}

QString stateText(MainWindow& window) {
    return window.findChild<QLabel*>(QStringLiteral("系统设置_标签_热键状态"))->text();
}

}  // namespace

class HotKeyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void heldWhileRegisteredAndFreeAfterwards();
    void aKeyAnotherProgramHoldsIsRefused();
    void aPressReachesTheProgram();
    void theSettingIsSavedRegisteredAndRefusedWhenTaken();
    void theFirstStartNamesTheKey();
};

void HotKeyTest::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(OtherClient().connected());
}

void HotKeyTest::heldWhileRegisteredAndFreeAfterwards() {
    OtherClient other;
    HotKey key;
    QVERIFY(key.isAvailable());
    QCOMPARE(key.registerKey(kCtrlAltQ), HotKey::Result::Registered);
    QVERIFY(key.isRegistered());
    QVERIFY(!other.isFree(XK_q));
    // Another key in its place: the first is let go.
    QCOMPARE(key.registerKey(kCtrlAltE), HotKey::Result::Registered);
    QVERIFY(other.isFree(XK_q));
    QVERIFY(!other.isFree(XK_e));
    key.unregister();
    QVERIFY(other.isFree(XK_e));
    // A plain key without a modifier the desktop cannot tell apart is not taken.
    QCOMPARE(key.registerKey(QKeyCombination(Qt::ControlModifier, Qt::Key_unknown)),
             HotKey::Result::Unsupported);
}

void HotKeyTest::aKeyAnotherProgramHoldsIsRefused() {
    OtherClient other;
    QVERIFY(other.grab(XK_r));
    HotKey key;
    QCOMPARE(key.registerKey(kCtrlAltE), HotKey::Result::Registered);
    QCOMPARE(key.registerKey(kCtrlAltR), HotKey::Result::Taken);
    // The key held before stays, and nothing of the refused one is kept.
    QVERIFY(key.isRegistered());
    QCOMPARE(key.key(), kCtrlAltE);
    QVERIFY(!other.isFree(XK_e));
    other.releaseAll();
    QVERIFY(other.isFree(XK_r));
}

void HotKeyTest::aPressReachesTheProgram() {
#ifndef ZEVRIN_HAVE_XTEST
    QSKIP("built without the XTest extension");
#else
    OtherClient other;
    HotKey key;
    QSignalSpy pressed(&key, &HotKey::activated);
    QCOMPARE(key.registerKey(kCtrlAltE), HotKey::Result::Registered);
    other.press(XK_e);
    QTRY_COMPARE(pressed.size(), 1);
    // Ctrl+E alone is not the key.
    const KeySym keys[] = {XK_Control_L, XK_e};
    Display* d = XOpenDisplay(nullptr);
    for (KeySym k : keys) XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, 0);
    for (int i = 1; i >= 0; --i) XTestFakeKeyEvent(d, XKeysymToKeycode(d, keys[i]), False, 0);
    XSync(d, False);
    XCloseDisplay(d);
    QTest::qWait(200);
    QCOMPARE(pressed.size(), 1);
#endif
}

void HotKeyTest::theSettingIsSavedRegisteredAndRefusedWhenTaken() {
    Env env;
    OtherClient other;
    {
        MainWindow window(env.context, env.options());
        QVERIFY(window.startUp());
        // Nothing saved: Ctrl+Alt+Q, and Ctrl+Q stays with the other programs.
        QVERIFY(window.hotKeyRegistered());
        QCOMPARE(window.hotKey()->key(), kCtrlAltQ);
        QVERIFY(!other.isFree(XK_q));

        choose(window, kCtrlAltE);
        QCOMPARE(env.saved(), QStringLiteral("Ctrl+Alt+E"));
        QCOMPARE(window.hotKey()->key(), kCtrlAltE);
        QVERIFY(other.isFree(XK_q));
        QVERIFY(stateText(window).contains(QStringLiteral("Ctrl+Alt+E")));
        QVERIFY(env.prompter.messages.isEmpty());

        // Held by another program: said so, and the key in force and the saved one stay.
        QVERIFY(other.grab(XK_r));
        choose(window, kCtrlAltR);
        QCOMPARE(env.prompter.messages.size(), 1);
        QVERIFY(env.prompter.lastText().contains(QStringLiteral("已被其他程序占用")));
        QVERIFY(env.prompter.lastText().contains(QStringLiteral("Ctrl+Alt+R")));
        QCOMPARE(env.saved(), QStringLiteral("Ctrl+Alt+E"));
        QCOMPARE(window.hotKey()->key(), kCtrlAltE);
        QVERIFY(window.hotKeyRegistered());
        window.exitProgram();
    }
    {
        // The next start takes the saved key.
        MainWindow window(env.context, env.options());
        QVERIFY(window.startUp());
        QCOMPARE(window.hotKey()->key(), kCtrlAltE);
        choose(window, std::nullopt);  // "无"
        QCOMPARE(env.saved(), QStringLiteral("无"));
        QVERIFY(!window.hotKeyRegistered());
        QVERIFY(other.isFree(XK_e));
        window.exitProgram();
    }
    {
        MainWindow window(env.context, env.options());
        QVERIFY(window.startUp());
        QVERIFY(!window.hotKeyRegistered());
        QVERIFY(window.hotKeyHelpLine().contains(QStringLiteral("已关闭")));
        window.exitProgram();
    }
    {
        // Saved, but another program took it since: the start says so where the key is chosen.
        QVERIFY(profile::write(env.workspace.configFile(), hotkeysetting::kSection,
                               hotkeysetting::kKey, QStringLiteral("Ctrl+Alt+R")));
        MainWindow window(env.context, env.options());
        QVERIFY(window.startUp());
        QVERIFY(!window.hotKeyRegistered());
        window.navigation()->setCurrentIndex(MainWindow::PageSettings);
        QVERIFY(stateText(window).contains(QStringLiteral("已被其他程序占用")));
        QVERIFY(window.hotKeyHelpLine().contains(QStringLiteral("Ctrl+Alt+R")));
        window.exitProgram();
    }
    other.releaseAll();
}

void HotKeyTest::theFirstStartNamesTheKey() {
    TestContext env;
    MainWindow::Options options;
    options.trayAvailable = true;
    const QString folder = env.tw.workDir();
    options.runWorkFolderWindow = [folder](WorkFolderWindow& window) {
        window.folderEdit()->setText(folder);
        window.save();
        return window.result() == QDialog::Accepted;
    };
    MainWindow window(env.context, options);
    QSignalSpy hints(&window, &MainWindow::trayMessageShown);
    QVERIFY(window.startUp());
    QCOMPARE(hints.size(), 1);
    QCOMPARE(hints.at(0).at(0).toString(),
             QStringLiteral("主窗口在托盘中，双击图标或按 Ctrl+Alt+Q 打开"));
    window.exitProgram();
}

QTEST_MAIN(HotKeyTest)
#include "tst_hot_key.moc"
