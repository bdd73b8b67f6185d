/*
 * Runs the resident window's memo page: an editor row, the add, modify and delete commands, the
 * memo list and the reminders. Its controls are made lazily through ensureControls, and a list
 * read before then is parked in m_listToShow. memo_maintenance is the central pass. It reads the
 * memo table, logs the reminded and missed memos, removes the logged ones, records the next due
 * memo and refills the list. memo_tick, called repeatedly, fires the reminders and runs the pass;
 * every command that writes the table also ends with the pass. m_busy keeps a tick out while a
 * pass or a reminder run is under way.
 */
#include "resident/MemoPage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "frame/AppContext.h"
#include "frame/ColumnFit.h"
#include "frame/ReportList.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/WindowLayer.h"
#include "resident/MemoListModel.h"
#include "resident/MemoLogWindow.h"
#include "resident/MemoRules.h"
#include "store/FieldFit.h"
#include "workspace/Workspace.h"

namespace {

const QString kNoSubject = QStringLiteral("请输入或选择备忘主题");
const QString kNothingToModify = QStringLiteral("请先选择一个要修改的备忘！");
const QString kNothingToDelete = QStringLiteral("请先选择一个要删除的备忘！");

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* makeEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Sets a flag for the length of a scope.
class BusyScope {
public:
    // Keeps the flag's earlier value and restores it on exit. A pass nested inside a reminder run
    // therefore leaves the flag true until the outer scope ends.
    explicit BusyScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

// "备忘到时提醒": shows one memo that falls due. It stays open until the user closes it and is
// then destroyed; the page refreshes its list at that moment.
class MemoReminder : public QWidget {
public:
    // Shows the memo under the given day, all read-only. onClose runs after an accepted close,
    // before the window deletes itself.
    MemoReminder(const Record& memo, const QDate& day, std::function<void()> onClose,
                 QWidget* parent)
        : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_onClose(std::move(onClose)) {
        setObjectName(QStringLiteral("备忘到时提醒"));
        setWindowTitle(QStringLiteral("备忘到时提醒"));
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(255, 326);

        auto* subject = makeEdit(QStringLiteral("编辑框_备忘到时_主题"), this);
        auto* date = new QDateEdit(day, this);
        date->setObjectName(QStringLiteral("日期框_备忘到时_日期"));
        date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
        auto* hour = makeEdit(QStringLiteral("编辑框_备忘到时_时"), this);
        auto* minute = makeEdit(QStringLiteral("编辑框_备忘到时_分"), this);
        auto* content = new QPlainTextEdit(this);
        content->setObjectName(QStringLiteral("编辑框_备忘到时_内容"));

        subject->setText(memo.value(memo::Subject).toString());
        hour->setText(memo.value(memo::Hour).toString());
        minute->setText(memo.value(memo::Minute).toString());
        content->setPlainText(memo.value(memo::Content).toString());
        // The memo has left the table: what is shown here goes nowhere when edited.
        for (QLineEdit* e : {subject, hour, minute}) e->setReadOnly(true);
        date->setReadOnly(true);
        date->setButtonSymbols(QAbstractSpinBox::NoButtons);
        content->setReadOnly(true);

        auto* time = new QHBoxLayout;
        time->addWidget(hour, 1);
        time->addWidget(new QLabel(QStringLiteral("时"), this));
        time->addWidget(minute, 1);
        time->addWidget(new QLabel(QStringLiteral("分"), this));

        auto* layout = new QVBoxLayout(this);
        auto* subjectRow = new QHBoxLayout;
        subjectRow->addWidget(new QLabel(QStringLiteral("主题："), this));
        subjectRow->addWidget(subject, 1);
        layout->addLayout(subjectRow);
        layout->addWidget(date);
        layout->addLayout(time);
        layout->addWidget(content, 1);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // Only an accepted close calls back; a refused close leaves the page's list as it is.
        if (event->isAccepted() && m_onClose) m_onClose();
    }

private:
    std::function<void()> m_onClose;
};

}  // namespace

// With Controls::Now the widgets are built at once; otherwise they wait for the first show or the
// first command.
MemoPage::MemoPage(AppContext& ctx, QWidget* parent, Controls controls)
    : ResidentPage(parent), m_ctx(ctx) {
    if (controls == Controls::Now) makeControls();
}

void MemoPage::setVisible(bool visible) {
    // Made before the page becomes visible, so that they are shown with it.
    if (visible) ensureControls();
    ResidentPage::setVisible(visible);
}

void MemoPage::showEvent(QShowEvent* event) {
    // Shown without setVisible (with its window): the controls made now are shown at once.
    if (ensureControls())
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) child->show();
    ResidentPage::showEvent(event);
}

