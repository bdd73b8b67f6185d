/*
 * Builds the leave-entry page: a roster name list on the left feeds a chosen-students list by
 * double-click, and the right side holds the reason, the contact ticks, a start and end period and
 * remarks. refresh runs on start-up and on each roster change; it reloads the names, fills the
 * untouched hour and minute boxes with the current time and copies the semester's leave workbook
 * from the template when missing. enterLeave reads the widgets into a leave::Entry, lets
 * leave::check refuse it, writes the records into the semester's leave table and announces the new
 * rows through MainState so other views can show them.
 */
#include "classes/LeavePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/FsHelpers.h"
#include "classes/LeaveRules.h"
#include "classes/LeaveTable.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "frame/PlainHeader.h"
#include "frame/TodayDateBoxes.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/WindowLayer.h"
#include "workbook/Workbook.h"
#include "workspace/Workspace.h"

namespace {

// One column, no header, read-only and single selection, so selectedItems() holds at most one
// item; both name lists on the page are made this way.
QTreeWidget* makeNameList(QWidget* parent, const QString& name) {
    auto* list = new QTreeWidget(parent);
    list->setHeader(new PlainHeader(list));
    list->setObjectName(name);
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// The hour or minute stays free text here; only leave::check judges it, when the leave is entered.
QLineEdit* makeNumberBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFixedWidth(36);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

// Starts at today and opens a calendar; the shown text has year, month and day in Chinese form.
QDateEdit* makeDateBox(QWidget* parent, const QString& name, const QDate& today) {
    auto* box = new QDateEdit(today, parent);
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    return box;
}

// Wraps one widget in a titled frame; every section of the page is built this way.
QGroupBox* group(QWidget* parent, const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(content);
    return box;
}

}  // namespace

LeavePage::LeavePage(AppContext& ctx, MainState& state, QWidget* parent)
    : ResidentPage(parent), m_ctx(ctx), m_state(state) {
    setObjectName(QStringLiteral("请假"));
    const QDate today = m_ctx.clock.now().date();

    m_students = makeNameList(this, QStringLiteral("常驻窗口_请假_超级列表框_学生列表"));
    m_chosen = makeNameList(this, QStringLiteral("常驻窗口_请假_超级列表框_请假学生"));
    // Double-clicking a roster name adds it; double-clicking a chosen name removes it, since a
    // double-click also makes that row current and selected.
    connect(m_students, &QTreeWidget::itemDoubleClicked, this, &LeavePage::chooseStudent);
    connect(m_chosen, &QTreeWidget::itemDoubleClicked, this, &LeavePage::unchooseStudent);

    m_chosenMenu = new QMenu(this);
    m_chosenMenu->setObjectName(QStringLiteral("请假学生"));
    // The register keeps no boarder mark of its own, so "住校生" stays a visible but idle entry.
    m_chosenMenu->addAction(QStringLiteral("住校生"))->setEnabled(false);
    m_chosenMenu->addAction(QStringLiteral("删除"), this, &LeavePage::unchooseStudent);
    m_chosen->setContextMenuPolicy(Qt::CustomContextMenu);
    // Item views report the menu position in viewport coordinates, which is why itemAt takes pos
    // directly and the popup maps it through the viewport.
    connect(m_chosen, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The row under the mouse is the one the menu's "删除" takes.
        if (QTreeWidgetItem* item = m_chosen->itemAt(pos)) m_chosen->setCurrentItem(item);
        m_chosenMenu->popup(m_chosen->viewport()->mapToGlobal(pos));
    });

    m_reason = new QComboBox(this);
    m_reason->setObjectName(QStringLiteral("常驻窗口_请假_组合框_请假事由"));
    // Editable with NoInsert: a typed reason is not added to the list, yet currentText() still
    // returns it for entry().
    m_reason->setEditable(true);
    m_reason->setInsertPolicy(QComboBox::NoInsert);
    m_reason->addItems({QStringLiteral("头痛"), QStringLiteral("发烧"), QStringLiteral("普通感冒"),
                        QStringLiteral("肠胃疾病")});

