/*
 * The "我的工具" page: a tab bar of tool tabs above an icon list of the current tab's items, plus a
 * progress bar for background copying and deleting. Each menu, key and drop action first copies
 * the selected tab's caption, folder and item table into the shared MainState. It then builds a
 * ToolItems over that state and acts through it. Changes end in refreshList, which syncs the table
 * with the folder and reloads the model. Drops and removals run in the background under m_busy,
 * which disables the tabs and the list; while it is set, refreshes are skipped until the job ends
 * and new drops are refused. Deleting moves entries to the trash first, and only what the trash
 * does not take is deleted for good, after a question.
 */
#include "mytools/ToolsPage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "backup/Backups.h"
#include "base/Trash.h"
#include "frame/AppContext.h"
#include "frame/BackgroundWork.h"
#include "frame/FileDropTarget.h"
#include "frame/MainState.h"
#include "frame/ShellOpen.h"
#include "mytools/AddTabDialog.h"
#include "mytools/ToolDrop.h"
#include "mytools/ToolListModel.h"
#include "mytools/ToolTabs.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

namespace {

const QString kTitleHint = QStringLiteral("提示");
const QString kTitleHintBang = QStringLiteral("提示！");
const QString kCopyingFormat = QStringLiteral("正在复制…… %v / %m");

}  // namespace

ToolsPage::ToolsPage(AppContext& ctx, MainState& state, QWidget* parent)
    : MainPage(parent),
      m_ctx(ctx),
      m_state(state),
      m_tabs(new QTabBar(this)),
      m_list(new QListView(this)),
      m_model(new ToolListModel(QSize(), this)),
      m_progress(new QProgressBar(this)) {
    setObjectName(QStringLiteral("我的工具"));

    m_tabs->setObjectName(QStringLiteral("我的工具_选择夹"));
    // Tab 0 is always "常用". startUp keeps it and rebuilds only the tabs after it.
    m_tabs->addTab(tooltabs::kDefaultTab);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);

    m_list->setObjectName(QStringLiteral("我的工具_超级列表框"));
    setUpFileIconList(m_list, m_model, QSize(100, 80));
    m_list->setItemDelegate(new ToolItemDelegate(QSize(96, 76), m_list));

    m_progress->setVisible(false);
    m_progress->setTextVisible(true);
    m_progress->setFormat(kCopyingFormat);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_progress);

    buildMenus();

    // A tab change made by the user updates the shared state and reloads the list. startUp,
    // pageShown and deleteTab block this signal and do both steps themselves.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        setStateFromTab(index);
        refreshList();
    });
    connect(m_tabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu works on the selected tab; selecting the tab under the mouse first means
        // "删除" can never hit a tab other than the one the user pointed at.
        const int under = m_tabs->tabAt(pos);
        if (under >= 0 && under != m_tabs->currentIndex()) m_tabs->setCurrentIndex(under);
        m_tabMenu->exec(m_tabs->mapToGlobal(pos));
        // Runs after the chosen action returns, so the shared state matches whichever tab is
        // selected then, including after a tab was added or deleted.
        setStateFromSelectedTab();
    });
    connect(m_list, &QListView::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_listMenu->exec(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_list, &QListView::doubleClicked, this, [this] { openItem(); });
    // The keys a file manager has taught everyone: Enter opens, F2 renames.
    addListKey(m_list, QKeySequence(Qt::Key_Return), this, &ToolsPage::openItem);
    addListKey(m_list, QKeySequence(Qt::Key_Enter), this, &ToolsPage::openItem);
    addListKey(m_list, QKeySequence(Qt::Key_F2), this, &ToolsPage::renameSelected);
    connect(m_list, &QListView::clicked, this, [this] { showInfo(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showInfo(); });
}

void ToolsPage::buildMenus() {
    m_tabMenu = new QMenu(this);
    m_tabMenu->setObjectName(QStringLiteral("我的工具_选择夹"));
    m_tabMenu->addAction(QStringLiteral("添加"), this, &ToolsPage::addTab);
    m_tabMenu->addAction(QStringLiteral("删除"), this, &ToolsPage::deleteTab);
    m_tabMenu->addAction(QStringLiteral("打开目录"), this, &ToolsPage::openTabFolder);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("我的工具_超级列表框"));
    m_listMenu->addAction(QStringLiteral("打开文件夹"), this, &ToolsPage::openItemFolder);
    m_listMenu->addAction(QStringLiteral("打开选项卡目录"), this, &ToolsPage::openTabFolder);
    m_listMenu->addSeparator();
    m_listMenu->addAction(QStringLiteral("删除"), this, &ToolsPage::deleteSelected);
    m_listMenu->addAction(QStringLiteral("删除多项"), this, &ToolsPage::deleteSeveral);
    m_listMenu->addSeparator();
    m_listMenu->addAction(QStringLiteral("向前移"), this, &ToolsPage::moveForward);
    m_listMenu->addAction(QStringLiteral("移至最前"), this, &ToolsPage::moveToFront);
    m_listMenu->addAction(QStringLiteral("重命名"), this, &ToolsPage::renameSelected);
}