bool MemoPage::ensureControls() {
    // Returns true only on the call that actually made the controls; every later call does
    // nothing.
    if (m_list) return false;
    makeControls();
    // A list that an earlier pass read before the list widget existed is shown now, and the parked
    // copy is dropped.
    if (m_listToShow) fillList(*std::exchange(m_listToShow, std::nullopt));
    return true;
}

void MemoPage::makeControls() {
    m_subject = new QComboBox(this);
    m_subject->setObjectName(QStringLiteral("常驻窗口_备忘_组合框_主题"));
    m_subject->setEditable(true);
    m_subject->addItems(memo::subjectEntries());
    m_subject->setInsertPolicy(QComboBox::NoInsert);
    // The editable box starts blank, with no subject chosen, rather than on the first entry.
    m_subject->setCurrentIndex(-1);
    m_subject->clearEditText();

    m_date = new QDateEdit(m_ctx.clock.now().date(), this);
    m_date->setObjectName(QStringLiteral("常驻窗口_备忘_日期框_日期"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));

    m_hour = makeEdit(QStringLiteral("常驻窗口_备忘_编辑框_时"), this);
    m_minute = makeEdit(QStringLiteral("常驻窗口_备忘_编辑框_分"), this);
    for (QLineEdit* e : {m_hour, m_minute}) e->setFixedWidth(36);
    m_content = makeEdit(QStringLiteral("常驻窗口_备忘_编辑框_内容"), this);

    m_add =
        makeButton(QStringLiteral("常驻窗口_备忘_超级按钮_添加备忘"), QStringLiteral("添加"), this);
    m_modify =
        makeButton(QStringLiteral("常驻窗口_备忘_超级按钮_修改备忘"), QStringLiteral("修改"), this);
    m_modify->setEnabled(false);
    m_delete =
        makeButton(QStringLiteral("常驻窗口_备忘_超级按钮_删除备忘"), QStringLiteral("删除"), this);
    m_openLog = makeButton(QStringLiteral("常驻窗口_备忘_超级按钮_打开过期备忘"),
                           QStringLiteral("打开过期备忘"), this);
    m_modify->setToolTip(QStringLiteral("先单击列表中的备忘，改好后按此保存"));
    m_openLog->setToolTip(QStringLiteral("查看已提醒和已过期的备忘"));

    m_rows = new MemoListModel(this);
    m_list = new QTreeView(this);
    m_list->setModel(m_rows);
    m_list->setObjectName(QStringLiteral("常驻窗口_备忘_超级列表框_备忘列表"));
    setUpReportList(m_list);
    new ColumnFit(m_list, {44, 110, 170, 120});
    // A click anywhere on the list loads (or asks for) a memo, not only a click on a row.
    m_list->viewport()->installEventFilter(this);

    auto* editor = new QGridLayout;
    editor->addWidget(new QLabel(QStringLiteral("主题："), this), 0, 0);
    editor->addWidget(m_subject, 0, 1);
    editor->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    auto* when = new QHBoxLayout;
    when->addWidget(m_date, 1);
    when->addWidget(m_hour);
    when->addWidget(new QLabel(QStringLiteral("时"), this));
    when->addWidget(m_minute);
    when->addWidget(new QLabel(QStringLiteral("分"), this));
    editor->addLayout(when, 0, 3);
    editor->addWidget(new QLabel(QStringLiteral("内容："), this), 1, 0);
    editor->addWidget(m_content, 1, 1, 1, 3);
    editor->setColumnStretch(1, 1);
    editor->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_modify);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_openLog);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(editor);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);

    connect(m_add, &QPushButton::clicked, this, &MemoPage::add_memo);
    connect(m_modify, &QPushButton::clicked, this, &MemoPage::modify_memo);
    connect(m_delete, &QPushButton::clicked, this, &MemoPage::delete_memo);
    connect(m_openLog, &QPushButton::clicked, this, &MemoPage::open_expired_log);
}

QString MemoPage::tablePath() const {
    return m_ctx.workspace.memoTable();
}

