/*
 * The main window's class page: a tab widget holding the roster tab built here, the leave list and
 * the duty rota. The semester box decides which roster table every roster action reads or writes,
 * and its text is copied into MainState as rosterSemester. Editing, deleting and importing rewrite
 * the table, reload the list and emit rosterChanged, which is forwarded to MainState. startUp must
 * run after construction to fill the box, while startUpWithoutPage sets the same state when no
 * page exists. Imports read the workbook through the workbook queue and finish in a callback that
 * redraws only if the box still shows the import's semester.
 */
#include "classes/ClassPage.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "backup/Backups.h"
#include "base/FsHelpers.h"
#include "base/Semester.h"
#include "classes/ClassReports.h"
#include "classes/DutyRotaTab.h"
#include "classes/LeaveList.h"
#include "classes/RecordEditor.h"
#include "classes/RosterImport.h"
#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "frame/AppContext.h"
#include "frame/ListExport.h"
#include "frame/MainState.h"
#include "frame/ReportList.h"
#include "frame/ShellOpen.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

using namespace roster;

namespace {
const QString kExportTitle = QStringLiteral("导出花名册");
// The open dialog offers both the old .xls and the .xlsx workbook formats.
const QString kOpenFilter = QStringLiteral("excel文件 (*.xls *.xlsx)");

// Yes and Ok both count as consent, so one check serves both YesNo questions and Ok prompts.
bool agreed(Prompter::Answer answer) {
    return answer == Prompter::Answer::Yes || answer == Prompter::Answer::Ok;
}

// After the shared list setup the last column is not stretched, so the widths set later stay
// exactly as set.
QTreeWidget* makeReportList(QWidget* parent, const QString& name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    setUpReportList(list);
    list->header()->setStretchLastSection(false);
    return list;
}
}  // namespace

// The roster tab must be built before the semester box is connected below, because buildRosterTab
// is what creates m_semesters.
ClassPage::ClassPage(AppContext& ctx, MainState& state, QWidget* parent)
    : MainPage(parent), m_ctx(ctx), m_state(state) {
    setObjectName(QStringLiteral("班级管理"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("班级管理_选择夹"));
    m_tabs->addTab(buildRosterTab(), QStringLiteral("花名册"));
    m_leave = new LeaveList(ctx, state);
    m_tabs->addTab(m_leave, QStringLiteral("请假管理"));
    m_duty = new DutyRotaTab(ctx, state);
    m_tabs->addTab(m_duty, QStringLiteral("值日安排"));
    // Entering a tab refreshes it: the leave list is told it was selected, and the rota reloads
    // for the semester now in the box.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_leave) m_leave->pageSelected();
        // The rota of the semester in the roster's box, with that roster's names as they are now.
        if (m_tabs->widget(index) == m_duty) m_duty->showSemester(semester());
    });
    // The leave register follows the roster box: its semester decides the leave table.
    connect(m_semesters, &QComboBox::currentTextChanged, this,
            [this](const QString& label) { m_state.rosterSemester = label; });
    // Roster changes made here reach the other pages through the shared state's signal.
    connect(this, &ClassPage::rosterChanged, &m_state, &MainState::rosterChanged);
    connect(&m_state, &MainState::leaveEntered, this, &ClassPage::showEnteredLeave);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