// --- state ---------------------------------------------------------------------------------------

void ToolsPage::setStateFromTab(int index) {
    // With no current tab (index -1), tab 0 is used. tabFolder may give empty text, which leaves
    // the tab unusable and its list empty.
    const QString caption = m_tabs->tabText(index < 0 ? 0 : index);
    m_state.currentToolTab = caption;
    m_state.currentFolder = tooltabs::tabFolder(m_ctx.workspace, caption);
    m_state.currentListTable = m_ctx.workspace.toolItemsTable();
}

void ToolsPage::setStateFromSelectedTab() {
    setStateFromTab(m_tabs->currentIndex());
}

ToolItems ToolsPage::currentItems() const {
    return ToolItems(m_state.currentListTable, m_state.currentToolTab, m_state.currentFolder);
}

void ToolsPage::startUp() {
    const Workspace& ws = m_ctx.workspace;
    tooltabs::ensureStorage(ws);

    // Blocks signals so that removing and re-adding tabs does not refresh the list once per
    // change; the state and the list are set once below.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 1) m_tabs->removeTab(m_tabs->count() - 1);
    const auto extra = tooltabs::loadExtraTabs(ws);
    for (const QString& caption : extra.value_or(QStringList{})) m_tabs->addTab(caption);
    m_tabs->setCurrentIndex(0);
    // On an unreadable tab table the bar keeps only "常用", and the warning comes after the bar is
    // rebuilt.
    if (!extra) reportUnreadable(ws.toolTabsTable());

    setStateFromTab(0);
    // startUp may run more than once; the drop target is created only the first time.
    if (!m_dropTarget) {
        m_dropTarget = new FileDropTarget(
            QStringLiteral("我的工具_拖放对象"), m_list,
            [this](const QStringList& paths, bool ctrl) { dropPaths(paths, ctrl); }, this);
    }
    refreshList();
    // Tab folders whose removal an ended run did not finish.
    const QStringList leftAside = trash::leftAside(ws.toolsArea());
    // Folders set aside under the tools area are deleted with their aside folder as the area they
    // must lie in.
    if (!leftAside.isEmpty()) removeInBackground(leftAside, trash::asideFolder(ws.toolsArea()));
}

void ToolsPage::resetToFirstTab() {
    setStateFromTab(0);
}

void ToolsPage::pageShown() {
    {
        // Returns to the first tab without firing a tab change, then sets the state and reloads
        // just once.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(0);
    }
    setStateFromTab(0);
    // Creates a missing item table or tab folder before the refresh reads them.
    currentItems().ensureStorage();
    refreshList();
}

// --- list ----------------------------------------------------------------------------------------

void ToolsPage::refreshList() {
    // A drop that is still copying refreshes when it is done; a refresh started while one runs
    // (folder listings keep the window responsive) is done once the running one is through.
    if (m_busy || m_refreshing) {
        // While a drop or removal is running (busy but not refreshing), nothing is queued, because
        // that job's end calls refreshList. While a refresh is already running, this call only
        // asks it to loop once more.
        m_refreshAgain = m_refreshing;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        setStateFromSelectedTab();
        const ToolItems items = currentItems();
        // A tab without a usable folder shows an empty list and counts as read, so no warning is
        // given for it.
        const auto rows = items.usable() ? items.refresh() : QList<ToolRow>{};
        m_model->setRows(rows.value_or(QList<ToolRow>{}));
        if (!rows) {
            // The flag is cleared before the warning, so a refresh started while the message box
            // is open is not lost; a pending repeat is dropped on this failure.
            m_refreshing = false;
            reportUnreadable(items.tablePath());
            return;
        }
        // After a good read, every table may warn again the next time it fails.
        m_unreadableShown.clear();
    } while (m_refreshAgain);
    m_refreshing = false;
}

