/*
 * A window that shows the drawn name large, the round's progress, the students left out for leave,
 * and one day's picks. `reload` settles the semester and feeds the roster, pick history and leave
 * records into a `picker::Picker`. `pick` and `undo` change the picker first and the history table
 * second, then `fillHistory` and `showState` redraw. `m_madeHere` holds the picks made in this
 * window that still end the history; only these can be undone. `m_historyWritable` stops all table
 * writes after a failed read or write until the next reload.
 */
#include "classes/PickerWindow.h"

#include <QDateEdit>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Semester.h"
#include "classes/LeaveTable.h"
#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "frame/AppContext.h"
#include "frame/ListExport.h"
#include "frame/MainState.h"
#include "frame/ReportList.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/WindowLayer.h"
#include "workbook/Workbook.h"
#include "workspace/Workspace.h"

namespace {

const QString kTitle = QStringLiteral("随机点名");
// Read from the back of a room on a projector: never below 72 points.
constexpr int kNamePoints = 96;
// The floor `showState` keeps when it shrinks a long name.
constexpr int kSmallestNamePoints = 72;
constexpr int kNotePoints = 28;

// Auto-default is off so that focusing a button does not make it the default; only the pick button
// is set as default.
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumHeight(36);
    return b;
}

}  // namespace

PickerWindow::PickerWindow(AppContext& ctx, MainState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_state(state), m_rng(QRandomGenerator::global()) {
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    // Closing only hides the window; the widget and its `m_madeHere` stay alive for the next
    // `open`.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("随机点名_标签_本轮"));
    m_info->setAlignment(Qt::AlignCenter);
    QFont infoFont = m_info->font();
    infoFont.setPointSize(14);
    m_info->setFont(infoFont);

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("随机点名_标签_姓名"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setMinimumHeight(200);
    // The ignored horizontal size keeps a long name from widening the window; `showState` shrinks
    // the font instead.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_name->setFrameShape(QFrame::StyledPanel);

    m_away = new QLabel(this);
    m_away->setObjectName(QStringLiteral("随机点名_标签_请假"));
    m_away->setAlignment(Qt::AlignCenter);
    m_away->setWordWrap(true);
    m_away->setFont(infoFont);

    m_pick = makeButton(QStringLiteral("随机点名_按钮_点名"), QStringLiteral("点名"), this);
    m_pick->setDefault(true);
    m_pick->setMinimumWidth(160);
    QFont big = m_pick->font();
    big.setPointSize(16);
    big.setBold(true);
    m_pick->setFont(big);
    m_pick->setMinimumHeight(48);
    m_pick->setToolTip(QStringLiteral("随机点一名本轮还没有点到的学生"));
    m_undo = makeButton(QStringLiteral("随机点名_按钮_撤销"), QStringLiteral("撤销"), this);
    m_undo->setMinimumHeight(48);
    m_undo->setToolTip(QStringLiteral("收回上一次点名，这名学生回到本轮待点名单"));

    auto* dayLabel = new QLabel(QStringLiteral("点名记录："), this);
    m_day = new QDateEdit(this);
    m_day->setObjectName(QStringLiteral("随机点名_日期框_记录日期"));
    m_day->setCalendarPopup(true);
    m_day->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    dayLabel->setBuddy(m_day);
    m_export =
        makeButton(QStringLiteral("随机点名_按钮_导出记录"), QStringLiteral("导出记录"), this);
    auto* exportMenu = new QMenu(m_export);
    exportMenu->setObjectName(QStringLiteral("随机点名_菜单_导出记录"));
    exportMenu->addAction(QStringLiteral("导出当天记录"), this, &PickerWindow::exportDay);
    exportMenu->addAction(QStringLiteral("导出本学期记录"), this, &PickerWindow::exportSemester);
    m_export->setMenu(exportMenu);

    m_history = new QTreeWidget(this);
    m_history->setObjectName(QStringLiteral("随机点名_列表框_记录"));
    setUpReportList(m_history);
    // No date column: the list shows only the day chosen in `m_day`.
    m_history->setColumnCount(3);
    m_history->setHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("学生"), QStringLiteral("轮次")});
    m_history->setColumnWidth(0, 100);
    m_history->setColumnWidth(1, 160);
    m_history->setMaximumHeight(150);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pick);
    buttons->addWidget(m_undo);
    buttons->addStretch(1);

    auto* historyRow = new QHBoxLayout;
    historyRow->addWidget(dayLabel);
    historyRow->addWidget(m_day);
    historyRow->addStretch(1);
    historyRow->addWidget(m_export);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_away);
    layout->addLayout(buttons);
    layout->addSpacing(6);
    layout->addLayout(historyRow);
    layout->addWidget(m_history);

    windowlayer::setNaturalSize(this, QSize(860, 600));

    connect(m_pick, &QPushButton::clicked, this, &PickerWindow::pick);
    connect(m_undo, &QPushButton::clicked, this, &PickerWindow::undo);
    // Any change of the chosen day refills the list with that day's picks.
    connect(m_day, &QDateEdit::dateChanged, this, &PickerWindow::fillHistory);
    // A roster changed while the window is open: the next draw is from the new one.
    connect(&m_state, &MainState::rosterChanged, this, [this] {
        // A hidden window does not reload here, because `open` reloads anyway.
        if (isVisible()) reload();
    });
}

