/*
 * Edits one semester's duty rota: its roster names in groups shown in a drag-and-drop tree, the
 * rota's start date, today's group and one month of duties. showSemester reads the roster and the
 * stored rota, decides whether editing is allowed (m_writable), then showRota rebuilds the tree,
 * the month table and today's line. Every edit (a drop routed from GroupTree::moved to moveNames,
 * auto grouping, adding or removing a group, a new start date) changes m_rota first and then calls
 * store(). A successful store emits rotaChanged, which is forwarded to MainState::dutyRotaChanged.
 * A failed store puts back the stored or earlier rota.
 */
#include "classes/DutyRotaTab.h"

#include <QColor>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "frame/AppContext.h"
#include "frame/ListExport.h"
#include "frame/MainState.h"
#include "frame/ReportList.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "workbook/Workbook.h"
#include "workspace/Workspace.h"

namespace {

const QString kTitle = QStringLiteral("值日安排");
// Group items hold their index into m_rota.groups under this role; takeGroupsFromList skips the -1
// "未分组" item, so names there are ungrouped simply by being in no group.
constexpr int kGroupRole = Qt::UserRole + 1;  // on group items: the 0-based group, -1 ungrouped
// Indexed by QDate::dayOfWeek() - 1: Monday (1) gives 0, Sunday (7) gives 6.
const QStringList kWeekdays{QStringLiteral("星期一"), QStringLiteral("星期二"),
                            QStringLiteral("星期三"), QStringLiteral("星期四"),
                            QStringLiteral("星期五"), QStringLiteral("星期六"),
                            QStringLiteral("星期日")};

// Yes and Ok count as consent; any other answer declines.
bool agreed(Prompter::Answer answer) {
    return answer == Prompter::Answer::Yes || answer == Prompter::Answer::Ok;
}

// Groups, including "未分组", are the top-level items and names are their children, so having no
// parent marks a group; null is never a group.
bool isGroupItem(const QTreeWidgetItem* item) {
    return item && !item->parent();
}

}  // namespace

// The groups with their names: names are dragged within the list and dropped into a group (on
// the group's line: at its end; on a name: before or after it, by the half of the line).
class GroupTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Called with the dragged names in list order, the target group item and the row to insert
    // before, or -1 for the end of the group.
    std::function<void(const QList<QTreeWidgetItem*>&, QTreeWidgetItem*, int)> moved;

protected:
    // Accepting with IgnoreAction means the drag source sees no move and does not delete the
    // dragged items itself.
    void dropEvent(QDropEvent* event) override {
        // Only names of this list: the moves are made here, never by the view's own handling.
        const QList<QTreeWidgetItem*> names = draggedNames();
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // A drop on empty space (no target), a drag with no names, or no handler does nothing, but
        // the event is still consumed.
        if (names.isEmpty() || !target || !moved) return;
        if (isGroupItem(target)) {
            moved(names, target, -1);
            return;
        }
        // The target is a name here, so its parent is its group.
        QTreeWidgetItem* group = target->parent();
        const QRect rect = visualItemRect(target);
        int row = group->indexOfChild(target);
        // Example: a drop on the name at row 2 inserts at row 2 (before it) in the upper half of
        // its line and at row 3 (after it) in the lower half.
        if (event->position().toPoint().y() >= rect.center().y()) ++row;
        moved(names, group, row);
    }

private:
    // Selected group lines are left out, so a selection of a group and some names drags only the
    // names.
    QList<QTreeWidgetItem*> draggedNames() const {
        QList<QTreeWidgetItem*> names;
        // In list order, whatever the order of selecting.
        for (QTreeWidgetItemIterator it(const_cast<GroupTree*>(this)); *it; ++it)
            if ((*it)->isSelected() && !isGroupItem(*it)) names.append(*it);
        return names;
    }
};