void ToolsPage::reportUnreadable(const QString& table) {
    // The status bar tells about each failure; the message box comes only once per table.
    emit statusText(0, QStringLiteral("数据表无法读取：") + QDir::toNativeSeparators(table));
    // Once per table until it reads again: every refresh would otherwise ask the same.
    if (m_unreadableShown.contains(table)) return;
    m_unreadableShown.insert(table);
    m_ctx.prompter.message(Table::unreadableMessage(table), kTitleHint, Prompter::Buttons::Ok,
                           Prompter::Icon::Warning);
}

QList<int> ToolsPage::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& i : m_list->selectionModel()->selectedIndexes()) rows << i.row();
    // Sorted ascending because the selection model gives its indexes in no fixed order; ToolItems
    // works highest row first itself.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ToolsPage::selectedRow() const {
    const QModelIndex current = m_list->currentIndex();
    // The current index is preferred when it is also selected; otherwise the lowest selected row
    // is used, and -1 when nothing is selected.
    if (current.isValid() && m_list->selectionModel()->isSelected(current)) return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void ToolsPage::selectRow(int row) {
    // Out-of-range rows are ignored, so callers can pass row - 1 or count - 1 without checking.
    if (row < 0 || row >= m_model->rowCount()) return;
    const QModelIndex index = m_model->index(row);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void ToolsPage::showInfo() {
    const int row = selectedRow();
    if (row < 0 || row >= m_model->rowCount()) return;
    // The path comes from the model; size and creation time are read from the disk each time.
    const ToolItemInfo info = ToolItems::info(m_model->rows().at(row).path);
    emit statusText(0, info.folder);
    emit statusText(1, info.size);
    emit statusText(2, info.created);
}

void ToolsPage::openItem() {
    setStateFromSelectedTab();
    // Row -1 gives empty text, so nothing is opened when nothing is selected.
    const QString path = currentItems().pathOfRow(selectedRow());
    if (path.isEmpty()) return;
    // Only what was really opened takes the main window's place.
    if (shellopen::open(m_ctx, path)) emit hideMainWindowRequested();
}

void ToolsPage::openItemFolder() {
    setStateFromSelectedTab();
    const QString path = currentItems().pathOfRow(selectedRow());
    if (path.isEmpty()) return;
    // For a shortcut this is the folder of its target; empty text opens nothing.
    const QString folder = ToolItems::containingFolder(path);
    if (!folder.isEmpty()) shellopen::explore(m_ctx, folder);
}

// Deleted items go to the trash, where the user can get them back; what the trash does not take
// is deleted for good only after a question whose default answer keeps it.
void ToolsPage::deleteSelected() {
    setStateFromSelectedTab();
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) return;
    // No deletion starts while a drop or another removal is running.
    if (m_busy) return;
    const ToolItems items = currentItems();
    // Only entries that lie directly in the tab folder and inside the tools area are handed on;
    // their records stay until the refresh sync finds the entries gone.
    const QStringList paths = items.entriesOfRows(rows);
    const trash::Outcome out = trash::moveEntriesToTrash(paths, items.area(), m_trash);
    // The question is asked only when the trash left something behind; a "no" keeps those entries.
    const bool forGood = !out.kept.isEmpty() && trash::confirmWith(m_ctx.prompter, out.kept);
    // An empty list only refreshes and reports the removal as finished.
    removeInBackground(forGood ? out.kept : QStringList{});
}

void ToolsPage::removeInBackground(const QStringList& paths, const QString& inArea) {
    if (paths.isEmpty()) {
        refreshList();
        emit removeFinished();
        return;
    }
    // Without an area, paths are deleted only inside the tools area; folders set aside pass their
    // aside folder instead.
    const QString area = inArea.isEmpty() ? m_ctx.workspace.toolsArea() : inArea;
    m_progress->setFormat(QStringLiteral("正在删除……"));
    // Busy is set before the work starts, so refreshes and drops wait until the finish callback
    // clears it and refreshes.
    setBusy(true);
    background::run(
        this, [paths, area] { trash::deleteForGood(paths, area); },
        [this] {
            setBusy(false);
            refreshList();
            emit removeFinished();
        });
}

void ToolsPage::moveForward() {
    setStateFromSelectedTab();
    const int row = selectedRow();
    const auto result = currentItems().moveForward(row);
    if (result == ToolItems::MoveResult::AlreadyFirst) {
        m_ctx.prompter.message(QStringLiteral("你鸭的，已经不能再前移了！"), kTitleHintBang);
    } else if (result == ToolItems::MoveResult::Moved) {
        refreshList();
        // The selection follows the moved item: moving row 3 leaves it at row 2. NoRow does
        // nothing and says nothing.
        selectRow(row - 1);
    }
}