// Builds the roster tab's toolbar, list and context menu; the returned widget has no parent until
// addTab takes it over.
QWidget* ClassPage::buildRosterTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("花名册"));

    auto* label = new QLabel(QStringLiteral("当前学期："), tab);
    label->setObjectName(QStringLiteral("透明标签1"));
    m_semesters = new QComboBox(tab);
    m_semesters->setObjectName(QStringLiteral("班级管理_花名册_组合框_学期"));
    m_semesters->setEditable(false);
    m_semesters->setMinimumWidth(110);
    // Only a pick by the user is "Select semester"; filling the box at start-up is not.
    connect(m_semesters, &QComboBox::activated, this, [this] { selectSemester(); });

    auto button = [tab](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, tab);
        b->setObjectName(name);
        return b;
    };
    auto* download =
        button(QStringLiteral("班级管理_花名册_超级按钮_下载模板"), QStringLiteral("下载模板"));
    // Kept as a member so importRoster can disable it while an import is running.
    m_import =
        button(QStringLiteral("班级管理_花名册_超级按钮_导入花名册"), QStringLiteral("导入花名册"));
    auto* exportButton =
        button(QStringLiteral("班级管理_花名册_超级按钮_导出花名册"), QStringLiteral("导出花名册"));
    connect(download, &QPushButton::clicked, this, &ClassPage::downloadTemplate);
    connect(m_import, &QPushButton::clicked, this, &ClassPage::importRoster);
    connect(exportButton, &QPushButton::clicked, this, &ClassPage::exportRoster);
    auto* printButton =
        button(QStringLiteral("班级管理_花名册_超级按钮_打印花名册"), QStringLiteral("打印花名册"));
    connect(printButton, &QPushButton::clicked, this,
            [this] { classreports::openRosterPrint(m_ctx, semester(), window()); });
    auto* pickButton =
        button(QStringLiteral("班级管理_花名册_超级按钮_随机点名"), QStringLiteral("随机点名"));
    pickButton->setToolTip(QStringLiteral("从本学期的花名册中随机点一名学生，大字显示"));
    // Random pick is only raised here, through MainState's signal; this page does not handle it.
    connect(pickButton, &QPushButton::clicked, &m_state, &MainState::pickRequested);

    m_list = makeReportList(tab, QStringLiteral("班级管理_花名册_超级列表框"));
    // Columns are set before any rows exist; showRoster and selectSemester set them again before
    // filling.
    setRosterColumns();
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openEditor(false); });

    // The menu is parented to the page and popped up at the click point mapped from the list's
    // viewport to global coordinates.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("班级管理_花名册"));
    m_menu->addAction(QStringLiteral("导出完整花名册"), this, &ClassPage::exportRoster);
    m_menu->addAction(QStringLiteral("修改个人信息"), this, [this] { openEditor(false); });
    m_menu->addAction(QStringLiteral("添加学生"), this, [this] { openEditor(true); });
    m_menu->addAction(QStringLiteral("删除学生"), this, &ClassPage::deleteStudent);
    m_menu->addAction(QStringLiteral("打开文件夹"), this, &ClassPage::openFolder);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_semesters);
    top->addStretch(1);
    top->addWidget(download);
    top->addWidget(m_import);
    top->addWidget(exportButton);
    top->addWidget(printButton);
    top->addWidget(pickButton);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    return tab;
}

QString ClassPage::semester() const {
    return m_semesters->currentText();
}

QString ClassPage::tablePath() const {
    return m_ctx.workspace.rosterTable(semester());
}

void ClassPage::startUp() {
    // The start-up repair has made the class folders, the templates, the offered semesters'
    // folders and the start-up semester's table by now; this page fills its controls.
    const SemesterOffer offer = rosterSemesters(m_ctx.clock.now().date());
    // Clearing and refilling the box emits currentTextChanged, which already copies the new label
    // into m_state.rosterSemester.
    m_semesters->clear();
    m_semesters->addItems(offer.labels);
    // The start-up semester is fixed for the run, also for a page made days after the start.
    const qsizetype atStart = offer.labels.indexOf(m_state.startupSemester);
    m_semesters->setCurrentIndex(atStart >= 0 ? int(atStart) : offer.selected);

    const QString startup = m_semesters->currentText();
    // Writing the label back makes a fallback choice the fixed start-up semester for the rest of
    // the run.
    m_state.startupSemester = startup;
    m_state.currentFolder = semesterFolder(m_ctx.workspace, startup);
    // The box holds the start-up semester here, so showRoster also fills currentSemesterNames
    // before the leave list starts from them.
    showRoster();

    m_leave->startUp();
}