DutyRotaTab::DutyRotaTab(AppContext& ctx, MainState& state, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_state(state) {
    setObjectName(kTitle);

    auto* startLabel = new QLabel(QStringLiteral("开始日期："), this);
    m_start = new QDateEdit(this);
    m_start->setObjectName(QStringLiteral("班级管理_值日安排_日期框_开始日期"));
    m_start->setCalendarPopup(true);
    m_start->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    m_start->setToolTip(
        QStringLiteral("从这一天（或其后的第一个上课日）起由第1组值日，"
                       "此后每个上课日轮换一组，周末和节假日不值日"));
    startLabel->setBuddy(m_start);

    auto* groupsLabel = new QLabel(QStringLiteral("组数："), this);
    m_groups = new QSpinBox(this);
    m_groups->setObjectName(QStringLiteral("班级管理_值日安排_微调框_组数"));
    // The upper bound is the same limit that addGroup checks.
    m_groups->setRange(1, duty::kMaxGroups);
    // Replaced by the stored group count in showSemester when the rota has groups.
    m_groups->setValue(5);
    groupsLabel->setBuddy(m_groups);

    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_auto = button(QStringLiteral("班级管理_值日安排_按钮_自动分组"), QStringLiteral("自动分组"));
    m_auto->setToolTip(QStringLiteral("按花名册顺序把学生分成所设的组数"));
    m_add = button(QStringLiteral("班级管理_值日安排_按钮_添加一组"), QStringLiteral("添加一组"));
    m_remove =
        button(QStringLiteral("班级管理_值日安排_按钮_删除一组"), QStringLiteral("删除一组"));
    m_remove->setToolTip(QStringLiteral("删除所选的组，组里的学生回到“未分组”"));

    m_tree = new GroupTree(this);
    m_tree->setObjectName(QStringLiteral("班级管理_值日安排_分组列表"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    // Names cannot be edited in place, because takeGroupsFromList reads the item texts back as the
    // rota's members.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing lands between the groups: names belong to a group or to "未分组".
    m_tree->invisibleRootItem()->setFlags(m_tree->invisibleRootItem()->flags() &
                                          ~Qt::ItemIsDropEnabled);
    // Every drop goes through moveNames, which checks m_writable and stores the result.
    m_tree->moved = [this](const QList<QTreeWidgetItem*>& names, QTreeWidgetItem* group, int row) {
        moveNames(names, group, row);
    };
    auto* hint = new QLabel(QStringLiteral("拖动姓名可在组间调整；按住Ctrl或Shift可选多人"), this);
    hint->setObjectName(QStringLiteral("班级管理_值日安排_标签_说明"));
    hint->setWordWrap(true);

    m_today = new QLabel(this);
    m_today->setObjectName(QStringLiteral("班级管理_值日安排_标签_今日"));
    QFont bold = m_today->font();
    bold.setBold(true);
    m_today->setFont(bold);
    m_today->setWordWrap(true);

    auto* monthLabel = new QLabel(QStringLiteral("月份："), this);
    m_month = new QDateEdit(this);
    m_month->setObjectName(QStringLiteral("班级管理_值日安排_日期框_月份"));
    m_month->setDisplayFormat(QStringLiteral("yyyy年M月"));
    monthLabel->setBuddy(m_month);
    m_export =
        button(QStringLiteral("班级管理_值日安排_按钮_导出本月"), QStringLiteral("导出本月值日表"));
    m_days = new QTreeWidget(this);
    m_days->setObjectName(QStringLiteral("班级管理_值日安排_列表框_月历"));
    setUpReportList(m_days);
    // Four columns, matching the four texts that fillMonth builds and greys per row.
    m_days->setColumnCount(4);
    m_days->setHeaderLabels({QStringLiteral("日期"), QStringLiteral("星期"),
                             QStringLiteral("值日组"), QStringLiteral("值日学生")});
    m_days->setColumnWidth(0, 110);
    m_days->setColumnWidth(1, 60);
    m_days->setColumnWidth(2, 60);

    auto* top = new QHBoxLayout;
    top->addWidget(startLabel);
    top->addWidget(m_start);
    top->addSpacing(16);
    top->addWidget(groupsLabel);
    top->addWidget(m_groups);
    top->addWidget(m_auto);
    top->addWidget(m_add);
    top->addWidget(m_remove);
    top->addStretch(1);

    auto* left = new QWidget(this);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(m_tree, 1);
    leftColumn->addWidget(hint);

    auto* right = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(monthLabel);
    monthRow->addWidget(m_month);
    monthRow->addStretch(1);
    monthRow->addWidget(m_export);
    rightColumn->addWidget(m_today);
    rightColumn->addLayout(monthRow);
    rightColumn->addWidget(m_days, 1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    // The groups are unchanged, so only the month and today's line are redrawn. The equality test
    // skips a store when the date already matches the rota.
    connect(m_start, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!m_writable || date == m_rota.start) return;
        m_rota.start = date;
        store();
        fillMonth();
        showToday();
    });
    // Changing the month only refills the table; nothing is stored.
    connect(m_month, &QDateEdit::dateChanged, this, [this] { fillMonth(); });
    connect(m_auto, &QPushButton::clicked, this, &DutyRotaTab::autoGroup);
    connect(m_add, &QPushButton::clicked, this, &DutyRotaTab::addGroup);
    connect(m_remove, &QPushButton::clicked, this, &DutyRotaTab::removeGroup);
    connect(m_export, &QPushButton::clicked, this, &DutyRotaTab::exportMonth);
    connect(this, &DutyRotaTab::rotaChanged, &m_state, &MainState::dutyRotaChanged);
}

// Built from the workspace again on each call, so calendar changes show at the next refill.
duty::IsSchoolDay DutyRotaTab::schoolDays() const {
    return duty::schoolCalendar(m_ctx.workspace);
}

// A roster that cannot be read gives a warning and an empty name list but still shows the rota. A
// rota that cannot be read turns m_writable off and disables editing, so an empty rota is never
// written over the stored one.
void DutyRotaTab::showSemester(const QString& semester) {
    m_semester = semester;
    const QString rosterPath = m_ctx.workspace.rosterTable(semester);
    const auto records = roster::load(rosterPath);
    if (!records)
        m_ctx.prompter.message(Table::unreadableMessage(rosterPath), QStringLiteral("提示"),
                               Prompter::Buttons::Ok, Prompter::Icon::Warning);
    m_roster = roster::names(records.value_or(QList<Record>{}));

    const QString path = m_ctx.workspace.dutyRotaTable(semester);
    const auto stored = duty::load(path);
    m_writable = stored.has_value();
    if (!stored)
        m_ctx.prompter.message(Table::unreadableMessage(path), QStringLiteral("提示"),
                               Prompter::Buttons::Ok, Prompter::Icon::Warning);
    m_rota = stored.value_or(duty::Rota{});
    const QDate today = m_ctx.clock.now().date();
    // A new rota starts today; the stored start is kept as it is.
    const QSignalBlocker block(m_start);
    m_start->setDate(m_rota.start.isValid() ? m_rota.start : today);
    // A new rota's start is kept only in memory until the first change is stored.
    if (!m_rota.start.isValid()) m_rota.start = m_start->date();
    // With no groups yet, the spin box keeps its current value.
    if (!m_rota.groups.isEmpty()) m_groups->setValue(int(m_rota.groups.size()));
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_groups, m_auto, m_add, m_remove})
        w->setEnabled(m_writable);
    // Drags are refused when the rota is read-only, and moveNames also returns early in that
    // state.
    m_tree->setDragEnabled(m_writable);

    const QSignalBlocker blockMonth(m_month);
    // Always opens on the current month. The signal is blocked so that fillMonth runs once, inside
    // showRota.
    m_month->setDate(QDate(today.year(), today.month(), 1));
    showRota();
}

