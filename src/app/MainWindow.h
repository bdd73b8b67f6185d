#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "frame/MainState.h"
#include "platform/HotKey.h"

class HotKey;
class MainPage;
class PickerWindow;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class ResidentWindow;
class SettingsPage;
class WorkFolderWindow;
struct AppContext;

struct MainWindowOptions {
    // Shows the work-folder window modally; true when it saved a work folder. Tests answer it
    // without a dialog loop.
    std::function<bool(WorkFolderWindow&)> runWorkFolderWindow;
    // Whether a notification area exists; by default asked of the desktop.
    std::optional<bool> trayAvailable;
    // Whether the tray reports double clicks (Windows, X11 notification areas) or single clicks
    // only (status-notifier trays); by default asked of the tray icon once it is shown.
    std::optional<bool> trayReportsDoubleClicks;
    bool useHotKey = true;
    // The hot key's backend; by default the one of the window system the program runs on.
    HotKey::BackendFactory hotKeyBackend;
    // How long the end of the program waits for exports still running or queued.
    int exitWaitMs = 60000;
};

// "@Zevrin2.1 ": the first window of the process. Its start-up sequence lays out or repairs the
// workspace, starts the four pages, opens the resident window, takes the hot key and puts the icon
// into the notification area. The close box only hides it; "退出程序" ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum PageIndex {
        PageTools = 0,
        PageClass = 1,
        PageLessons = 2,
        PageSettings = 3,
        PageCount = 4
    };

    using Options = MainWindowOptions;

    explicit MainWindow(AppContext& context, Options options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. False when the first run ended without a work folder: the program
    // then ends, leaving nothing behind.
    bool startUp();

    MainState& state() { return m_state; }
    // The page behind navigation tab `index`, built now if it waited to be shown.
    MainPage* page(int index) const;
    QTabWidget* navigation() const { return m_navigation; }
    ResidentWindow* residentWindow() const { return m_resident.get(); }
    // "随机点名", once it was asked for.
    PickerWindow* pickerWindow() const { return m_picker.get(); }
    QMenu* trayMenu() const { return m_trayMenu; }
    QLabel* statusPart(int part) const { return m_statusParts.at(part); }
    bool trayAvailable() const { return m_trayAvailable; }
    bool hotKeyRegistered() const;
    HotKey* hotKey() const { return m_hotKey; }
    // The line of the settings page's usage note about the global key on this desktop.
    QString hotKeyHelpLine() const;
    // Records replaced from a backup: the program is to build its windows afresh (main()).
    bool reloadRequested() const { return m_reloadRequested; }

public slots:
    // Hides a visible main window, else shows it (restored, where it was, with the focus); the
    // topmost form also puts it above every other window. Either way a hidden resident window
    // comes back, without taking the focus.
    void toggleMainWindow(bool topmost);
    void showResidentWindow();
    // "关闭课表窗口": the resident window is destroyed (its settings written).
    void closeResidentWindow();
    // "显示课表": a destroyed resident window is made again, a hidden one shown.
    void reopenResidentWindow();
    // "退出程序".
    void exitProgram();
    // "随机点名" from the roster page or the resident window: one window for both, so a round
    // goes on whichever button draws.
    void openPicker();
    // A second start of the program asked this one to come forward.
    void bringForward();
    // Runs `replaceRecords` (a restore) with both windows closed down and their settings written,
    // then leaves the event loop so that main() builds every window and page afresh from the
    // restored tables.
    void reloadAfter(const std::function<void()>& replaceRecords);
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    // "设置热键" / "无" on the settings page: an empty sequence switches the key off.
    void chooseHotKey(const QKeySequence& key);

signals:
    // A message shown at the tray icon (the first start's hint where the main window went).
    void trayMessageShown(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTray();
    bool trayReportsDoubleClicks() const;
    // Takes the key saved on the settings page (or the default); says nothing but the state.
    void startHotKey();
    // The settings page's hot-key group and usage note follow the key in force.
    void showHotKeyState(SettingsPage* settings = nullptr);
    QString hotKeyStateText() const;
    // Without a tray the last visible window of the program cannot just go: the user is asked
    // whether to end the program. True when the window may hide.
    bool mayHideLastWindow(const QWidget* closing);
    void openResidentWindow();
    // Shows the main window where it was, in front and active, with the resident window beside it.
    void comeForward(bool topmost);
    void onPageChanged(int index);
    // Everything the end of the program writes and releases; runs once.
    void closeDown();
    // Exports still running or queued are written before the end, or the user is told which not.
    void finishExports();

    AppContext& m_context;
    Options m_options;
    MainState m_state;
    QTabWidget* m_navigation = nullptr;
    std::array<MainPage*, PageCount> m_pages{};
    std::array<QLabel*, 3> m_statusParts{};
    std::array<std::array<QString, 3>, PageCount> m_pageStatus{};
    std::unique_ptr<ResidentWindow> m_resident;
    std::unique_ptr<PickerWindow> m_picker;
    // Closed from the tray while a box was open; destroyed once the box's loop is left.
    std::vector<std::unique_ptr<ResidentWindow>> m_closingResidents;
    QLabel* m_hotKeyLabel = nullptr;
    HotKey* m_hotKey = nullptr;
    // The key asked for (nullopt: switched off) and what became of it.
    std::optional<QKeyCombination> m_hotKeyWanted;
    std::optional<int> m_hotKeyResult;  // a HotKey::Result; none while switched off
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QTimer* m_trayClick = nullptr;  // a single click waits to see whether a double click follows
    std::optional<QPoint> m_lastPosition;
    bool m_trayAvailable = false;
    bool m_started = false;                // the start-up sequence got past the first run
    WorkFolderWindow* m_asking = nullptr;  // the first run's question while it is open
    bool m_closedDown = false;
    bool m_reloadRequested = false;
};
