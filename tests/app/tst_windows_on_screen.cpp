// Windows stay wholly on a 1366x768 screen under every skin, wherever they stood, and take their
// own size back under the normal look. Offscreen, on a screen of that size.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "appearance/BuiltinSkins.h"
#include "frame/ResidentPage.h"
#include "platform/WindowLayer.h"
#include "resident/ResidentWindow.h"
#include "support/TestContext.h"
#include "workspace/WorkspaceSetup.h"

namespace {

const QSize kScreen(1366, 768);
const QSize kResidentSize(600, 513);
const QSize kMainSize(728, 602);

struct Program : TestContext {
    std::unique_ptr<MainWindow> window;
    Program() {
        setup::firstRunSetUp(workspace, tw.workDir());
        MainWindow::Options options;
        options.trayAvailable = true;
        options.useHotKey = false;
        window = std::make_unique<MainWindow>(context, options);
    }
    ResidentWindow* resident() const { return window->residentWindow(); }
    // "选择皮肤" with `name` in the box, as the user does it.
    void chooseSkin(const QString& name) {
        window->findChild<QComboBox*>(QStringLiteral("系统设置_组合框_皮肤"))->setEditText(name);
        window->findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_确认外观设置"))->click();
    }
};

QRect area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Wholly on the screen, and not smaller than its controls need (nothing cut inside it either).
void verifyWhole(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    QVERIFY2(area().contains(frame), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                    .arg(w->objectName())
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    QVERIFY(w->width() >= w->minimumSizeHint().width());
    QVERIFY(w->height() >= w->minimumSizeHint().height());
}

}  // namespace

class WindowsOnScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everySkinKeepsTheWindowsOnTheScreen_data();
    void everySkinKeepsTheWindowsOnTheScreen();
    void aSizeTheUserGaveIsKept();
    void startPositionAndReminderCornerStayAboveThePanel();

private:
    std::unique_ptr<Program> m_program;
};

void WindowsOnScreenTest::initTestCase() {
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
    m_program = std::make_unique<Program>();
    MainWindow& window = *m_program->window;
    QVERIFY(window.startUp());
    window.navigation()->setCurrentIndex(MainWindow::PageSettings);
    // Every page of the resident window is built, as after a day of use: each adds what it needs.
    for (int i = 0; i < ResidentWindow::PageCount; ++i) QVERIFY(m_program->resident()->page(i));
    QVERIFY(QTest::qWaitForWindowExposed(m_program->resident()));
}

void WindowsOnScreenTest::cleanupTestCase() {
    m_program->window->exitProgram();
    m_program.reset();
}

void WindowsOnScreenTest::everySkinKeepsTheWindowsOnTheScreen_data() {
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("where");  // where the windows stood before the skin was chosen
    for (const QString& skin : builtinskins::names()) {
        for (const char* where : {"start position", "bottom right corner"})
            QTest::newRow(qPrintable(skin + QStringLiteral(", ") + QLatin1String(where)))
                << skin << QString::fromLatin1(where);
    }
}

void WindowsOnScreenTest::everySkinKeepsTheWindowsOnTheScreen() {
    QFETCH(QString, skin);
    QFETCH(QString, where);
    MainWindow& main = *m_program->window;
    ResidentWindow& resident = *m_program->resident();
    // Each row starts (and ends) in the normal look.
    QCOMPARE(resident.size(), kResidentSize);
    QCOMPARE(main.size(), kMainSize);
    if (where == QLatin1String("start position")) {
        resident.moveToStartPosition();
        main.move(100, 80);
    } else {
        // Flush with the right and bottom edges, as a user drags them out of the way.
        for (QWidget* w : {static_cast<QWidget*>(&resident), static_cast<QWidget*>(&main)})
            w->move(area().right() + 1 - w->frameGeometry().width(),
                    area().bottom() + 1 - w->frameGeometry().height());
    }
    verifyWhole(&resident);
    verifyWhole(&main);

    m_program->chooseSkin(skin);
    verifyWhole(&resident);
    verifyWhole(&main);

    // Back to the normal look: the size the window had before the skin widened it.
    m_program->chooseSkin(QString());
    QCOMPARE(resident.size(), kResidentSize);
    QCOMPARE(main.size(), kMainSize);
    verifyWhole(&resident);
    verifyWhole(&main);
}

void WindowsOnScreenTest::aSizeTheUserGaveIsKept() {
    ResidentWindow& resident = *m_program->resident();
    m_program->chooseSkin(QString());
    resident.resize(650, 540);  // the user made it larger
    resident.moveToStartPosition();
    m_program->chooseSkin(QStringLiteral("皮肤_MAC"));
    QVERIFY(resident.width() >= 650);
    verifyWhole(&resident);
    m_program->chooseSkin(QString());
    QCOMPARE(resident.size(), QSize(650, 540));
    verifyWhole(&resident);
    resident.resize(kResidentSize);
    m_program->chooseSkin(QString());
}

void WindowsOnScreenTest::startPositionAndReminderCornerStayAboveThePanel() {
    // A window that pops up by itself goes into the corner of the screen, inside it whole.
    QWidget reminder(nullptr, Qt::Window);
    reminder.setFixedSize(255, 326);
    windowlayer::placeInCorner(&reminder, m_program->resident());
    reminder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reminder));
    QVERIFY(area().contains(reminder.frameGeometry()));
    QVERIFY(reminder.frameGeometry().right() > area().right() - 50);
    QVERIFY(reminder.frameGeometry().bottom() > area().bottom() - 50);

    // The rule itself, with a panel along the bottom (the offscreen screen has none).
    const QRect withPanel(0, 0, 1366, 768 - 40);
    const struct {
        QRect frame;
        QRect placed;
    } cases[] = {
        {{900, 30, 602, 540}, {764, 30, 602, 540}},      // the resident window's start
        {{1200, 700, 257, 350}, {1109, 378, 257, 350}},  // a reminder below the panel
        {{-30, -10, 300, 200}, {0, 0, 300, 200}},        // off the top-left corner
        {{200, 100, 1500, 900}, {0, 0, 1500, 900}},      // larger than the screen: its corner
        {{100, 100, 300, 200}, {100, 100, 300, 200}},    // already whole: stays
    };
    for (const auto& c : cases) QCOMPARE(windowlayer::placedInside(c.frame, withPanel), c.placed);
}

int main(int argc, char** argv) {
    // A screen of the size the teachers' laptops have.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    // Window system events are handled at once, as a window manager's answers arrive in order:
    // queued, a busy machine would hand a window a size it had two looks ago.
    file.write(R"({"synchronousWindowSystemEvents": true,
                   "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                                "logicalDpi": 96}]})");
    file.close();
    // Named from its own folder: the platform's options are split at colons, and a Windows path
    // has one after its drive.
    QDir::setCurrent(dir.path());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screen.json");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    WindowsOnScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows_on_screen.moc"
