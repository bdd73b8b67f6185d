/*
 * Dialogs for the calendar settings. ScheduleSettingsDialog edits the summer date range and the
 * weekly timetable rotation stored in the workspace config file, and it shows a live line for
 * today as the choices change. DatedListDialog is the shared list window for dated entries. A
 * subclass constructor builds its form and ends by calling finish, which lays everything out and
 * fills the list through the subclass's tablePath and upcoming. SwapListDialog does this for
 * lesson swaps and HolidayListDialog for holiday ranges. Each add or removal refreshes the list
 * and emits changed.
 */
#include "resident/CalendarDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/DateText.h"
#include "frame/AppContext.h"
#include "platform/Prompter.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

using namespace calendar;

namespace {

// Month-and-day boxes show a leap year, so 2月29日 can be chosen; the year is never shown.
constexpr int kAnyYear = 2000;

QDateEdit* monthDayEdit(const QString& name, int month, int day, QWidget* parent) {
    // The stored month and day are placed in the fixed year. The range keeps the editor inside
    // that year, so stepping past 12月31日 does not carry into a year that is never shown.
    auto* edit = new QDateEdit(QDate(kAnyYear, month, day), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("M月d日"));
    edit->setDateRange(QDate(kAnyYear, 1, 1), QDate(kAnyYear, 12, 31));
    return edit;
}

QDateEdit* dateEdit(const QString& name, const QDate& date, QWidget* parent) {
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    edit->setCalendarPopup(true);
    return edit;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Index 0 is Monday, so index + 1 matches QDate's dayOfWeek numbering of 1 for Monday through 7
// for Sunday.
const QStringList& weekdayNames() {
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"),
                                   QStringLiteral("星期三"), QStringLiteral("星期四"),
                                   QStringLiteral("星期五"), QStringLiteral("星期六"),
                                   QStringLiteral("星期日")};
    return names;
}

}  // namespace

// ---- 作息设置 -----------------------------------------------------------------------------------