void ToolsPage::moveToFront() {
    setStateFromSelectedTab();
    const int row = selectedRow();
    const auto result = currentItems().moveToFront(row);
    if (result == ToolItems::MoveResult::AlreadyFirst) {
        m_ctx.prompter.message(QStringLiteral("你鸭的，已经不能再前移了！"), kTitleHintBang);
    } else if (result == ToolItems::MoveResult::Moved) {
        refreshList();
        // The moved item is now row 0 and is selected there.
        selectRow(0);
    }
}

void ToolsPage::renameSelected() {
    setStateFromSelectedTab();
    const int row = selectedRow();
    if (row < 0 || row >= m_model->rowCount()) return;
    const auto answer =
        m_ctx.prompter.input(QStringLiteral("重命名"), QStringLiteral("请输入新的文件名："),
                             m_model->rows().at(row).caption);
    if (!answer) return;
    // The result goes by the row number given here; the table is read again by rename.
    if (currentItems().rename(row, *answer)) {
        refreshList();
        // The renamed entry is new to the folder and comes last.
        selectRow(m_model->rowCount() - 1);
    } else {
        refreshList();
        m_ctx.prompter.message(
            QStringLiteral("文件重命名失败！请确保文件没有被使用或者没有相同名字和文件存在！"),
            kTitleHintBang);
        // On failure the list is reloaded and the same row is selected again.
        selectRow(row);
    }
}

// --- drop ----------------------------------------------------------------------------------------

void ToolsPage::setBusy(bool busy, int total) {
    m_busy = busy;
    // Disabling the tabs and the list keeps the tab and the selection fixed while a job runs.
    m_tabs->setEnabled(!busy);
    m_list->setEnabled(!busy);
    background::showBusy(m_progress, busy, total);
}

void ToolsPage::dropPaths(const QStringList& paths, bool ctrl) {
    // Every path out of this method emits dropFinished, including this refused second drop.
    if (m_busy) {
        m_ctx.prompter.message(QStringLiteral("正在复制上一次拖入的文件，请稍候再拖入。"),
                               kTitleHint);
        emit dropFinished();
        return;
    }
    setStateFromSelectedTab();
    const ToolItems items = currentItems();
    if (!items.usable()) {
        emit dropFinished();
        return;
    }
    // Planning may ask the user questions; an empty plan still refreshes, since the folder may
    // have changed.
    const tooldrop::Plan plan = tooldrop::plan(items, paths, ctrl, m_ctx.prompter);
    if (plan.jobs.isEmpty()) {
        refreshList();
        emit dropFinished();
        return;
    }

    const int total = int(plan.jobs.size());
    m_progress->setFormat(kCopyingFormat);
    setBusy(true, total);
    // The plan is copied into the background job. items is captured by value, so finish works on
    // the tab the drop was made on. finish runs before busy is cleared and the list refreshed.
    background::run<tooldrop::Outcome>(
        this, m_progress,
        [plan](const background::Progress& progress) { return tooldrop::execute(plan, progress); },
        [this, items](const tooldrop::Outcome& outcome) {
            tooldrop::finish(items, outcome);
            setBusy(false);
            refreshList();
            if (!outcome.failed.isEmpty())
                emit statusText(0, QStringLiteral("有 %1 项未能拖入").arg(outcome.failed.size()));
            emit dropFinished();
        });
}

// --- tabs ----------------------------------------------------------------------------------------

void ToolsPage::addTab() {
    setStateFromSelectedTab();
    QString added;
    // The callback answers each typed name: true only on Added, with its own message for each
    // refusal. added is set only when a tab was added.
    AddTabDialog dialog(
        [this, &added](const QString& name) {
            switch (tooltabs::addTab(m_ctx.workspace, name, &added)) {
                case tooltabs::AddResult::Added:
                    return true;
                case tooltabs::AddResult::InvalidName:
                    m_ctx.prompter.message(QStringLiteral("无效的名称！"), kTitleHint);
                    return false;
                case tooltabs::AddResult::Exists:
                    m_ctx.prompter.message(QStringLiteral("已经存在此选项卡！"), kTitleHint);
                    return false;
                case tooltabs::AddResult::FolderTaken:
                    m_ctx.prompter.message(
                        QStringLiteral("我的工具目录中已经有名为《") + name.trimmed() +
                            QStringLiteral("》的文件或文件夹，且不是空文件夹；请换一个名称。"),
                        kTitleHint);
                    return false;
                case tooltabs::AddResult::Unreadable:
                    m_ctx.prompter.message(
                        Table::unreadableMessage(m_ctx.workspace.toolTabsTable()), kTitleHint);
                    return false;
            }
            return false;
        },
        window());
    dialog.exec();
    // A cancelled or refused dialog leaves added empty, and the bar does not change.
    if (added.isEmpty()) return;
    m_tabs->addTab(added);
    m_tabs->setCurrentIndex(m_tabs->count() - 1);  // runs the tab change
}