// Rebuilds the tree from m_rota, with "未分组" last. inRoster counts how often each name appears in
// the roster, so duplicates are matched one by one. Example: with two "张三" on the roster and three
// in the groups, the first two use up the count and the third is greyed.
void DutyRotaTab::fillGroups() {
    m_tree->clear();
    QList<QTreeWidgetItem*> groups;
    QHash<QString, int> inRoster;
    for (const QString& name : m_roster) ++inRoster[name];
    auto nameItem = [&inRoster](const QString& name) {
        auto* item = new QTreeWidgetItem(QStringList{name});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        auto found = inRoster.find(name);
        if (found == inRoster.end() || *found == 0) {
            // Kept in the rota as the teacher made it; the roster no longer has the student.
            item->setForeground(0, QColor(128, 128, 128));
            item->setToolTip(0, QStringLiteral("花名册中已没有这名学生"));
        } else {
            --*found;
        }
        return item;
    };
    // The heading reads like "第1组（4人）" and stores its group index. Headings accept drops but
    // cannot be dragged.
    auto groupItem = [](const QString& text, int group, qsizetype members) {
        auto* item =
            new QTreeWidgetItem(QStringList{QStringLiteral("%1（%2人）").arg(text).arg(members)});
        item->setData(0, kGroupRole, group);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        return item;
    };
    for (int g = 0; g < m_rota.groups.size(); ++g) {
        auto* group = groupItem(duty::groupName(g), g, m_rota.groups[g].size());
        for (const QString& name : m_rota.groups[g]) group->addChild(nameItem(name));
        groups.append(group);
    }
    // The names that duty::ungrouped returns for this roster and these groups go under "未分组" with
    // index -1.
    const QStringList left = duty::ungrouped(m_roster, m_rota.groups);
    auto* rest = groupItem(QStringLiteral("未分组"), -1, left.size());
    for (const QString& name : left) rest->addChild(nameItem(name));
    groups.append(rest);
    m_tree->addTopLevelItems(groups);
    m_tree->expandAll();
}

