#include "resident/PeriodReminders.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QToolButton>
#include <QWidget>

#include "frame/AppContext.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/WindowLayer.h"
#include "resident/ReminderDialog.h"
#include "resident/ReminderWindow.h"
#include "workspace/Workspace.h"

namespace {

// What the reminders depend on; the rest of a day (its week, the original cells) does not count.
bool samePlanInput(const calendar::Day& a, const calendar::Day& b) {
    if (a.date != b.date || a.hasLessons != b.hasLessons || a.lessons != b.lessons) return false;
    for (int k = 0; k < timetable::kPeriods; ++k) {
        const timetable::Bounds &x = a.bounds[k], &y = b.bounds[k];
        if (x.start != y.start || x.end != y.end || x.timed != y.timed) return false;
    }
    return true;
}

// Keeps a button over the top-left corner of a widget of the same parent as the widget moves.
class CornerKeeper : public QObject {
public:
    CornerKeeper(QWidget* button, QWidget* under, QPoint inset)
        : QObject(button), m_button(button), m_under(under), m_inset(inset) {
        under->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::ZOrderChange:
                place();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void place() {
        m_button->move(m_under->geometry().topLeft() + m_inset);
        m_button->raise();
    }
    QWidget* m_button;
    QWidget* m_under;
    QPoint m_inset;
};

}  // namespace

PeriodReminders::PeriodReminders(AppContext& ctx, DaySource daySource, QWidget* anchor)
    : QObject(anchor), m_ctx(ctx), m_daySource(std::move(daySource)), m_anchor(anchor) {
    m_settings = reminder::load(m_ctx.workspace.configFile());
}

PeriodReminders::~PeriodReminders() {
    // The window has no parent (it must show while the resident window is hidden): it goes with
    // the page.
    delete m_window.data();
}

ReminderWindow* PeriodReminders::window() const {
    return m_window.data();
}

void PeriodReminders::tick() {
    const QDateTime now = m_ctx.clock.now();
    if (m_window) m_window->tick(now);
    if (!m_settings.enabled) {
        // Nothing is asked of the page while reminders are off: the tick stays as cheap as before.
        m_tracker.tick({}, now);
        return;
    }
    calendar::Day day = m_daySource ? m_daySource(now.date()) : calendar::Day{};
    if (m_planStale || !m_day || !samePlanInput(*m_day, day)) {
        m_plan = reminder::planDay(day, m_settings);
        m_day = std::move(day);
        m_planStale = false;
    }
    const QList<reminder::Reminder> due = m_tracker.tick(m_plan, now);
    if (!due.isEmpty()) show(due, m_settings.sound);
}

void PeriodReminders::show(const QList<reminder::Reminder>& due, bool sound) {
    const QDateTime now = m_ctx.clock.now();
    if (!m_window) m_window = new ReminderWindow(m_anchor);
    m_window->showReminders(due, now);
    if (sound) QApplication::beep();
    emit reminded(m_window);
}

QToolButton* PeriodReminders::addButtonOver(QWidget* widget, const QSize& corner) {
    m_button = new QToolButton(widget->parentWidget());
    m_button->setObjectName(QStringLiteral("常驻窗口_课表_按钮_提醒"));
    m_button->setText(QStringLiteral("提醒"));
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    // Inside the widget's frame and the cell's grid line.
    const int frame = widget->contentsRect().left();
    m_button->setFixedSize(corner - QSize(1, 1));
    new CornerKeeper(m_button, widget, QPoint(frame, frame));
    connect(m_button, &QToolButton::clicked, this, &PeriodReminders::editSettings);
    showState();
    return m_button;
}

void PeriodReminders::showState() {
    if (!m_button) return;
    const QString state = !m_settings.enabled
                              ? QStringLiteral("上课提醒：已关闭")
                              : QStringLiteral("上课提醒：已开启，提前 %1 分钟%2")
                                    .arg(m_settings.leadMinutes)
                                    .arg(m_settings.subjects.isEmpty()
                                             ? QStringLiteral("，每节课")
                                             : QStringLiteral("，%1").arg(
                                                   reminder::subjectsText(m_settings.subjects)));
    m_button->setToolTip(state + QStringLiteral("\n点击设置上课前、晚自习前、下课时的提醒"));
    QFont font = m_button->font();
    font.setBold(m_settings.enabled);
    m_button->setFont(font);
}

bool PeriodReminders::setSettings(const reminder::Settings& settings) {
    m_settings = settings;
    m_planStale = true;
    showState();
    const QString file = m_ctx.workspace.configFile();
    if (reminder::save(file, settings)) return true;
    m_ctx.prompter.message(
        QStringLiteral(
            "无法保存提醒设置到“%1”，本次运行仍按新的设置提醒。请检查磁盘空间和写入权限。")
            .arg(QDir::toNativeSeparators(file)));
    return false;
}

void PeriodReminders::editSettings() {
    const QDateTime now = m_ctx.clock.now();
    const calendar::Day today = m_daySource ? m_daySource(now.date()) : calendar::Day{};
    auto* dialog = new ReminderDialog(
        m_settings, today, now,
        [this](const reminder::Settings& s) {
            // Kept for this run even when the file could not be written: nothing typed is lost.
            setSettings(s);
            return true;
        },
        [this](const reminder::Settings& s) { tryOut(s); },
        m_anchor ? m_anchor->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog must not hide behind a resident window that stays on top.
    if (m_anchor) windowlayer::setAlwaysOnTop(m_anchor->window(), false);
    dialog->open();
}

void PeriodReminders::tryOut(const reminder::Settings& settings) {
    const QDateTime now = m_ctx.clock.now();
    const int nowSeconds = now.time().msecsSinceStartOfDay() / 1000;
    reminder::Settings on = settings;
    on.enabled = true;
    const calendar::Day today = m_daySource ? m_daySource(now.date()) : calendar::Day{};
    // Today's next lesson as it will be reminded of; on a day without one, a made-up lesson.
    for (const reminder::Reminder& r : reminder::planDay(today, on)) {
        if (r.kind != reminder::Kind::LessonEnd && r.start > nowSeconds) {
            show({r}, settings.sound);
            return;
        }
    }
    reminder::Reminder sample;
    sample.date = now.date();
    sample.period = 2;
    sample.lesson =
        settings.subjects.isEmpty() ? QStringLiteral("数学") : settings.subjects.constFirst();
    sample.at = nowSeconds;
    sample.start = nowSeconds + on.leadMinutes * 60;
    sample.end = sample.start + 45 * 60;
    sample.lateBy = on.leadMinutes * 60;
    show({sample}, settings.sound);
}