// Mirrors startUp without widgets, taking the offer's default label directly; an unreadable table
// is reported and leaves the names empty.
void ClassPage::startUpWithoutPage(AppContext& ctx, MainState& state) {
    // What startUp() leaves in the state through the boxes, the roster and the leave list.
    const QDate today = ctx.clock.now().date();
    const QString startup = rosterSemesters(today).selectedLabel();
    state.startupSemester = startup;
    state.rosterSemester = startup;
    state.currentFolder = semesterFolder(ctx.workspace, startup);
    const QString table = ctx.workspace.rosterTable(startup);
    const auto read = load(table);
    if (!read) reportUnreadable(ctx.prompter, table);
    state.currentSemesterNames = names(read.value_or(QList<Record>{}));
    // The leave semester comes from its own offer for today, not from the roster semester.
    state.leaveSemester = leaveSemesters(today).selectedLabel();
}

void ClassPage::showEnteredLeave() {
    // The main window comes forward on this page (which shows the roster tab), then the leave
    // tab with the new records.
    emit showRequested();
    // setCurrentWidget on the tab already shown emits no currentChanged, so the list is refreshed
    // directly; otherwise the tab switch handler calls pageSelected.
    if (m_tabs->currentWidget() == m_leave)
        m_leave->showList();
    else
        m_tabs->setCurrentWidget(m_leave);
}

// Always returns to the roster tab at index 0 and points the shared folder, table and workbook
// paths at the box's semester.
void ClassPage::pageShown() {
    m_tabs->setCurrentIndex(0);
    const QString s = semester();
    m_state.currentFolder = semesterFolder(m_ctx.workspace, s);
    m_state.currentListTable = m_ctx.workspace.rosterTable(s);
    m_state.rosterWorkbookPath = workbookPath(m_ctx.workspace, s);
}

void ClassPage::setRosterColumns() {
    m_list->setColumnCount(kFieldCount);
    m_list->setHeaderLabels(titles());
    for (int c = 0; c < kFieldCount; ++c) m_list->setColumnWidth(c, columnWidths()[c]);
}

// All items are built first and added in one call, then the columns are widened to the new rows.
void ClassPage::fillList(const QList<QStringList>& rows) {
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& row : rows) items << new QTreeWidgetItem(row);
    m_list->addTopLevelItems(items);
    fitRosterColumns(rows);
}

void ClassPage::fitRosterColumns(const QList<QStringList>& rows) {
    // What the cell needs beside its text: the item margins on both sides and the header's sort
    // space. Measured with the fonts this desktop gives the list and its header.
    const QFontMetrics header(m_list->header()->font());
    const QFontMetrics cells(m_list->font());
    // Example: a focus-frame margin of 1 pixel gives 2 * (1 + 1) + 12 = 16 pixels added to each
    // measured text.
    const int margin =
        2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) + 12;
    // Bounded by both counts, so a list showing fewer columns is never indexed past its end.
    for (int c = 0; c < kFieldCount && c < m_list->columnCount(); ++c) {
        int content = header.horizontalAdvance(titles()[c]) + margin;
        for (const QStringList& row : rows)
            content = std::max(content, cells.horizontalAdvance(row.value(c)) + margin);
        m_list->setColumnWidth(c, fittedColumnWidth(columnWidths()[c], content));
    }
}

void ClassPage::showRoster() {
    const QString s = semester();
    const QString table = m_ctx.workspace.rosterTable(s);
    const auto read = load(table);
    // An unreadable table shows an empty list and, for the start-up semester, also empties
    // currentSemesterNames.
    if (!read) reportUnreadable(table);
    const QList<Record> records = read.value_or(QList<Record>{});
    // Only the start-up semester feeds the leave page; another semester leaves its names alone.
    if (s == m_state.startupSemester) m_state.currentSemesterNames = names(records);
    // The list may still carry the columns of an imported sheet.
    setRosterColumns();
    fillList(listRows(records, Numbering::Position));
}