QString PickerWindow::tablePath() const {
    return m_ctx.workspace.pickHistoryTable(m_semester);
}

void PickerWindow::open() {
    // Every open reads the roster, history and leave records afresh.
    reload();
    if (!isVisible()) {
        show();
        // In the middle of the screen, wholly on it.
        move(windowlayer::availableArea(this).center() - rect().center());
        windowlayer::keepOnScreen(this);
    }
    windowlayer::bringForward(this, false);
    // The focus goes to the pick button so that Enter draws at once.
    m_pick->setFocus();
}

void PickerWindow::reload() {
    const QDate today = m_ctx.clock.now().date();
    const QString semester = m_state.startupSemester.isEmpty()
                                 ? rosterSemesters(today).selectedLabel()
                                 : m_state.startupSemester;
    // Picks made for another semester belong to another table, so they can no longer be undone.
    if (semester != m_semester) m_madeHere.clear();
    m_semester = semester;
    setWindowTitle(QStringLiteral("%1 - %2").arg(kTitle, m_semester));

    const QString rosterPath = m_ctx.workspace.rosterTable(m_semester);
    const auto records = roster::load(rosterPath);
    if (!records)
        m_ctx.prompter.message(Table::unreadableMessage(rosterPath), QStringLiteral("提示"),
                               Prompter::Buttons::Ok, Prompter::Icon::Warning);
    // An unreadable roster is treated as an empty one once the warning has been shown.
    m_picker.setRoster(roster::names(records.value_or(QList<Record>{})));

    const auto history = picker::loadHistory(tablePath());
    // If the history cannot be read, the picks already in memory are kept for display, and no
    // writes are made until a later reload reads the table.
    m_historyWritable = history.has_value();
    if (!history) {
        m_ctx.prompter.message(Table::unreadableMessage(tablePath()), QStringLiteral("提示"),
                               Prompter::Buttons::Ok, Prompter::Icon::Warning);
        // Without a readable table, nothing confirms that the picks made here still end the
        // history.
        m_madeHere.clear();
    }
    // The picks made here stay takeable while the history still ends with them.
    QList<picker::Pick> picks = history.value_or(m_picker.history());
    // The oldest picks made here are dropped until the rest match the end of the history. Example:
    // with P1 and P2 made here and a P3 appended by someone else, [P1, P2] does not match [P2,
    // P3], and [P2] does not match [P3], so the list empties and undo is disabled.
    while (!m_madeHere.isEmpty() && (picks.size() < m_madeHere.size() ||
                                     picks.mid(picks.size() - m_madeHere.size()) != m_madeHere))
        m_madeHere.removeFirst();
    m_picker.setHistory(std::move(picks));
    // Runs after `setHistory` so the away set and the round's pool are rebuilt together.
    refreshAway();
    {
        // The blocker keeps `dateChanged` from filling the list a second time; `fillHistory` runs
        // explicitly just below.
        const QSignalBlocker block(m_day);
        m_day->setDate(today);
    }
    fillHistory();
    showState();
}

void PickerWindow::refreshAway() {
    const auto records = leave::load(m_ctx.workspace.leaveTable(m_semester));
    // With unreadable leave records nobody counts as away, and the label warns that a student on
    // leave may be drawn.
    m_picker.setAway(records ? picker::awayAt(*records, m_ctx.clock.now()) : QStringList{});
    if (!records)
        m_away->setText(QStringLiteral("请假记录无法读取：请假的学生也可能被点到"));
    else if (const QStringList away = m_picker.awayInRoster(); !away.isEmpty())
        m_away->setText(
            QStringLiteral("请假中，不参加点名：%1").arg(away.join(QStringLiteral("、"))));
    else
        m_away->clear();
}

