/*
 * Lists the leave records of the semester in m_state.rosterSemester through a LeaveListModel, with
 * a context menu to end a leave, export the list or delete a record, and a button for the
 * statistics window. The semester box only writes m_state.leaveSemester; the list itself always
 * follows rosterSemester. startUp fills the box. pageSelected makes sure the table exists and
 * loads it. Each action works on the table file through the leave functions and then reloads the
 * whole list with showList. Rows entered elsewhere are handed over through m_state.enteredLeave
 * and are selected and scrolled into view once.
 */
#include "classes/LeaveList.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "backup/Backups.h"
#include "base/Semester.h"
#include "classes/ClassReports.h"
#include "classes/LeaveListModel.h"
#include "classes/LeaveRules.h"
#include "classes/LeaveTable.h"
#include "frame/AppContext.h"
#include "frame/ColumnFit.h"
#include "frame/ListExport.h"
#include "frame/MainState.h"
#include "frame/ReportList.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "workbook/FileLock.h"
#include "workspace/Workspace.h"

LeaveList::LeaveList(AppContext& ctx, MainState& state, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_state(state) {
    setObjectName(QStringLiteral("请假管理"));

    auto* label = new QLabel(QStringLiteral("当前学期："), this);
    label->setObjectName(QStringLiteral("透明标签2"));
    m_semesters = new QComboBox(this);
    m_semesters->setObjectName(QStringLiteral("班级管理_请假管理_组合框_学期"));
    m_semesters->setEditable(false);
    m_semesters->setMinimumWidth(110);
    // A new choice shows nothing new: the box only tells the leave page where its workbook goes.
    connect(m_semesters, &QComboBox::currentTextChanged, this,
            [this](const QString& label) { m_state.leaveSemester = label; });

    auto* group = new QGroupBox(QStringLiteral("请假记录列表："), this);
    m_model = new LeaveListModel(this);
    m_list = new QTreeView(group);
    m_list->setModel(m_model);
    m_list->setObjectName(QStringLiteral("班级管理_请假管理_超级列表框"));
    setUpReportList(m_list);
    new ColumnFit(m_list, leave::listWidths());

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("班级管理_请假管理"));
    m_menu->addAction(QStringLiteral("销假"), this, &LeaveList::returnFromLeave);
    m_menu->addAction(QStringLiteral("导出到桌面"), this, &LeaveList::exportList);
    m_menu->addAction(QStringLiteral("删除"), this, &LeaveList::deleteLeave);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu at the click.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_semesters);
    top->addStretch(1);
    // The statistics and the printed summary of the semester the list shows.
    auto* statistics = new QPushButton(QStringLiteral("统计"), this);
    statistics->setObjectName(QStringLiteral("班级管理_请假管理_超级按钮_统计"));
    statistics->setToolTip(
        QStringLiteral("每个学生的请假次数和天数、每周请假天数，可打印或导出PDF"));
    // Opened for rosterSemester, the same semester whose table the list shows.
    connect(statistics, &QPushButton::clicked, this,
            [this] { classreports::openLeaveStatistics(m_ctx, m_state.rosterSemester, window()); });
    top->addWidget(statistics);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group, 1);
}

void LeaveList::startUp() {
    // The start-up repair has made the offered semesters' folders and the selected one's table.
    const SemesterOffer offer = leaveSemesters(m_ctx.clock.now().date());
    // A list made after the start keeps the semester the start chose (filling the box changes
    // the state).
    const qsizetype atStart = offer.labels.indexOf(m_state.leaveSemester);
    m_semesters->clear();
    m_semesters->addItems(offer.labels);
    // The semester already in the state wins; otherwise the offer's own choice is used.
    m_semesters->setCurrentIndex(atStart >= 0 ? int(atStart) : offer.selected);
    // Set explicitly because setCurrentIndex emits no change when the index stays the same, and
    // the state must always match the box.
    m_state.leaveSemester = m_semesters->currentText();
}

// Follows rosterSemester, not the semester box.
QString LeaveList::tablePath() const {
    return m_ctx.workspace.leaveTable(m_state.rosterSemester);
}

void LeaveList::pageSelected() {
    leave::ensureTable(tablePath());
    showList();
}

// An unreadable table gives an empty list and a warning.
void LeaveList::showList() {
    const auto records = leave::load(tablePath());
    m_model->setRecords(records.value_or(QList<Record>{}));
    if (!records) reportUnreadable();
    // Leave just entered on the resident window: the teacher sees the new rows at once.
    MainState::EnteredLeave& entered = m_state.enteredLeave;
    // entered.first is 1-based. The hand-over is cleared after use, so later reloads do not select
    // the rows again, and it is used only when it names this table.
    if (entered.count > 0 && entered.table == tablePath()) {
        revealRows(entered.first - 1, entered.count);
        entered = {};
    }
}

