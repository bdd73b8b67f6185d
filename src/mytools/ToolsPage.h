#pragma once

#include <QSet>
#include <QStringList>

#include "base/Trash.h"
#include "frame/MainPage.h"
#include "mytools/ToolItems.h"
#include "mytools/ToolListModel.h"

class QListView;
class QMenu;
class QProgressBar;
class QTabBar;
struct AppContext;
struct MainState;

// The page "我的工具": the tool tabs and the list of the selected tab's files, folders and
// shortcuts, which the user fills by dragging entries onto it.
class ToolsPage : public MainPage {
    Q_OBJECT
public:
    ToolsPage(AppContext& ctx, MainState& state, QWidget* parent = nullptr);

    void startUp() override;
    void pageShown() override;
    // Sets the current tool tab, folder and list table from the first tab again (the list is not
    // refilled).
    void resetToFirstTab();

    // What the drop target does with entries dropped on the list. Questions are asked here; the
    // copying runs on a worker thread and dropFinished() follows when the list shows the result.
    void dropPaths(const QStringList& paths, bool ctrl);
    bool isBusy() const { return m_busy; }

    // Rows selected in the list, in ascending order.
    QList<int> selectedRows() const;

    // How deleted entries go to the system's trash. Tests put in one that refuses, as on a system
    // without a trash.
    void setTrash(trash::TrashFn toTrash) { m_trash = std::move(toTrash); }

public slots:
    // Tab menu
    void addTab();
    void deleteTab();
    void openTabFolder();
    // List menu and list events
    void openItem();
    void openItemFolder();
    void deleteSelected();
    void deleteSeveral() {}  // kept in the menu; it has never done anything
    void moveForward();
    void moveToFront();
    void renameSelected();
    void refreshList();

signals:
    void dropFinished();
    // Entries deleted from a tab (or a whole tab folder) are gone from the disk and the list.
    void removeFinished();

private:
    void buildMenus();
    void setStateFromTab(int index);
    void setStateFromSelectedTab();
    ToolItems currentItems() const;
    int selectedRow() const;
    void selectRow(int row);
    void showInfo();
    void setBusy(bool busy, int total = 0);
    // Removes the entries on a worker thread while the page is busy, then refreshes the list.
    // Deletes for good what lies inside `area` (the tools area unless given).
    void removeInBackground(const QStringList& paths, const QString& area = {});
    // Tells the user once that a table could not be read (and that nothing was written to it).
    void reportUnreadable(const QString& table);

    AppContext& m_ctx;
    MainState& m_state;
    QTabBar* m_tabs;
    QListView* m_list;
    ToolListModel* m_model;
    QProgressBar* m_progress;
    QMenu* m_tabMenu = nullptr;
    QMenu* m_listMenu = nullptr;
    QObject* m_dropTarget = nullptr;
    bool m_busy = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    QSet<QString> m_unreadableShown;
    trash::TrashFn m_trash = trash::moveToTrash;
};