QString MemoPage::logPath() const {
    return m_ctx.workspace.program(QStringLiteral("个人资源/备忘/过期备忘数据库.txt"));
}

// The pass fills the list itself: a table that cannot be read is reported once, not twice.
void MemoPage::startUp() {
    memo_maintenance();
}

void MemoPage::pageShown() {
    ensureControls();
    // Each showing of the page sets the hour and minute boxes to the clock's time, replacing
    // whatever was typed there.
    putCurrentTime();
}

bool MemoPage::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the release rather than the press, by which time the view has already selected the
    // row under the press. The event still goes on to the base filter.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        load_memo();
    return ResidentPage::eventFilter(watched, event);
}

void MemoPage::putCurrentTime() {
    const QTime now = m_ctx.clock.now().time();
    m_hour->setText(QString::number(now.hour()));
    m_minute->setText(QString::number(now.minute()));
}

void MemoPage::clearEditor() {
    m_subject->setCurrentIndex(-1);
    m_subject->clearEditText();
    m_content->clear();
    putCurrentTime();
}

// ---- list ----

void MemoPage::fillList(const QList<Record>& memos) {
    // Until the controls exist, the records are kept and shown later by ensureControls; a later
    // fill replaces the parked copy.
    if (!m_list) {
        m_listToShow = memos;
        return;
    }
    m_rows->setMemos(memos);
}

void MemoPage::refresh_memo_list() {
    const auto table = Table::open(tablePath());
    const auto memos = table ? table->readAll() : std::nullopt;
    if (!memos) {
        // An unreadable table leaves the list showing what it had before.
        m_ctx.prompter.message(Table::unreadableMessage(tablePath()));
        return;
    }
    fillList(*memos);
}