void LeaveList::reportUnreadable() {
    m_ctx.prompter.message(Table::unreadableMessage(tablePath()), leave::kTitle,
                           Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

// Selects rows first through first+count-1, clipped to the model. Example: first 8, count 5 and 10
// rows give last = min(13, 10) - 1 = 9, so rows 8 and 9. Scrolling to the last row and then the
// first keeps the first row visible when all do not fit. The lambda checks the row count again
// because the model may have been reloaded before the deferred call.
void LeaveList::revealRows(int first, int count) {
    const int last = std::min(first + count, m_model->rowCount()) - 1;
    if (first < 0 || last < first) return;
    const QModelIndex top = m_model->index(first, 0);
    const QModelIndex bottom = m_model->index(last, m_model->columnCount() - 1);
    m_list->selectionModel()->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    m_list->selectionModel()->select(QItemSelection(top, bottom),
                                     QItemSelectionModel::ClearAndSelect);
    // The main window is only now coming forward: scrolled once the list has its real height.
    auto scroll = [this, first, last] {
        if (last >= m_model->rowCount()) return;
        m_list->scrollTo(m_model->index(last, 0));
        m_list->scrollTo(m_model->index(first, 0));
    };
    scroll();
    QTimer::singleShot(0, this, scroll);
}

// Returns -1 with no selection, and also when the chosen row's first cell is empty.
int LeaveList::selectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    // With several rows selected (new leave), the one the teacher clicked last.
    const QModelIndex current = m_list->currentIndex();
    const QModelIndex row =
        current.isValid() && m_list->selectionModel()->isRowSelected(current.row())
            ? current.siblingAtColumn(0)
            : rows.first();
    if (row.data().toString().isEmpty()) return -1;
    return row.row();
}

// Ignores -1 and rows past the end, so a row that is gone after a reload selects nothing.
void LeaveList::selectRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    const QModelIndex index = m_model->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

// Checks the workbook lock before anything else. With no row selected, it only makes sure the
// table exists. It always reloads the list and selects the same row again, because reloading the
// model loses the selection. A successful return shows no message.
void LeaveList::returnFromLeave() {
    const QString workbook = leave::workbookPath(m_ctx.workspace, m_state.rosterSemester);
    // The register never writes into the workbook, but the teacher keeps it beside the table: a
    // return while it is open elsewhere would leave the two telling different stories.
    if (filelock::is_file_locked(workbook)) {
        m_ctx.prompter.message(leave::kCloseFirst + QDir::toNativeSeparators(workbook),
                               leave::kTitle);
        return;
    }
    const int row = selectedRow();
    if (row >= 0) {
        const auto outcome = leave::returnFromLeave(tablePath(), row, m_ctx.clock.now());
        if (outcome == leave::ReturnOutcome::AlreadyReturned)
            m_ctx.prompter.message(leave::kAlreadyReturned, leave::kTitle);
        else if (outcome == leave::ReturnOutcome::Unreadable)
            reportUnreadable();
        else if (outcome == leave::ReturnOutcome::Failed)
            m_ctx.prompter.message(
                QStringLiteral("没有销假：%1学期的请假表无法写入。").arg(m_state.rosterSemester),
                leave::kTitle);
    } else {
        leave::ensureTable(tablePath());
    }
    showList();
    selectRow(row);
}

void LeaveList::deleteLeave() {
    const int row = selectedRow();
    if (row < 0) {
        m_ctx.prompter.message(leave::kNoRow);
        return;
    }
    const auto records = leave::load(tablePath());
    if (!records) {
        reportUnreadable();
        return;
    }
    // The table is read again rather than taken from the model, and a row that is no longer in the
    // table is silently skipped.
    if (row >= records->size()) return;
    const Record& doomed = records->at(row);
    const QString question =
        QStringLiteral("确定要删除%1的请假记录（%2至%3，%4）吗？删除后无法恢复！")
            .arg(doomed.value(leave::Student).toString(), leave::cellText(row + 1, doomed, 4),
                 leave::cellText(row + 1, doomed, 5), leave::cellText(row + 1, doomed, 6));
    // Only Ok deletes; Cancel is the default answer.
    if (m_ctx.prompter.ask(question, leave::kTitle, Prompter::Buttons::OkCancel,
                           Prompter::Answer::Cancel) != Prompter::Answer::Ok)
        return;
    // A backup snapshot is taken before the row is removed from the table.
    backup::snapshotBefore(m_ctx.backups, backup::Reason::DeleteLeave);
    if (!leave::remove(tablePath(), row))
        m_ctx.prompter.message(
            QStringLiteral("没有删除：%1学期的请假表无法写入。").arg(m_state.rosterSemester),
            leave::kTitle);
    // Reloaded whether or not the delete succeeded, so the list shows what the table holds.
    showList();
}

void LeaveList::exportList() {
    const QString path = listexport::chooseTarget(m_ctx, leave::kExportTitle);
    // An empty path means no target was chosen, and nothing is written.
    if (path.isEmpty()) return;
    // A copy of the titles and texts as shown; the workbook job never reads the live list.
    workbook::ListExport copy;
    copy.title = leave::kExportTitle;
    copy.columns = leave::listTitles();
    copy.rows.reserve(m_model->rowCount());
    for (int r = 0; r < m_model->rowCount(); ++r) copy.rows << m_model->rowTexts(r);
    listexport::write(m_ctx, this, path, std::move(copy));
}
