#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QTabWidget;
class QTimer;
class ResidentPage;
struct AppContext;
struct MainState;

// "多功能常驻窗口": the second top-level window with the timetable, memo, leave, overtime and
// vault pages. It belongs to no other window, hides instead of closing and lives until the tray's
// "关闭课表窗口" or the end of the program destroys it; its pages then save their settings.
class ResidentWindow : public QWidget {
    Q_OBJECT
public:
    enum PageIndex { Timetable = 0, Memo = 1, Leave = 2, Overtime = 3, Vault = 4, PageCount = 5 };
    static constexpr int kIdleLimit = 120;  // idle ticks before the window returns to "课表"

    // Makes the page at an index; the program passes the factory that knows every page. Without
    // one (or where it gives none) a page is the timetable or a placeholder.
    using PageFactory = ResidentPage* (*)(int index, AppContext&, MainState&, QWidget* parent);

    ResidentWindow(AppContext& context, MainState& state, PageFactory makePage = nullptr,
                   QWidget* parent = nullptr);
    ~ResidentWindow() override;

    // The window's creation steps, in the order the pages rely on.
    void startUp();
    // Screen position (900, 30), pulled wholly onto its screen (above the panel) where that is
    // smaller, also once the window manager has added the frame.
    void moveToStartPosition();
    void selectPage(int index);
    // Every page keeps its settings (also run when the session ends).
    void saveSettings();
    // Asked before the close box hides the window; false keeps it in view (the program asks
    // whether to end when this is its last window and no tray can bring it back).
    void setCloseGuard(std::function<bool()> mayHide) { m_mayHide = std::move(mayHide); }

    QTabWidget* tabs() const { return m_tabs; }
    // The page behind tab `index`, built now if it waited to be shown.
    ResidentPage* page(int index) const;
    int idleTicks() const { return m_idleTicks; }

    // The idle timer's tick: after kIdleLimit ticks without mouse movement over the tab control the
    // window goes back to "课表" (which also locks the vault), once per idle stretch.
    void onIdleTick();
    void onTabMouseMove();

signals:
    // The window became active: the main window gives up its always-on-top.
    void activated();
    // "随机点名" beside the tabs: the program brings up the picker.
    void pickRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPageChanged(int index);
    void setActiveLook(bool active);

    AppContext& m_context;
    MainState& m_state;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_pageCorner = nullptr;  // the timetable page's part of the row beside the tabs
    std::array<ResidentPage*, PageCount> m_pages{};
    QTimer* m_timetableTimer = nullptr;
    QTimer* m_memoTimer = nullptr;
    QTimer* m_idleTimer = nullptr;
    int m_idleTicks = 0;   // idle_ticks
    int m_shownPage = -1;  // the page last told it was shown
    std::function<bool()> m_mayHide;
};