    auto* contacts = new QWidget(this);
    auto* contactGrid = new QGridLayout(contacts);
    contactGrid->setContentsMargins(0, 0, 0, 0);
    // The four ticks sit in a 2 by 2 grid in the same order as leave::Contacts; entry() reads each
    // one.
    auto check = [contacts](const char* name, const char* caption) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), contacts);
        box->setObjectName(QString::fromUtf8(name));
        return box;
    };
    m_office = check("常驻窗口_请假_选择框_办公室电话", "办公室电话");
    m_teacher = check("常驻窗口_请假_选择框_班主任电话", "班主任电话");
    m_wechat = check("常驻窗口_请假_选择框_家长微信", "家长微信");
    m_studentPhone = check("常驻窗口_请假_选择框_学生电话", "学生电话");
    contactGrid->addWidget(m_office, 0, 0);
    contactGrid->addWidget(m_teacher, 0, 1);
    contactGrid->addWidget(m_wechat, 1, 0);
    contactGrid->addWidget(m_studentPhone, 1, 1);

    auto* period = new QWidget(this);
    auto* periodGrid = new QGridLayout(period);
    periodGrid->setContentsMargins(0, 0, 0, 0);
    // Both dates start at today, while the four hour and minute boxes stay empty until refresh()
    // fills them.
    m_startDate = makeDateBox(period, QStringLiteral("常驻窗口_请假_日期框_请假起始日期"), today);
    m_startHour = makeNumberBox(period, QStringLiteral("常驻窗口_请假_编辑框_请假时"));
    m_startMinute = makeNumberBox(period, QStringLiteral("常驻窗口_请假_编辑框_请假分"));
    m_endDate = makeDateBox(period, QStringLiteral("常驻窗口_请假_日期框_请假结束日期"), today);
    m_endHour = makeNumberBox(period, QStringLiteral("常驻窗口_请假_编辑框_结束时"));
    m_endMinute = makeNumberBox(period, QStringLiteral("常驻窗口_请假_编辑框_结束分"));
    // Lays out one row as word, date, hour, "时", minute, "分"; the stretch on column 1 gives any
    // spare width to the date box.
    auto addPeriodRow = [period, periodGrid](int row, const QString& word, QWidget* date,
                                             QWidget* hour, QWidget* minute) {
        periodGrid->addWidget(new QLabel(word, period), row, 0);
        periodGrid->addWidget(date, row, 1);
        periodGrid->addWidget(hour, row, 2);
        periodGrid->addWidget(new QLabel(QStringLiteral("时"), period), row, 3);
        periodGrid->addWidget(minute, row, 4);
        periodGrid->addWidget(new QLabel(QStringLiteral("分"), period), row, 5);
    };
    addPeriodRow(0, QStringLiteral("从"), m_startDate, m_startHour, m_startMinute);
    addPeriodRow(1, QStringLiteral("至"), m_endDate, m_endHour, m_endMinute);
    periodGrid->setColumnStretch(1, 1);

    // Both date boxes are registered so that follow(), called in pageShown and enterLeave, can
    // move them to the current day.
    m_today = new TodayDateBoxes(m_ctx.clock, this);
    m_today->add(m_startDate);
    m_today->add(m_endDate);

    m_remarks = new QLineEdit(this);
    m_remarks->setObjectName(QStringLiteral("常驻窗口_请假_编辑框_备注"));

    m_enter = new QPushButton(QStringLiteral("请  假"), this);
    m_enter->setObjectName(QStringLiteral("常驻窗口_请假_超级按钮_请假"));
    m_enter->setMinimumHeight(40);
    connect(m_enter, &QPushButton::clicked, this, &LeavePage::enterLeave);

    auto* lists = new QHBoxLayout;
    lists->addWidget(group(this, QStringLiteral("学生列表："), m_students));
    lists->addWidget(group(this, QStringLiteral("请假学生："), m_chosen));

    auto* right = new QVBoxLayout;
    right->addWidget(group(this, QStringLiteral("请假事由："), m_reason));
    right->addWidget(group(this, QStringLiteral("联系家长："), contacts));
    right->addWidget(group(this, QStringLiteral("请假时间段："), period));
    right->addWidget(group(this, QStringLiteral("备注："), m_remarks));
    right->addStretch(1);
    right->addWidget(m_enter);

    auto* layout = new QHBoxLayout(this);
    // The two name lists and the form share the width in the ratio 5 to 6.
    layout->addLayout(lists, 5);
    layout->addLayout(right, 6);

    // A change of the roster reaches the names offered here.
    connect(&m_state, &MainState::rosterChanged, this, &LeavePage::refresh);
}

void LeavePage::startUp() {
    refresh();
    // Index 2 counts within the four reasons added in the constructor, so reordering that list
    // changes the default reason.
    m_reason->setCurrentIndex(2);
}

void LeavePage::pageShown() {
    m_today->follow();
}

// Static, so it can run with only the context, the state and a window, without a page.
void LeavePage::prepareWindowAndWorkbook(AppContext& ctx, const MainState& state, QWidget* window) {
    // The teacher is about to pick students here: keep the window above the main window.
    windowlayer::setAlwaysOnTop(window, true);

    // The semester's own copy of the leave template, for the teacher's notes; never replaced.
    const QString target = leave::workbookPath(ctx.workspace, state.leaveSemester);
    // With no leave semester nothing is copied, and an existing semester copy is left as it is.
    if (!state.leaveSemester.isEmpty() && !QFileInfo::exists(target)) {
        const QString source = leave::templatePath(ctx.workspace);
        // The copy is taken from templatePath, the same path writeEmbedded is given just before.
        workbook::writeEmbedded(workbook::Embedded::LeaveTemplate, source);
        // mkpath creates the semester folder and any parents so the copy has a place to land.
        QDir().mkpath(QFileInfo(target).absolutePath());
        fs::copyFile(source, target, true);
    }
}