// Unlike showRoster, this numbers rows by the stored 序号 and never touches currentSemesterNames.
void ClassPage::selectSemester() {
    setRosterColumns();
    const auto read = load(tablePath());
    if (!read) reportUnreadable(tablePath());
    fillList(listRows(read.value_or(QList<Record>{}), Numbering::Stored));
}

void ClassPage::reportUnreadable(const QString& table) {
    reportUnreadable(m_ctx.prompter, table);
}

void ClassPage::reportUnreadable(Prompter& prompter, const QString& table) {
    prompter.message(Table::unreadableMessage(table), QStringLiteral("提示"), Prompter::Buttons::Ok,
                     Prompter::Icon::Warning);
}

// The list is flat, so a top-level index is the row in the table; -1 means nothing is selected.
int ClassPage::selectedRow() const {
    const auto items = m_list->selectedItems();
    return items.isEmpty() ? -1 : m_list->indexOfTopLevelItem(items.first());
}

// An out-of-range row, such as -1, finds no item and leaves the selection as it was.
void ClassPage::selectRow(int row) {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item) return;
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
}

// Adding passes row -1; on acceptance the list is reloaded, the change is announced and the saved
// row is selected again.
void ClassPage::openEditor(bool adding) {
    const int row = adding ? -1 : selectedRow();
    RecordEditor editor(m_ctx, tablePath(), adding ? EditMode::Add : EditMode::Modify, row,
                        window());
    if (editor.exec() != QDialog::Accepted) return;
    showRoster();
    emit rosterChanged();
    selectRow(editor.savedRow());
}

void ClassPage::deleteStudent() {
    const int row = selectedRow();
    if (row < 0) {
        m_ctx.prompter.message(kNoSelection);
        return;
    }
    // The list may still show an imported sheet's columns; the table names the student.
    const auto boxes = studentBoxes(tablePath(), row + 1);
    const QString name = boxes ? boxes->value(Name) : QString();
    const QString question =
        name.isEmpty() ? QStringLiteral("是否删除第%1行的学生？").arg(row + 1)
                       : QStringLiteral("是否删除第%1行的学生“%2”？").arg(row + 1).arg(name);
    // The question defaults to No, so dismissing it keeps the student.
    if (!agreed(m_ctx.prompter.ask(question, QStringLiteral("删除学生"), Prompter::Buttons::YesNo,
                                   Prompter::Answer::No)))
        return;
    roster::deleteStudent(tablePath(), row);
    showRoster();
    emit rosterChanged();
}

void ClassPage::downloadTemplate() {
    const QString source = m_ctx.workspace.program(QStringLiteral("class/花名册模板.xlsx"));
    // A template deleted while the program runs comes back rather than failing the copy.
    QString why;
    // The embedded template is written to the program folder before every copy, so the desktop
    // always gets it from that folder.
    if (!workbook::writeEmbedded(workbook::Embedded::RosterTemplate, source, &why)) {
        m_ctx.prompter.message(QStringLiteral("模版没有复制到桌面。\n%1").arg(why));
        return;
    }
    const QString desktop = m_ctx.shell.desktopFolder();
    // The desktop folder is created if it is missing so the copy has a target.
    QDir().mkpath(desktop);
    // The file name depends on today's date, which is also shown in the success message.
    const QString name = templateDownloadName(m_ctx.clock.now().date());
    const QString target = desktop + u'/' + name;
    if (!fs::copyFile(source, target, false)) {
        m_ctx.prompter.message(
            QStringLiteral(
                "模版没有复制到桌面：%1\n请确认该文件没有在其他程序中打开，并且桌面目录可以写入。")
                .arg(QDir::toNativeSeparators(target)));
        return;
    }
    m_ctx.prompter.message(kTemplateCopied + name);
}