int MemoPage::selectedRow() const {
    // The first selected row, or -1 when nothing is selected. Row r stands for table record r + 1.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// ---- maintenance and reminders ----

void MemoPage::memo_maintenance() {
    BusyScope busy(m_busy);
    // The next due memo is cleared first, so a pass that fails to read the table leaves no
    // reminder pending.
    m_nextDue = -1;
    m_nextDueMemo.clear();
    const QDateTime now = m_ctx.clock.now();
    // Set before the read, so even a failed pass counts as done for memo_tick. memo_tick rebuilds
    // the due point from this date's Julian day times 86400 plus m_nextDue.
    m_passDate = now.date();
    m_lastCheck = memo::stamp(now);

    const QString log = logPath();
    // ensureLog's result is kept: without a log, nothing is logged and therefore nothing is
    // removed.
    const bool logThere = memo::ensureLog(log);
    const auto table = Table::open(tablePath());
    const auto read = table ? table->readAll() : std::nullopt;
    if (!read) {
        // Nothing is logged or removed from a table that could not be read.
        m_ctx.prompter.message(Table::unreadableMessage(tablePath()));
        return;
    }
    QList<Record> memos = *read;

    // Logged in the order they were shown, then the missed ones in table order.
    QList<int> toLog = remindedRows(memos);
    const QSet<int> reminded(toLog.cbegin(), toLog.cend());
    // plan receives the reminded rows along with the time. The missed rows it reports are appended
    // after the reminded ones in toLog.
    const memo::Pass pass = memo::plan(memos, now, reminded);
    toLog += pass.missed;

    // A memo leaves the table only once its line is in the log: a log that cannot be written keeps
    // the memo where the user can still see it.
    QList<int> logged;
    bool logFailed = false;
    // Logging stops at the first failure, so logged is always a prefix of toLog and no line is
    // written out of order.
    for (int i : std::as_const(toLog)) {
        const auto banner = reminded.contains(i) ? memo::Banner::Reminded : memo::Banner::Missed;
        if (!logThere || !memo::appendToLog(log, memo::logLine(banner, memos.at(i)))) {
            logFailed = true;
            break;
        }
        logged << i;
    }
    // The next due memo is copied out here, while the indices still match memos.
    if (pass.nextDueIndex >= 0) {
        m_nextDue = pass.nextDue;
        m_nextDueMemo = memos.at(pass.nextDueIndex);
    }
    bool removeFailed = false;
    if (!logged.isEmpty()) {
        QList<int> positions;
        // Table positions count from 1: logged rows 0 and 3 remove records 1 and 4 in a single
        // call.
        for (int i : std::as_const(logged)) positions << i + 1;
        removeFailed = !table->removeMany(positions);
    }
    // Still to be logged: those whose line is missing, or all of them when the table kept them.
    QList<Record> stillReminded;
    // A reminded memo stays in m_reminded when its line was not written, or when the removal
    // failed and it is still in the table. remindedRows matches it again on the next pass.
    for (int i : std::as_const(toLog))
        if (reminded.contains(i) && (removeFailed || !logged.contains(i)))
            stillReminded << memos.at(i);
    m_reminded = stillReminded;
    if (!logged.isEmpty() && !removeFailed) {
        // Rows are removed from the highest index down, so each removal leaves the lower indices
        // valid: for logged {0, 3}, row 3 goes first, then row 0.
        std::sort(logged.begin(), logged.end(), std::greater<>());
        for (int i : std::as_const(logged)) memos.removeAt(i);
    }
    fillList(memos);
    // An open log window reads the new lines at once.
    if (m_logWindow && !logged.isEmpty()) m_logWindow->reload();

    // A log failure is reported in preference to a removal failure; in that case the removal
    // covered only the lines that were written.
    if (logFailed) {
        m_ctx.prompter.message(
            QStringLiteral("过期备忘记录“%1”无法写入，已到时或已过期的备忘暂时留在列表中。")
                .arg(QDir::toNativeSeparators(log)));
    } else if (removeFailed) {
        m_ctx.prompter.message(
            QStringLiteral("备忘表“%1”无法写入，已记录的过期备忘暂时留在列表中。")
                .arg(QDir::toNativeSeparators(tablePath())));
    }
}

QList<int> MemoPage::remindedRows(const QList<Record>& memos) const {
    // For each memo shown and not yet logged, the first equal record of the table not yet claimed.
    QList<int> rows;
    // Each table row is claimed at most once. With m_reminded [A, A] and a table [A, B, A], the
    // result is rows [0, 2]. A shown memo that no longer matches any row drops out.
    for (const Record& shown : std::as_const(m_reminded)) {
        for (int i = 0; i < memos.size(); ++i) {
            if (!rows.contains(i) && memos.at(i) == shown) {
                rows << i;
                break;
            }
        }
    }
    return rows;
}

QList<Record> MemoPage::dueInGap(qint64 last, qint64 now) const {
    // Reads the table afresh, since the tick keeps no copy of the list.
    const auto table = Table::open(tablePath());
    const auto read = table ? table->readAll() : std::nullopt;
    // An unreadable table is reported by the pass that follows, not here every second.
    if (!read) return {};
    QList<Record> due;
    const QList<int> reminded = remindedRows(*read);
    // dueBetween gets the span and the rows already reminded; the records are collected in the
    // order of the indices it returns.
    for (int i : memo::dueBetween(*read, last, now, QSet<int>(reminded.cbegin(), reminded.cend())))
        due << read->at(i);
    return due;
}

void MemoPage::memo_tick() {
    // A tick that arrives during a pass or a reminder run returns at once.
    if (m_busy) return;
    const QDateTime now = m_ctx.clock.now();
    // No pass has run yet, since m_passDate is still invalid, so the first tick runs the pass
    // instead of reminding.
    if (!m_passDate.isValid()) {
        memo_maintenance();
        return;
    }
    const qint64 nowStamp = memo::stamp(now);
    const qint64 last = m_lastCheck;
    // m_lastCheck moves forward before anything else, so each span between stamps is looked at
    // only once.
    m_lastCheck = nowStamp;
    QList<Record> due;
    // For example, last 100 and now 160 takes every due point in that span from the table, while
    // now 101 tests only the cached next due memo.
    if (nowStamp - last > 1) {
        // The tick came late (a busy machine, a night asleep): every memo whose reminder point lay
        // in the gap is reminded of now, in the order of their times, instead of the next one
        // alone with the others logged as missed.
        due = dueInGap(last, nowStamp);
    } else if (m_nextDue >= 0) {
        // The cached memo's due point, rebuilt from the pass date and its offset in m_nextDue.
        const qint64 dueAt = m_passDate.toJulianDay() * 86400 + m_nextDue;
        if (memo::reminderPointPassed(dueAt, last, nowStamp)) due << m_nextDueMemo;
    }
    if (!due.isEmpty()) {
        // Each memo joins m_reminded before its window opens, so the pass that follows logs and
        // removes it as reminded rather than missed.
        BusyScope busy(m_busy);
        for (const Record& shown : std::as_const(due)) {
            m_reminded << shown;
            showReminder(shown);
        }
        memo_maintenance();
        return;
    }
    // A new day brings its memos: they become candidates without waiting for the next command.
    if (now.date() != m_passDate) memo_maintenance();
}

void MemoPage::showReminder(const Record& memo) {
    // The window shows the pass date, not the memo's own day field. Closing it reads the table
    // into the list again.
    auto* reminder = new MemoReminder(
        memo, m_passDate, [this] { refresh_memo_list(); }, this);
    // Wholly on the screen, above the panel, wherever the resident window stands.
    windowlayer::placeInCorner(reminder, window());
    reminder->show();
    reminder->raise();
    reminder->activateWindow();
    // The new reminder window is handed to whoever listens to reminded.
    emit reminded(reminder);
}

// ---- commands ----

std::optional<Record> MemoPage::editorRecord() {
    // One line each: the log keeps one memo per line.
    const Record values =
        memo::make(memo::oneLine(m_subject->currentText()), m_date->date(), m_hour->text(),
                   m_minute->text(), memo::oneLine(m_content->text()));
    QString message;
    // A non-negative result means a field exceeds the memo schema's limit. The prompter then shows
    // the message and no record is returned.
    if (fieldfit::firstOverLimit(schemas::memo(), values, &message) >= 0) {
        m_ctx.prompter.message(message);
        return std::nullopt;
    }
    return values;
}

bool MemoPage::timeAccepted() {
    // timeRefusal returns an empty string when the date and time are accepted against the clock's
    // now; otherwise it returns the text to show.
    const QString refused =
        memo::timeRefusal(m_date->date(), m_hour->text(), m_minute->text(), m_ctx.clock.now());
    if (refused.isEmpty()) return true;
    m_ctx.prompter.message(refused);
    return false;
}

void MemoPage::add_memo() {
    ensureControls();
    if (m_subject->currentText().trimmed().isEmpty()) {
        m_ctx.prompter.message(kNoSubject);
        return;
    }
    const QTime now = m_ctx.clock.now().time();
    // Empty hour or minute boxes take the current time before the record is built, and the filled
    // values stay in the editor.
    if (m_hour->text().isEmpty()) m_hour->setText(QString::number(now.hour()));
    if (m_minute->text().isEmpty()) m_minute->setText(QString::number(now.minute()));
    const std::optional<Record> values = editorRecord();
    if (!values || !timeAccepted()) return;
    // A missing table is created with the memo schema first. The open and readable check below
    // then reports a table that still cannot be used.
    if (!QFileInfo::exists(tablePath())) Table::create(tablePath(), schemas::memo());
    const auto table = Table::open(tablePath());
    // A table whose records cannot be read gets nothing written on top of them.
    if (!table || !table->readable()) {
        m_ctx.prompter.message(Table::unreadableMessage(tablePath()));
        return;
    }
    if (!table->append(*values)) {
        m_ctx.prompter.message(QStringLiteral("备忘没有保存：备忘表“%1”无法写入。")
                                   .arg(QDir::toNativeSeparators(tablePath())));
        return;
    }
    // The editor is cleared only after a successful append; the pass then rereads the table,
    // including the new memo.
    clearEditor();
    memo_maintenance();
}

void MemoPage::load_memo() {
    ensureControls();
    // The row is kept as the position to write back to, and the loaded record is kept to find the
    // memo again if the rows have moved.
    m_selectedMemo = selectedRow();
    if (m_selectedMemo < 0) {
        m_ctx.prompter.message(kNothingToModify);
        return;
    }
    const auto table = Table::open(tablePath());
    // A selected row past the table's end, because the table shrank since the list was filled,
    // loads nothing.
    if (!table || m_selectedMemo >= table->count()) return;
    m_loadedMemo = table->record(m_selectedMemo + 1);
    m_subject->setEditText(m_loadedMemo.value(memo::Subject).toString());
    const QDateTime day = m_loadedMemo.value(memo::Day).toDateTime();
    // An invalid day field leaves the date box as it was.
    if (day.isValid()) m_date->setDate(day.date());
    m_hour->setText(m_loadedMemo.value(memo::Hour).toString());
    m_minute->setText(m_loadedMemo.value(memo::Minute).toString());
    m_content->setText(m_loadedMemo.value(memo::Content).toString());
    // Modify is enabled only here, after a load. A modify, a delete, or a memo that can no longer
    // be found turns it off again.
    m_modify->setEnabled(true);
}

void MemoPage::modify_memo() {
    ensureControls();
    if (m_selectedMemo < 0) {
        m_ctx.prompter.message(kNothingToModify);
        return;
    }
    const std::optional<Record> values = editorRecord();
    if (!values || !timeAccepted()) return;
    const auto table = Table::open(tablePath());
    const auto read = table ? table->readAll() : std::nullopt;
    if (!read) {
        m_ctx.prompter.message(Table::unreadableMessage(tablePath()));
        return;
    }
    // The memo that was loaded, wherever a reminder or a pass has moved it since.
    const QList<Record> memos = *read;
    int position = -1;
    // The remembered row is tried first if it still holds the same record, then the first equal
    // record anywhere. For example, a memo loaded at row 2 whose earlier neighbour a pass removed
    // is found by indexOf at 1, which gives position 2.
    if (m_selectedMemo < memos.size() && memos.at(m_selectedMemo) == m_loadedMemo)
        position = m_selectedMemo + 1;
    else if (const int i = memos.indexOf(m_loadedMemo); i >= 0)
        position = i + 1;
    if (position < 0) {
        // The memo is gone, so the selection is forgotten and a new load is needed before
        // modifying.
        m_selectedMemo = -1;
        m_modify->setEnabled(false);
        m_ctx.prompter.message(
            QStringLiteral("要修改的备忘已不在备忘表中（可能已经到时提醒或过期），请重新选择。"));
        return;
    }
    if (!table->writeRecord(position, *values)) {
        m_ctx.prompter.message(QStringLiteral("备忘没有修改：备忘表“%1”无法写入。")
                                   .arg(QDir::toNativeSeparators(tablePath())));
        return;
    }
    m_selectedMemo = -1;
    m_modify->setEnabled(false);
    clearEditor();
    memo_maintenance();
}

void MemoPage::delete_memo() {
    ensureControls();
    const int row = selectedRow();
    if (row < 0) {
        m_ctx.prompter.message(kNothingToDelete);
        return;
    }
    const auto table = Table::open(tablePath());
    const auto read = table ? table->readAll() : std::nullopt;
    if (!read) {
        m_ctx.prompter.message(Table::unreadableMessage(tablePath()));
        return;
    }
    // A selected row beyond the table as read now does nothing, and shows no message.
    if (row >= read->size()) return;
    const Record& doomed = read->at(row);
    // The question names the record found at that row in the fresh read, so the user confirms
    // exactly what remove will take.
    const QString question =
        QStringLiteral("确定要删除备忘“%1”（%2）吗？删除后无法恢复！")
            .arg(doomed.value(memo::Subject).toString(), memo::timeText(doomed));
    // Cancel is the default answer, and anything but Ok keeps the memo.
    if (m_ctx.prompter.ask(question, Prompter::kDefaultTitle, Prompter::Buttons::OkCancel,
                           Prompter::Answer::Cancel) != Prompter::Answer::Ok)
        return;
    if (!table->remove(row + 1)) {
        m_ctx.prompter.message(QStringLiteral("备忘没有删除：备忘表“%1”无法写入。")
                                   .arg(QDir::toNativeSeparators(tablePath())));
        return;
    }
    // After a delete, the loaded memo no longer counts as selected, so modify needs a new load.
    m_selectedMemo = -1;
    m_modify->setEnabled(false);
    clearEditor();
    memo_maintenance();
}

MemoLogWindow* MemoPage::logWindow() const {
    return m_logWindow.data();
}

void MemoPage::open_expired_log() {
    const QString log = logPath();
    // ensureLog runs first, so a missing log is set up before the window reads it or hands it to
    // the desktop.
    memo::ensureLog(log);
    // Read by the program itself: the file is GBK with CR LF, which not every viewer reads.
    if (m_logWindow) {
        // An open window is reused and read again rather than opened twice; only a new window is
        // placed over the page's window.
        m_logWindow->reload();
    } else {
        m_logWindow = new MemoLogWindow(m_ctx, log, this);
        m_logWindow->placeNear(this);
    }
    m_logWindow->show();
    m_logWindow->raise();
    m_logWindow->activateWindow();
}