void PickerWindow::pick() {
    // Leave begins and ends while the window stays open.
    refreshAway();
    QDateTime now = m_ctx.clock.now();
    // Drops the milliseconds, so a pick's time holds whole seconds as the lists show it.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const auto drawn = m_picker.pick(*m_rng, now);
    // No pick comes back only when nobody is present.
    if (!drawn) {
        showState();
        return;
    }
    // Kept even when it is not written, so undo still works on the picker in memory.
    m_madeHere.append(*drawn);
    // After one failed append, later picks are neither appended nor removed from the table.
    if (m_historyWritable && !picker::appendPick(tablePath(), *drawn)) {
        m_historyWritable = false;
        m_ctx.prompter.message(
            QStringLiteral("点名记录无法写入“%1”，之后的点名不会记录。\n请检查磁盘空间和文件权限。")
                .arg(QDir::toNativeSeparators(tablePath())),
            QStringLiteral("提示"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    }
    // A pick made after midnight moves the list to its own day so that it shows up.
    if (m_day->date() != now.date()) {
        const QSignalBlocker block(m_day);
        m_day->setDate(now.date());
    }
    fillHistory();
    showState();
}

void PickerWindow::undo() {
    // Only picks made here can be undone. Because `m_madeHere` mirrors the end of the history,
    // `m_picker.undo` takes back this same pick.
    if (m_madeHere.isEmpty()) return;
    const picker::Pick last = m_madeHere.takeLast();
    m_picker.undo();
    // If the table's last record is not this pick, the table stays as it is while the pick is
    // still undone in memory.
    if (m_historyWritable && !picker::removeLastPick(tablePath(), last))
        m_ctx.prompter.message(
            QStringLiteral("点名记录中的最后一条不是“%1”，记录未改动。").arg(last.name),
            QStringLiteral("提示"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    fillHistory();
    showState();
    // The note is added after `showState`, which rewrites the label.
    m_info->setText(m_info->text() + QStringLiteral("（已撤销：%1）").arg(last.name));
}

void PickerWindow::showState() {
    QFont font = m_name->font();
    font.setBold(true);
    if (!m_madeHere.isEmpty()) {
        font.setPointSize(kNamePoints);
        // A long name keeps one line: smaller, but never below what a projector needs.
        const int room = std::max(200, m_name->width() - 24);
        const int width = QFontMetrics(font).horizontalAdvance(m_madeHere.last().name);
        if (width > room)
            font.setPointSize(std::max(kSmallestNamePoints, kNamePoints * room / width));
        m_name->setFont(font);
        m_name->setText(m_madeHere.last().name);
    } else {
        font.setPointSize(kNotePoints);
        m_name->setFont(font);
        m_name->setText(m_picker.roster().isEmpty() ? QStringLiteral("花名册中没有学生")
                                                    : QStringLiteral("点击“点名”开始"));
    }
    // When everyone on the roster is on leave, this text overrides both the last name and the
    // prompt.
    if (m_picker.present() == 0 && !m_picker.roster().isEmpty())
        m_name->setText(QStringLiteral("学生都在请假，无人可点"));

    const int round = m_picker.round();
    if (m_picker.present() == 0)
        m_info->setText(m_semester);
    else if (m_picker.leftInRound() == 0)
        m_info->setText(QStringLiteral("%1  第%2轮已全部点到，下次点名开始第%3轮")
                            .arg(m_semester)
                            .arg(round)
                            .arg(round + 1));
    else
        m_info->setText(QStringLiteral("%1  第%2轮：已点 %3 人，还有 %4 人")
                            .arg(m_semester)
                            .arg(round)
                            .arg(m_picker.pickedInRound())
                            .arg(m_picker.leftInRound()));
    // Drawing needs someone present; undo needs a pick made here.
    m_pick->setEnabled(m_picker.present() > 0);
    m_undo->setEnabled(!m_madeHere.isEmpty());
}

void PickerWindow::fillHistory() {
    m_history->clear();
    QList<QTreeWidgetItem*> rows;
    // Only the chosen day's picks, in history order (oldest first).
    for (const picker::Pick& p : picker::picksOn(m_picker.history(), m_day->date()))
        rows << new QTreeWidgetItem({p.at.time().toString(QStringLiteral("HH:mm:ss")), p.name,
                                     QStringLiteral("第%1轮").arg(p.round)});
    m_history->addTopLevelItems(rows);
    // Scrolls to the newest pick of the day.
    if (!rows.isEmpty()) m_history->scrollToItem(rows.last());
}

void PickerWindow::exportDay() {
    const QDate day = m_day->date();
    exportPicks(picker::picksOn(m_picker.history(), day),
                QStringLiteral("%1点名记录").arg(day.toString(QStringLiteral("yyyy年M月d日"))));
}

void PickerWindow::exportSemester() {
    exportPicks(m_picker.history(), QStringLiteral("%1点名记录").arg(m_semester));
}

void PickerWindow::exportPicks(const QList<picker::Pick>& picks, const QString& name) {
    // No file dialog opens when there is nothing to export.
    if (picks.isEmpty()) {
        m_ctx.prompter.message(QStringLiteral("没有点名记录可以导出"));
        return;
    }
    const QString path = listexport::chooseTarget(m_ctx, name, name);
    // An empty path means the choice was cancelled.
    if (path.isEmpty()) return;
    workbook::ListExport list;
    list.title = name;
    list.columns = picker::historyTitles();
    for (const picker::Pick& p : picks) list.rows << picker::historyRow(p);
    listexport::write(m_ctx, this, path, std::move(list));
}