void ClassPage::openFolder() {
    shellopen::explore(m_ctx, semesterFolder(m_ctx.workspace, semester()));
}

void ClassPage::importRoster() {
    const QString path = m_ctx.prompter.openFile(QStringLiteral("导入花名册"),
                                                 m_ctx.shell.desktopFolder(), kOpenFilter);
    if (path.isEmpty()) return;

    const QString s = semester();
    const QString table = m_ctx.workspace.rosterTable(s);
    // Disabled until the callback runs, so a second import cannot start; every path through the
    // callback enables it again first.
    m_import->setEnabled(false);
    m_ctx.workbooks.submit<ImportSheet>(
        this, [path] { return readImport(path); },
        [this, s, table](ImportSheet sheet) {
            m_import->setEnabled(true);
            // After a refusal the teacher sees the roster that is still there.
            auto refuse = [this, s](const QString& message) {
                m_ctx.prompter.message(message);
                if (semester() == s) showRoster();
            };
            // Refusals are checked in order: unreadable workbook, wrong header, the sheet's own
            // refusal, and then the existing roster.
            if (!sheet.readOk()) {
                refuse(QStringLiteral("花名册没有导入，原有名单未改动：\n%1").arg(sheet.readError));
                return;
            }
            if (!sheet.headerOk) {
                refuse(sheet.headerProblem.isEmpty()
                           ? kWrongWorkbook
                           : kWrongWorkbook + u'\n' + sheet.headerProblem);
                return;
            }
            if (!sheet.refusal.isEmpty()) {
                refuse(sheet.refusal);
                return;
            }
            // The students the import removes are named before they go; an empty roster loses
            // nothing and needs no question.
            const auto before = load(table);
            // An unreadable existing table stops the import, so a roster that could not be read is
            // never overwritten.
            if (!before) {
                reportUnreadable(table);
                if (semester() == s) showRoster();
                return;
            }
            if (!before->isEmpty()) {
                // Example: importing 40 students over 38 asks "将用 40 名学生替换…的 38 名学生".
                const QString question =
                    QStringLiteral(
                        "将用 %1 名学生替换%2的 %3 名学生。\n原有名单将被导入的名单取代，"
                        "是否导入？")
                        .arg(sheet.records.size())
                        .arg(s)
                        .arg(before->size());
                if (!agreed(m_ctx.prompter.ask(question, QStringLiteral("导入花名册"),
                                               Prompter::Buttons::YesNo, Prompter::Answer::No))) {
                    if (semester() == s) showRoster();
                    return;
                }
            }
            // The snapshot is taken only after every check and the teacher's consent, right before
            // the table is replaced.
            backup::snapshotBefore(m_ctx.backups, backup::Reason::RosterImport);
            if (!replaceRoster(table, sheet.records)) {
                refuse(QStringLiteral("花名册没有导入：%1学期的花名册表无法写入，原有名单未改动。")
                           .arg(s));
                return;
            }
            // The list shows what was stored, numbered as the workbook numbered it.
            if (semester() == s) {
                // The list is rebuilt from the reloaded table rather than from sheet.records, so
                // it shows what was actually stored.
                const QList<Record> records = load(table).value_or(QList<Record>{});
                if (s == m_state.startupSemester) m_state.currentSemesterNames = names(records);
                setRosterColumns();
                fillList(listRows(records, Numbering::Stored));
            }
            emit statusText(0, QStringLiteral("已导入 %1 名学生到%2学期的花名册")
                                   .arg(sheet.records.size())
                                   .arg(s));
            emit rosterChanged();
        });
}

// Exports the rows and columns the list shows now, under a name built from the semester.
void ClassPage::exportRoster() {
    listexport::start(m_ctx, this, *m_list, kExportTitle, {},
                      semester() + QStringLiteral("花名册"));
}