// For a name it returns the name's group, for a group it returns that group, and for null it
// returns null.
QTreeWidgetItem* DutyRotaTab::groupOf(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    return item->parent() ? item->parent() : item;
}

// The order of the top-level items gives the group order and the child order gives the member
// order. The "（n人）" headings stay stale until fillGroups runs again after the store.
void DutyRotaTab::takeGroupsFromList() {
    QList<QStringList> groups;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_tree->topLevelItem(i);
        if (group->data(0, kGroupRole).toInt() < 0) continue;
        QStringList members;
        for (int c = 0; c < group->childCount(); ++c) members << group->child(c)->text(0);
        groups.append(members);
    }
    m_rota.groups = groups;
}

// Takes the items out of their current groups and reinserts them at the drop place in one batch,
// then rebuilds m_rota from the tree.
void DutyRotaTab::moveNames(const QList<QTreeWidgetItem*>& names, QTreeWidgetItem* group, int row) {
    if (!m_writable || !group || !isGroupItem(group) || names.isEmpty()) return;
    // -1 or any out-of-range row means the end of the group.
    if (row < 0 || row > group->childCount()) row = group->childCount();
    // Names taken out above the drop place move it up.
    for (QTreeWidgetItem* name : names) {
        QTreeWidgetItem* from = name->parent();
        if (!from) continue;
        // Example: a group holds A, B, C, D and A and B are dropped before D (row 3). Both were
        // above row 3, so row becomes 1, and after taking them out C, D becomes C, A, B, D.
        if (from == group && from->indexOfChild(name) < row) --row;
        from->takeChild(from->indexOfChild(name));
    }
    group->insertChildren(row, names);
    takeGroupsFromList();
    // On success the whole view is rebuilt. On failure store() has already refilled the tree from
    // what is stored.
    if (store()) showRota();
}

// Splits the roster into the spin box's count of groups in roster order. It asks first only when
// some group has members; empty groups are replaced without asking.
void DutyRotaTab::autoGroup() {
    if (!m_writable) return;
    const int n = m_groups->value();
    const bool anyone = std::any_of(m_rota.groups.cbegin(), m_rota.groups.cend(),
                                    [](const QStringList& g) { return !g.isEmpty(); });
    if (anyone &&
        !agreed(m_ctx.prompter.ask(
            QStringLiteral("将按花名册顺序把 %1 名学生重新分成 %2 组，现有的分组将被取代。\n"
                           "是否重新分组？")
                .arg(m_roster.size())
                .arg(n),
            QStringLiteral("自动分组"), Prompter::Buttons::YesNo, Prompter::Answer::No)))
        return;
    const duty::Rota before = m_rota;
    m_rota.groups = duty::splitInOrder(m_roster, n);
    storeOrRestore(before);
}

void DutyRotaTab::addGroup() {
    // At the limit the click does nothing; the button stays enabled.
    if (!m_writable || m_rota.groups.size() >= duty::kMaxGroups) return;
    const duty::Rota before = m_rota;
    m_rota.groups.append(QStringList{});
    storeOrRestore(before);
}