void LeavePage::refresh() {
    prepareWindowAndWorkbook(m_ctx, m_state, window());

    // The list is emptied and refilled in one batch; blank roster names are skipped, and
    // duplicates stay for chooseStudent to handle.
    m_students->clear();
    QList<QTreeWidgetItem*> items;
    for (const QString& name : m_state.currentSemesterNames)
        if (!name.isEmpty()) items << new QTreeWidgetItem(QStringList{name});
    m_students->addTopLevelItems(items);

    // The time of now, except in the boxes the teacher has typed into (a roster change while the
    // entry is half done must not undo it).
    const QTime now = m_ctx.clock.now().time();
    // QString::number writes no leading zero: at 8:05 the boxes get "8" and "5".
    const QString hour = QString::number(now.hour());
    const QString minute = QString::number(now.minute());
    const QList<QLineEdit*> boxes{m_startHour, m_startMinute, m_endHour, m_endMinute};
    const QStringList times{hour, minute, hour, minute};
    // On the first refresh m_offeredTime is empty, so all four boxes are set. Example: a refresh
    // at 8:05 sets "8", "5", "8", "5"; the teacher types "17" into the end hour; a refresh at 9:10
    // sees "17" differ from the remembered "8", keeps it, and sets only the other three.
    for (int i = 0; i < boxes.size(); ++i) {
        if (!m_offeredTime.isEmpty() && boxes[i]->text() != m_offeredTime.at(i)) continue;
        boxes[i]->setText(times.at(i));
    }
    // m_offeredTime now holds each box's text after this pass, the comparison point for the next
    // refresh.
    m_offeredTime.clear();
    for (QLineEdit* box : boxes) m_offeredTime << box->text();
    m_office->setChecked(true);
}

void LeavePage::chooseStudent() {
    const auto selected = m_students->selectedItems();
    if (selected.isEmpty()) return;
    const QString name = selected.first()->text(0);
    // A linear scan by name keeps each student in the chosen list once, even when a roster lists
    // the name twice.
    for (int i = 0; i < m_chosen->topLevelItemCount(); ++i)
        if (m_chosen->topLevelItem(i)->text(0) == name) return;
    // New names go to the bottom; entry() reads top to bottom, so picking order becomes the order
    // of the record numbers.
    m_chosen->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
}

void LeavePage::unchooseStudent() {
    QTreeWidgetItem* item = m_chosen->currentItem();
    // Both tests are needed because a current item can remain after the selection is cleared, and
    // only a selected row should go; deleting the item takes it out of the tree.
    if (!item || !item->isSelected()) return;
    delete item;
}

leave::Entry LeavePage::entry() const {
    leave::Entry e;
    for (int i = 0; i < m_chosen->topLevelItemCount(); ++i)
        e.students << m_chosen->topLevelItem(i)->text(0);
    // currentText() includes a reason typed into the editable box.
    e.reason = m_reason->currentText();
    e.startDate = m_startDate->date();
    // Hours and minutes are passed on as raw text; leave::check parses them, and the records store
    // them as typed.
    e.startHour = m_startHour->text();
    e.startMinute = m_startMinute->text();
    e.endDate = m_endDate->date();
    e.endHour = m_endHour->text();
    e.endMinute = m_endMinute->text();
    e.contacts.office = m_office->isChecked();
    e.contacts.teacher = m_teacher->isChecked();
    e.contacts.wechat = m_wechat->isChecked();
    e.contacts.studentPhone = m_studentPhone->isChecked();
    e.remarks = m_remarks->text();
    return e;
}

void LeavePage::enterLeave() {
    // A page left open overnight enters today's date unless the teacher picked another.
    m_today->follow();
    const leave::Entry e = entry();
    // check returns the first failing message; the entry is left as it is so the teacher can
    // correct it.
    if (const QString refused = leave::check(e); !refused.isEmpty()) {
        m_ctx.prompter.message(refused, leave::kTitle);
        return;
    }
    // The roster box's semester; before the roster page has filled its box, the start-up one.
    const QString semester =
        m_state.rosterSemester.isEmpty() ? m_state.startupSemester : m_state.rosterSemester;
    const QString table = m_ctx.workspace.leaveTable(semester);
    int first = 0;
    // An empty semester is refused before any write; when enter succeeds, first holds the position
    // it reports for the first new row.
    if (semester.isEmpty() || !leave::enter(table, e, &first)) {
        // The chosen students stay, so nothing has to be picked again once the table is writable.
        m_ctx.prompter.message(
            QStringLiteral("请假没有记录：%1学期的请假表无法写入。").arg(semester), leave::kTitle);
        return;
    }
    // The state is filled before the signal so handlers of leaveEntered read the table, the first
    // row and the count of new rows.
    m_state.enteredLeave = {table, first, int(e.students.size())};
    emit m_state.leaveEntered();
    // Only the chosen students are cleared; reason, dates, times, ticks and remarks stay for the
    // next entry.
    m_chosen->clear();
}