ScheduleSettingsDialog::ScheduleSettingsDialog(AppContext& ctx, const QDate& today, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_today(today) {
    setObjectName(QStringLiteral("作息设置"));
    setWindowTitle(QStringLiteral("作息设置"));
    const QString config = ctx.workspace.configFile();
    // The stored rule is kept whole, so that fields without a control here, such as the
    // hand-chosen season, carry through seasonRule.
    m_stored = readSeasonRule(config);
    const Rotation rotation = readRotation(config);

    m_byDate = new QCheckBox(QStringLiteral("按日期自动切换夏季和冬季作息"), this);
    m_byDate->setObjectName(QStringLiteral("作息设置_复选框_按日期切换"));
    m_byDate->setChecked(m_stored.byDate);
    m_summerFrom = monthDayEdit(QStringLiteral("作息设置_日期框_夏季开始"),
                                m_stored.summerFromMonth, m_stored.summerFromDay, this);
    m_summerTo = monthDayEdit(QStringLiteral("作息设置_日期框_夏季结束"), m_stored.summerToMonth,
                              m_stored.summerToDay, this);
    auto* range = new QHBoxLayout;
    range->addWidget(m_summerFrom);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(m_summerTo);
    range->addStretch(1);
    auto* seasonNote =
        new QLabel(QStringLiteral("其余日期为冬季作息。点击“夏季”或“冬季”按钮可临时改用另一种作息，"
                                  "到下一个切换日为止。"),
                   this);
    seasonNote->setWordWrap(true);

    m_weeks = new QSpinBox(this);
    m_weeks->setObjectName(QStringLiteral("作息设置_数值框_轮换周数"));
    m_weeks->setRange(1, kMaxWeeks);
    m_weeks->setSuffix(QStringLiteral(" 周"));
    m_weeks->setValue(rotation.weeks);
    // With no stored start, week 1 defaults to the Monday of the current week. On a Thursday,
    // dayOfWeek is 4, so addDays(-3) gives that Monday.
    m_week1 = dateEdit(
        QStringLiteral("作息设置_日期框_第1周开始"),
        rotation.week1Start.isValid() ? rotation.week1Start : today.addDays(1 - today.dayOfWeek()),
        this);
    auto* weeksNote =
        new QLabel(QStringLiteral("单双周等轮换课表：课表工作簿中每周一张工作表（第1周、第2周……）。"
                                  "第1周为开始日期所在的一周（星期一至星期日）。"),
                   this);
    weeksNote->setWordWrap(true);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("作息设置_标签_本周"));

    auto* form = new QFormLayout;
    form->addRow(m_byDate);
    form->addRow(QStringLiteral("夏季作息："), range);
    form->addRow(seasonNote);
    form->addRow(QStringLiteral("课表轮换："), m_weeks);
    form->addRow(QStringLiteral("第1周开始日期："), m_week1);
    form->addRow(weeksNote);
    form->addRow(m_preview);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("作息设置_按钮_确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("作息设置_按钮_取消"));
    // Ok does not close the window directly. save closes it only after the checks and writes
    // succeed.
    connect(box, &QDialogButtonBox::accepted, this, &ScheduleSettingsDialog::save);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
    setFixedWidth(380);

    // Any change to the form recomputes the preview line and the enabled state of the controls.
    for (QDateEdit* e : {m_summerFrom, m_summerTo, m_week1})
        connect(e, &QDateEdit::dateChanged, this, &ScheduleSettingsDialog::updatePreview);
    connect(m_byDate, &QCheckBox::toggled, this, &ScheduleSettingsDialog::updatePreview);
    connect(m_weeks, &QSpinBox::valueChanged, this, &ScheduleSettingsDialog::updatePreview);
    updatePreview();
}

SeasonRule ScheduleSettingsDialog::seasonRule() const {
    // The result is built from the form's current values on top of the stored rule, so the preview
    // and save see unsaved edits.
    SeasonRule rule = m_stored;
    rule.byDate = m_byDate->isChecked();
    rule.summerFromMonth = m_summerFrom->date().month();
    rule.summerFromDay = m_summerFrom->date().day();
    rule.summerToMonth = m_summerTo->date().month();
    rule.summerToDay = m_summerTo->date().day();
    // A season chosen by hand belongs to the range it was chosen under.
    if (rule.summerFromMonth != m_stored.summerFromMonth ||
        rule.summerFromDay != m_stored.summerFromDay ||
        rule.summerToMonth != m_stored.summerToMonth || rule.summerToDay != m_stored.summerToDay ||
        !rule.byDate) {
        // The hand-picked season and its end date are dropped whenever the range differs from the
        // stored one or date switching is off.
        rule.manual.reset();
        rule.manualUntil = {};
    }
    return rule;
}

Rotation ScheduleSettingsDialog::rotation() const {
    return {m_weeks->value(), m_week1->date()};
}

void ScheduleSettingsDialog::updatePreview() {
    // The range boxes matter only when switching by date, and the week-1 date matters only when
    // more than one week rotates.
    m_summerFrom->setEnabled(m_byDate->isChecked());
    m_summerTo->setEnabled(m_byDate->isChecked());
    m_week1->setEnabled(m_weeks->value() > 1);
    // A throwaway Calendar built from the form gives the same answer for today that the saved
    // settings would give.
    Calendar cal;
    cal.season = seasonRule();
    cal.rotation = rotation();
    QString text = m_byDate->isChecked() ? QStringLiteral("今天：") +
                                               seasonText(cal, m_today, timetable::Season::Summer)
                                         : QStringLiteral("今天：作息由“夏季”“冬季”按钮决定");
    if (cal.rotation.weeks > 1)
        text += QStringLiteral("，") + weekTitle(cal.weekOf(m_today), cal.rotation.weeks);
    m_preview->setText(text);
}

void ScheduleSettingsDialog::save() {
    const SeasonRule rule = seasonRule();
    // An invalid range, such as one that makes the whole year summer, keeps the dialog open with a
    // message.
    if (!isValidRange(rule.summerFromMonth, rule.summerFromDay, rule.summerToMonth,
                      rule.summerToDay)) {
        m_ctx.prompter.message(
            QStringLiteral("夏季的开始和结束日期不能让全年都是夏季，请重新选择。"));
        return;
    }
    const QString config = m_ctx.workspace.configFile();
    // The season rule is written first; if that fails, the rotation is not tried. If only the
    // rotation fails, the new season rule is already on disk when the message shows.
    if (!writeSeasonRule(config, rule) || !writeRotation(config, rotation())) {
        m_ctx.prompter.message(QStringLiteral("无法保存设置到“%1”，请检查磁盘空间。").arg(config));
        return;
    }
    // changed is emitted before the dialog closes, so listeners reload while it is still open.
    emit changed();
    accept();
}

// ---- the lists of dated entries ----------------------------------------------------------------

DatedListDialog::DatedListDialog(AppContext& ctx, const QDate& today, Texts texts, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_today(today), m_texts(std::move(texts)) {
    setObjectName(m_texts.name);
    setWindowTitle(m_texts.name);
    m_list = new QListWidget(this);
    m_list->setObjectName(m_texts.name + QStringLiteral("_列表框"));
    m_list->setMinimumHeight(140);
    // The buttons are created here without a layout. Subclasses connect m_add before finish puts
    // the buttons in place.
    m_add = button(m_texts.name + QStringLiteral("_按钮_添加"), QStringLiteral("添加"), this);
    m_remove = button(m_texts.name + QStringLiteral("_按钮_删除"), QStringLiteral("删除"), this);
}

// Called once from the end of each subclass constructor. The layout runs top to bottom: list,
// form, note, then the buttons. The first refresh runs here, after the subclass's members exist.
void DatedListDialog::finish(QFormLayout* form) {
    QPushButton* close =
        button(m_texts.name + QStringLiteral("_按钮_关闭"), QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* note = new QLabel(m_texts.note, this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
    setFixedWidth(400);

    connect(m_remove, &QPushButton::clicked, this, &DatedListDialog::removeSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // 删除 is usable only while a row is current.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_remove->setEnabled(row >= 0); });
    refresh();
}

void DatedListDialog::refresh() {
    // The list is rebuilt from the table each time and filtered against the date given at
    // construction, so entries that have passed drop out.
    m_list->clear();
    const auto entries = upcoming();
    if (!entries) {
        // Nothing is added on top of a table that cannot be read.
        m_add->setEnabled(false);
        m_remove->setEnabled(false);
        m_list->addItem(Table::unreadableMessage(tablePath()));
        m_list->setEnabled(false);
        return;
    }
    for (const Entry& e : *entries) {
        auto* item = new QListWidgetItem(e.text, m_list);
        // Each item keeps its entry's id, which removeSelected passes to removeEntry.
        item->setData(Qt::UserRole, e.id);
    }
    // The rebuilt list has no selection, so removal waits for a new pick.
    m_remove->setEnabled(false);
}

void DatedListDialog::added() {
    refresh();
    emit changed();
}

void DatedListDialog::removeSelected() {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item) return;
    // The question repeats the entry's text in place of %1, and No is the default answer.
    const Prompter::Answer answer =
        m_ctx.prompter.ask(m_texts.removeQuestion.arg(item->text()), m_texts.removeTitle,
                           Prompter::Buttons::YesNo, Prompter::Answer::No);
    if (answer != Prompter::Answer::Yes) return;
    QString error;
    // A failed removal shows its error, but the list is still reloaded and changed is still
    // emitted.
    if (!removeEntry(item->data(Qt::UserRole).toInt(), &error)) m_ctx.prompter.message(error);
    refresh();
    emit changed();
}

// ---- 调课 ---------------------------------------------------------------------------------------

SwapListDialog::SwapListDialog(AppContext& ctx, const QDate& today, QWidget* parent)
    : DatedListDialog(
          ctx, today,
          {QStringLiteral("调课"),
           QStringLiteral(
               "调课只改变所选日期显示的课，不改动课表工作簿；日期过后自动从列表中消失。"),
           QStringLiteral("确定删除这条调课吗？\n%1"), QStringLiteral("删除调课")},
          parent) {
    m_date = dateEdit(QStringLiteral("调课_日期框_日期"), today, this);
    // Days before today cannot be chosen in the date box; addFromForm checks the same rule again.
    m_date->setMinimumDate(today);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("调课_组合框_类型"));
    m_kind->addItem(QStringLiteral("调休：按另一天的课表上课"), int(SwapKind::TakeWeekday));
    m_kind->addItem(QStringLiteral("对调两节课"), int(SwapKind::ExchangePeriods));
    m_kind->addItem(QStringLiteral("替换一节课"), int(SwapKind::ReplaceLesson));
    m_kind->addItem(QStringLiteral("停课：这天不上课"), int(SwapKind::NoLessons));
    m_weekday = new QComboBox(this);
    m_weekday->setObjectName(QStringLiteral("调课_组合框_星期"));
    m_weekday->addItems(weekdayNames());
    // Index 4 preselects 星期五.
    m_weekday->setCurrentIndex(4);
    m_periodA = new QComboBox(this);
    m_periodA->setObjectName(QStringLiteral("调课_组合框_节次一"));
    m_periodA->addItems(timetable::periodNames());
    // The two period boxes start on their second and third entries. formSwap stores index + 1, so
    // these become periods 2 and 3.
    m_periodA->setCurrentIndex(1);
    m_periodB = new QComboBox(this);
    m_periodB->setObjectName(QStringLiteral("调课_组合框_节次二"));
    m_periodB->addItems(timetable::periodNames());
    m_periodB->setCurrentIndex(2);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("调课_编辑框_内容"));
    m_text->setMaxLength(60);

    m_weekdayLabel = new QLabel(QStringLiteral("上哪天的课："), this);
    m_periodALabel = new QLabel(QStringLiteral("节次："), this);
    m_periodBLabel = new QLabel(QStringLiteral("与："), this);
    m_textLabel = new QLabel(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("日期："), m_date);
    form->addRow(QStringLiteral("调课方式："), m_kind);
    form->addRow(m_weekdayLabel, m_weekday);
    form->addRow(m_periodALabel, m_periodA);
    form->addRow(m_periodBLabel, m_periodB);
    form->addRow(m_textLabel, m_text);

    // Switching the kind shows only the fields that kind uses; updateForm runs once first so the
    // form opens matching the first kind.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &SwapListDialog::updateForm);
    connect(m_add, &QPushButton::clicked, this, &SwapListDialog::addFromForm);
    updateForm();
    finish(form);
}

QString SwapListDialog::tablePath() const {
    return m_ctx.workspace.swapTable();
}

std::optional<QList<DatedListDialog::Entry>> SwapListDialog::upcoming() const {
    const auto swaps = readSwaps(tablePath());
    if (!swaps) return std::nullopt;
    QList<Entry> out;
    for (const Swap& s : upcomingSwaps(*swaps, m_today)) out.append({s.id, describe(s)});
    return out;
}

bool SwapListDialog::removeEntry(int id, QString* error) {
    return removeSwap(tablePath(), id, error);
}

void SwapListDialog::updateForm() {
    const auto kind = SwapKind(m_kind->currentData().toInt());
    const bool take = kind == SwapKind::TakeWeekday;
    const bool exchange = kind == SwapKind::ExchangePeriods;
    const bool replace = kind == SwapKind::ReplaceLesson;
    const bool none = kind == SwapKind::NoLessons;
    // Visibility per kind: TakeWeekday shows the weekday; ExchangePeriods shows both periods;
    // ReplaceLesson shows the first period and the text; NoLessons shows only the optional name.
    for (QWidget* w : {static_cast<QWidget*>(m_weekdayLabel), static_cast<QWidget*>(m_weekday)})
        w->setVisible(take);
    for (QWidget* w : {static_cast<QWidget*>(m_periodALabel), static_cast<QWidget*>(m_periodA)})
        w->setVisible(exchange || replace);
    for (QWidget* w : {static_cast<QWidget*>(m_periodBLabel), static_cast<QWidget*>(m_periodB)})
        w->setVisible(exchange);
    for (QWidget* w : {static_cast<QWidget*>(m_textLabel), static_cast<QWidget*>(m_text)})
        w->setVisible(replace || none);
    // The same text box reads as the replacement lesson or as the day's name, depending on the
    // kind.
    m_textLabel->setText(replace ? QStringLiteral("改上：") : QStringLiteral("名称："));
    m_text->setPlaceholderText(replace ? QStringLiteral("例如 班会、考试")
                                       : QStringLiteral("例如 运动会（可不填）"));
}

Swap SwapListDialog::formSwap() const {
    Swap s;
    s.date = m_date->date();
    s.kind = SwapKind(m_kind->currentData().toInt());
    // Only the fields of the chosen kind are filled; the others stay at Swap's defaults. Values
    // are 1-based, so the first weekday or period is 1.
    if (s.kind == SwapKind::TakeWeekday) s.weekday = m_weekday->currentIndex() + 1;
    if (s.kind == SwapKind::ExchangePeriods || s.kind == SwapKind::ReplaceLesson)
        s.periodA = m_periodA->currentIndex() + 1;
    if (s.kind == SwapKind::ExchangePeriods) s.periodB = m_periodB->currentIndex() + 1;
    if (s.kind == SwapKind::ReplaceLesson || s.kind == SwapKind::NoLessons)
        s.text = m_text->text().trimmed();
    return s;
}

void SwapListDialog::addFromForm() {
    const Swap s = formSwap();
    // Checks run in order: the swap's own problems first, then a past date, then the write. The
    // first that fails shows its message and stops.
    if (const QString problem = swapProblem(s); !problem.isEmpty()) {
        m_ctx.prompter.message(problem);
        return;
    }
    if (s.date < m_today) {
        m_ctx.prompter.message(QStringLiteral("这一天已经过去，不能再调课。"));
        return;
    }
    QString error;
    if (!addSwap(tablePath(), s, &error)) {
        m_ctx.prompter.message(error);
        return;
    }
    // The text is cleared only after a successful add, so a rejected entry can be corrected in
    // place.
    m_text->clear();
    added();
}

// ---- 节假日 -------------------------------------------------------------------------------------

HolidayListDialog::HolidayListDialog(AppContext& ctx, const QDate& today, QWidget* parent)
    : DatedListDialog(ctx, today,
                      {QStringLiteral("节假日"),
                       QStringLiteral("放假的日子课表不标记节次，值日和课前提醒也跳过这些天。"
                                      "只放一天时开始和结束选同一天。"),
                       QStringLiteral("确定删除这个假期吗？\n%1"), QStringLiteral("删除假期")},
                      parent) {
    m_from = dateEdit(QStringLiteral("节假日_日期框_开始"), today, this);
    m_to = dateEdit(QStringLiteral("节假日_日期框_结束"), today, this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("节假日_编辑框_名称"));
    m_name->setMaxLength(30);
    m_name->setPlaceholderText(QStringLiteral("例如 国庆"));
    // A range starts as one day; moving its start past its end takes the end along.
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (m_to->date() < d) m_to->setDate(d);
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("开始日期："), m_from);
    form->addRow(QStringLiteral("结束日期："), m_to);
    form->addRow(QStringLiteral("名称："), m_name);

    connect(m_add, &QPushButton::clicked, this, &HolidayListDialog::addFromForm);
    finish(form);
}

QString HolidayListDialog::tablePath() const {
    return m_ctx.workspace.holidayTable();
}

std::optional<QList<DatedListDialog::Entry>> HolidayListDialog::upcoming() const {
    // An unreadable table gives nullopt, and refresh then shows the unreadable message instead of
    // entries.
    const auto holidays = readHolidays(tablePath());
    if (!holidays) return std::nullopt;
    QList<Entry> out;
    for (const HolidayRange& h : upcomingHolidays(*holidays, m_today))
        out.append({h.id, describe(h)});
    return out;
}

bool HolidayListDialog::removeEntry(int id, QString* error) {
    return removeHoliday(tablePath(), id, error);
}

HolidayRange HolidayListDialog::formHoliday() const {
    // The end date is not moved back when it is earlier than the start; holidayProblem in
    // addFromForm gets the range as entered.
    return {m_from->date(), m_to->date(), m_name->text().trimmed()};
}

void HolidayListDialog::addFromForm() {
    const HolidayRange h = formHoliday();
    if (const QString problem = holidayProblem(h); !problem.isEmpty()) {
        m_ctx.prompter.message(problem);
        return;
    }
    QString error;
    if (!addHoliday(tablePath(), h, &error)) {
        m_ctx.prompter.message(error);
        return;
    }
    // The name is cleared after a successful add; the dates stay for the next entry.
    m_name->clear();
    added();
}
