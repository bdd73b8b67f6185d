/*
 * Dialog for editing the period reminder settings with a live preview of today's reminders.
 * settings() reads the widgets back into a Settings value. Every change to the on switch, lead
 * time, subjects, evening or lesson-end boxes re-runs showToday(), which plans the day through
 * reminder::planDay using the day and time handed to the constructor. 试一试 passes the current
 * settings to the Try callback. 确定 passes them to the Save callback and closes only if it returns
 * true.
 */
#include "resident/ReminderDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QCheckBox* makeCheck(const QString& name, const QString& caption, bool on, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Turns seconds since midnight into H:MM, with the hour unpadded and the minutes padded to two
// digits: 29400 gives 8:10.
QString clockText(int seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QChar(u'0'));
}

QString kindText(reminder::Kind kind) {
    switch (kind) {
        case reminder::Kind::BeforeLesson:
            return QStringLiteral("上课前");
        case reminder::Kind::BeforeEvening:
            return QStringLiteral("晚自习前");
        case reminder::Kind::LessonEnd:
            return QStringLiteral("下课");
    }
    // Reached only for a value outside the three listed kinds.
    return {};
}

}  // namespace

// The preview always uses the today and now given here. It does not advance while the dialog stays
// open.
ReminderDialog::ReminderDialog(const reminder::Settings& s, const calendar::Day& today,
                               const QDateTime& now, Save save, Try tryOut, QWidget* parent)
    : QDialog(parent),
      m_today(today),
      m_now(now),
      m_save(std::move(save)),
      m_try(std::move(tryOut)) {
    setObjectName(QStringLiteral("提醒"));
    setWindowTitle(QStringLiteral("提醒"));

    m_enabled = makeCheck(QStringLiteral("提醒_复选框_开启"), QStringLiteral("开启上课提醒"),
                          s.enabled, this);
    m_details = new QGroupBox(this);
    m_details->setObjectName(QStringLiteral("提醒_分组框_设置"));
    m_details->setFlat(true);

    m_lead = new QSpinBox(m_details);
    m_lead->setObjectName(QStringLiteral("提醒_数值框_提前分钟"));
    // QSpinBox clamps setValue to this range, so a stored lead time outside it shows as the
    // nearest bound.
    m_lead->setRange(reminder::kMinLead, reminder::kMaxLead);
    m_lead->setValue(s.leadMinutes);
    m_lead->setSuffix(QStringLiteral(" 分钟"));
    // The subjects are shown through subjectsText() and read back through parseSubjects() in
    // settings(), so what the user types is re-split on every read.
    m_subjects = new QLineEdit(reminder::subjectsText(s.subjects), m_details);
    m_subjects->setObjectName(QStringLiteral("提醒_编辑框_任教科目"));
    m_subjects->setPlaceholderText(QStringLiteral("如：数学、物理；不填则提醒每一节课"));
    m_subjects->setToolTip(
        QStringLiteral("课表格子里含有其中任一科目的课就会提醒；多个科目用顿号、逗号或空格隔开"));
    m_evening = makeCheck(QStringLiteral("提醒_复选框_晚自习"), QStringLiteral("晚自习开始前提醒"),
                          s.evening, m_details);
    m_lessonEnd = makeCheck(QStringLiteral("提醒_复选框_下课"),
                            QStringLiteral("下课时提醒（任教的课）"), s.lessonEnd, m_details);
    m_sound = makeCheck(QStringLiteral("提醒_复选框_提示音"), QStringLiteral("提醒时发出提示音"),
                        s.sound, m_details);

    auto* form = new QFormLayout(m_details);
    // The left margin indents the detail rows under the on check box they depend on.
    form->setContentsMargins(18, 0, 0, 0);
    form->addRow(QStringLiteral("提前："), m_lead);
    form->addRow(QStringLiteral("任教科目："), m_subjects);
    form->addRow(m_evening);
    form->addRow(m_lessonEnd);
    form->addRow(m_sound);

    // A day of seventeen periods gives up to 35 lines: the list scrolls rather than the dialog
    // growing off the screen.
    m_todayList = new QTextBrowser(this);
    m_todayList->setObjectName(QStringLiteral("提醒_文本框_今日提醒"));
    // A fixed height keeps the dialog's size independent of how many reminders today has.
    m_todayList->setFixedHeight(150);
    m_todayList->setFocusPolicy(Qt::NoFocus);

    m_tryOut = makeButton(QStringLiteral("提醒_按钮_试一试"), QStringLiteral("试一试"), this);
    m_tryOut->setToolTip(QStringLiteral("用现在的设置弹出一个提醒窗口看看"));
    // With auto-default off on 试一试 and 取消, and 确定 set as default, Enter always confirms.
    m_tryOut->setAutoDefault(false);
    auto* ok = makeButton(QStringLiteral("提醒_按钮_确定"), QStringLiteral("确定"), this);
    auto* cancel = makeButton(QStringLiteral("提醒_按钮_取消"), QStringLiteral("取消"), this);
    ok->setDefault(true);
    cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_tryOut);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addWidget(m_details);
    layout->addWidget(new QLabel(QStringLiteral("今天的提醒："), this));
    layout->addWidget(m_todayList, 1);
    layout->addLayout(buttons);
    // Width 360, with the height taken from what the layout asks for.
    resize(360, sizeHint().height());

    // Turning reminders off greys out the details and switches the preview to its "off" text.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_details->setEnabled(on);
        showToday();
    });
    connect(m_lead, &QSpinBox::valueChanged, this, &ReminderDialog::showToday);
    connect(m_subjects, &QLineEdit::textChanged, this, &ReminderDialog::showToday);
    for (QCheckBox* box : {m_evening, m_lessonEnd})
        connect(box, &QCheckBox::toggled, this, &ReminderDialog::showToday);
    connect(m_tryOut, &QPushButton::clicked, this, [this] {
        // The Try callback may be empty, in which case the button does nothing.
        if (m_try) m_try(settings());
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The boxes were checked before these connections existed, so no toggled signal set up the
    // initial state. It is applied here by hand.
    m_details->setEnabled(s.enabled);
    showToday();
}

reminder::Settings ReminderDialog::settings() const {
    // A fresh Settings is filled from the widgets. Any field not set here is whatever a fresh
    // Settings holds.
    reminder::Settings s;
    s.enabled = m_enabled->isChecked();
    s.leadMinutes = m_lead->value();
    s.subjects = reminder::parseSubjects(m_subjects->text());
    s.evening = m_evening->isChecked();
    s.lessonEnd = m_lessonEnd->isChecked();
    s.sound = m_sound->isChecked();
    return s;
}

void ReminderDialog::showToday() {
    const reminder::Settings s = settings();
    // Checked in order: reminders off, then no lessons today (naming the holiday when there is
    // one), then an empty plan, then the list itself.
    if (!s.enabled) {
        m_todayList->setPlainText(QStringLiteral("提醒已关闭。"));
        return;
    }
    if (!m_today.hasLessons) {
        m_todayList->setPlainText(m_today.holiday.isEmpty()
                                      ? QStringLiteral("今天没有课，不提醒。")
                                      : QStringLiteral("今天是%1，不提醒。").arg(m_today.holiday));
        return;
    }
    const QList<reminder::Reminder> plan = reminder::planDay(m_today, s);
    if (plan.isEmpty()) {
        // An empty plan is explained by the subject filter when subjects were given, and otherwise
        // by there being no timed lessons.
        m_todayList->setPlainText(
            s.subjects.isEmpty()
                ? QStringLiteral("今天的课表里没有排时间的课。")
                : QStringLiteral("今天没有含“%1”的课。").arg(reminder::subjectsText(s.subjects)));
        return;
    }
    // Whole seconds since midnight, on the same scale as r.at.
    const int nowSeconds = m_now.time().msecsSinceStartOfDay() / 1000;
    QStringList lines;
    for (const reminder::Reminder& r : plan) {
        // Only the title and kind text is HTML-escaped. The clock text is digits and a colon, and
        // the &nbsp; spacing must stay markup.
        QString line = QStringLiteral("%1&nbsp;&nbsp;%2")
                           .arg(clockText(r.at), QStringLiteral("%1（%2）")
                                                     .arg(reminder::title(r), kindText(r.kind))
                                                     .toHtmlEscaped());
        // Reminders already behind today are shown, greyed, so the list reads as the whole day.
        if (r.at < nowSeconds)
            line = QStringLiteral("<span style='color:gray'>%1</span>").arg(line);
        lines << line;
    }
    // The lines are joined with <br> because the list is rendered as HTML, not plain text.
    m_todayList->setHtml(lines.join(QStringLiteral("<br>")));
}

void ReminderDialog::accept() {
    // A Save callback that returns false keeps the dialog open with its values. With no callback
    // set, the dialog simply accepts.
    if (m_save && !m_save(settings())) return;
    QDialog::accept();
}