// Works from the current item, so a selected name removes its whole group. The "未分组" heading (-1)
// or no selection only gives a hint. Later groups move down one index, so their names renumber.
void DutyRotaTab::removeGroup() {
    if (!m_writable) return;
    QTreeWidgetItem* group = groupOf(m_tree->currentItem());
    const int index = group ? group->data(0, kGroupRole).toInt() : -1;
    if (index < 0 || index >= m_rota.groups.size()) {
        m_ctx.prompter.message(QStringLiteral("请先选中要删除的组"));
        return;
    }
    // Read before removeAt, while the reference is still valid. An empty group is removed without
    // asking.
    const QStringList& members = m_rota.groups[index];
    if (!members.isEmpty() &&
        !agreed(m_ctx.prompter.ask(
            QStringLiteral("删除%1后，组里的 %2 名学生回到“未分组”，其后各组的组号减一。\n"
                           "是否删除？")
                .arg(duty::groupName(index))
                .arg(members.size()),
            QStringLiteral("删除一组"), Prompter::Buttons::YesNo, Prompter::Answer::No)))
        return;
    const duty::Rota before = m_rota;
    m_rota.groups.removeAt(index);
    storeOrRestore(before);
}

// The caller changes m_rota first and passes a copy from before the change. On failure the
// in-memory rota becomes that copy again; the month and today's line are not redrawn.
void DutyRotaTab::storeOrRestore(const duty::Rota& before) {
    if (store()) {
        showRota();
    } else {
        m_rota = before;
    }
}

void DutyRotaTab::showRota() {
    fillGroups();
    fillMonth();
    showToday();
}

// Writes the whole rota to the semester's table. On failure it warns, reloads the stored rota when
// that can be read, and refills the tree. It returns false and emits nothing in that case.
bool DutyRotaTab::store() {
    const QString path = m_ctx.workspace.dutyRotaTable(m_semester);
    if (!duty::save(path, m_rota)) {
        m_ctx.prompter.message(
            QStringLiteral("值日安排没有保存：无法写入“%1”。\n请检查磁盘空间和文件权限。")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("提示"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        // The list shows what is stored.
        if (const auto stored = duty::load(path)) m_rota = *stored;
        fillGroups();
        return false;
    }
    emit rotaChanged();
    return true;
}

// Example: for February 2024, first is 2024-02-01, and 2024-03-01 minus one day gives last =
// 2024-02-29.
void DutyRotaTab::fillMonth() {
    const QDate first(m_month->date().year(), m_month->date().month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const auto days = duty::dutiesBetween(m_rota, first, last, schoolDays());
    m_days->clear();
    QList<QTreeWidgetItem*> rows;
    for (const duty::DayDuty& day : days) {
        QStringList texts{day.date.toString(QStringLiteral("yyyy年M月d日")),
                          kWeekdays.value(day.date.dayOfWeek() - 1)};
        // A negative group is a day without a duty group; its row has empty group and student
        // cells and is greyed.
        if (day.group >= 0)
            texts << duty::groupName(day.group) << duty::membersText(m_rota.groups[day.group]);
        else
            texts << QString() << QString();
        auto* item = new QTreeWidgetItem(texts);
        if (day.group < 0)
            for (int c = 0; c < 4; ++c) item->setForeground(c, QColor(128, 128, 128));
        rows.append(item);
    }
    m_days->addTopLevelItems(rows);
}

void DutyRotaTab::showToday() {
    const QString line = duty::todayLine(m_rota, m_ctx.clock.now().date(), schoolDays());
    // An empty line from duty::todayLine is replaced by a hint on how to make groups.
    m_today->setText(line.isEmpty() ? QStringLiteral("还没有值日安排：设好组数后点“自动分组”")
                                    : line);
}

// Exports the month table exactly as it is shown, under a name made from the semester and the
// chosen month, such as "<semester> 2024年3月值日表".
void DutyRotaTab::exportMonth() {
    const QDate month = m_month->date();
    const QString name =
        QStringLiteral("%1 %2年%3月值日表").arg(m_semester).arg(month.year()).arg(month.month());
    listexport::start(m_ctx, this, *m_days, name, {}, name);
}