void ToolsPage::deleteTab() {
    // No tab is deleted while a drop or removal is running.
    if (m_busy) return;
    setStateFromSelectedTab();
    const int index = m_tabs->currentIndex();
    const QString caption = m_tabs->tabText(index);
    // Both the caption and the position protect "常用", so a renamed first tab is refused as well.
    if (caption == tooltabs::kDefaultTab || index <= 0) {
        m_ctx.prompter.message(QStringLiteral("默认标签不以删除和更名！"), kTitleHintBang);
        return;
    }
    // 取消 is the default button: Enter alone never deletes a tab with its files.
    if (m_ctx.prompter.ask(QStringLiteral("您确认要删除：《") + caption +
                               QStringLiteral("》选项卡？这样会把此卡下的所有文件都删除！"),
                           kTitleHintBang, Prompter::Buttons::OkCancel,
                           Prompter::Answer::Cancel) != Prompter::Answer::Ok)
        return;
    // The snapshot is taken after the user's yes and before any table or folder is changed.
    backup::snapshotBefore(m_ctx.backups, backup::Reason::DeleteToolTab);
    const QString area = m_ctx.workspace.toolsArea();
    QString folder;  // to delete for good in the background
    QString folderArea = area;
    const auto result =
        tooltabs::deleteTab(m_ctx.workspace, caption, [&](const QString& tabFolder) {
            // The trash is tried first; when it takes the whole folder, folder stays empty and
            // nothing is left to delete in the background.
            const trash::Outcome out = trash::moveEntriesToTrash({tabFolder}, area, m_trash);
            if (out.kept.isEmpty()) return true;
            // A "no" here makes deleteTab give Kept, so the tab, its records and its files all
            // stay, and nothing more is said below.
            if (!trash::confirmWith(m_ctx.prompter, out.kept)) return false;
            // Out of the tab's name at once, so the name is free again while the files go. It waits
            // outside the tools area, where no tab of the user can have its name.
            const QString aside = trash::setAside(tabFolder, area);
            // When the folder could not be set aside, it is deleted where it is, inside the tools
            // area.
            folder = aside.isEmpty() ? tabFolder : aside;
            if (!aside.isEmpty()) folderArea = trash::asideFolder(area);
            return true;
        });
    if (result == tooltabs::DeleteResult::Unreadable) {
        m_ctx.prompter.message(QStringLiteral("选项卡的数据表无法读取，没有删除任何内容。"),
                               kTitleHintBang, Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    if (result == tooltabs::DeleteResult::AreaIsLink) {
        m_ctx.prompter.message(
            QStringLiteral("《我的工具》目录《%1》是一个指向别处的链接，为安全起见不会删除其中的"
                           "文件夹，选项卡没有删除。")
                .arg(QDir::toNativeSeparators(area)),
            kTitleHintBang, Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    // Kept and DefaultTab end here without a message.
    if (result != tooltabs::DeleteResult::Deleted) return;
    {
        // Removing the tab without signals avoids a refresh against a tab that is already gone;
        // the tab before it (index ≥ 1, so at least "常用") is selected.
        const QSignalBlocker block(m_tabs);
        m_tabs->removeTab(index);
        m_tabs->setCurrentIndex(index - 1);
    }
    setStateFromTab(index - 1);
    // With nothing left for good, this only refreshes the list and emits removeFinished.
    removeInBackground(folder.isEmpty() ? QStringList{} : QStringList{folder}, folderArea);
}

void ToolsPage::openTabFolder() {
    setStateFromSelectedTab();
    // A tab without a usable folder opens nothing.
    if (!m_state.currentFolder.isEmpty()) shellopen::explore(m_ctx, m_state.currentFolder);
}
