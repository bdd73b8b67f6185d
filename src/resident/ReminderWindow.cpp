/*
 * Builds and drives the reminder pop-up. The constructor lays out a caption row with a close
 * button above an empty rows layout; showReminders replaces the rows with one block per reminder,
 * remembers the reminders and the moment, then sizes, places and shows the window. tick, called
 * from outside each clock tick, refreshes the countdown headlines through fill and closes the
 * window after kShownSeconds. m_headlines and m_reminders are index-aligned, which fill relies on.
 */
#include "resident/ReminderWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/WindowLayer.h"

namespace {

constexpr int kWidth = 240;
const QColor kBackground(255, 251, 230);
const QColor kBorder(224, 168, 0);
const QColor kText(0, 0, 0);
const QColor kUrgent(192, 0, 0);
const QColor kQuiet(96, 96, 96);

// Word wrap lets a long lesson or room name break over lines under the fixed width instead of
// widening the window.
QLabel* makeLabel(const QString& name, int pixelSize, bool bold, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The frame has no parent, so it is a window of its own; closing it deletes it through
// WA_DeleteOnClose.
ReminderWindow::ReminderWindow(const QWidget* near) : QFrame(nullptr), m_near(near) {
    setObjectName(QStringLiteral("上课提醒"));
    setWindowTitle(QStringLiteral("上课提醒"));
    setAttribute(Qt::WA_DeleteOnClose);
    windowlayer::makePopUp(this);

    auto* caption = makeLabel(QStringLiteral("上课提醒_标签_标题"), 12, false, kQuiet, this);
    caption->setText(QStringLiteral("上课提醒"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("上课提醒_按钮_关闭"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭提醒"));
    close->setAutoRaise(true);
    // No focus, so clicking the button does not take keyboard focus to it.
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(caption, 1);
    top->addWidget(close);

    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 8, 12);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(m_rows);
    // With a fixed-size constraint the window's size follows the layout's size hint, growing and
    // shrinking with the rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough to be read from across the room; the layout fits the height to the rows.
    caption->setMinimumWidth(kWidth - 20);
}

void ReminderWindow::showReminders(const QList<reminder::Reminder>& reminders,
                                   const QDateTime& now) {
    m_reminders = reminders;
    m_shownAt = now;
    // Deleting each row widget deletes its labels as well, so the old headline pointers are
    // cleared right after.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_headlines.clear();
    for (const reminder::Reminder& r : reminders) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        auto* lesson = makeLabel(QStringLiteral("上课提醒_标签_课程"), 20, true, kText, row);
        lesson->setText(reminder::title(r));
        rowLayout->addWidget(lesson);
        if (!r.room.isEmpty()) {
            auto* room = makeLabel(QStringLiteral("上课提醒_标签_教室"), 15, false, kText, row);
            room->setText(QStringLiteral("地点：%1").arg(r.room));
            rowLayout->addWidget(room);
        }
        // Lesson-end headlines are grey; the countdowns before lessons and evening study are red.
        auto* headline = makeLabel(QStringLiteral("上课提醒_标签_时间"), 17, true,
                                   r.kind == reminder::Kind::LessonEnd ? kQuiet : kUrgent, row);
        rowLayout->addWidget(headline);
        m_headlines << headline;
        m_rows->addWidget(row);
    }
    // Filled before adjustSize, so the size takes the headline text into account.
    fill(now);
    adjustSize();
    // Placed after adjustSize, so the corner position uses the final size.
    windowlayer::placeInCorner(this, m_near);
    show();
    raise();
}

void ReminderWindow::fill(const QDateTime& now) {
    for (int i = 0; i < m_headlines.size(); ++i) {
        const QString text = reminder::headline(m_reminders.at(i), now);
        // Text is set only when it changes, so a tick that leaves the minute the same causes no
        // relayout.
        if (m_headlines.at(i)->text() != text) m_headlines.at(i)->setText(text);
    }
}

void ReminderWindow::tick(const QDateTime& now) {
    // Before showReminders there is no moment to count from.
    if (!m_shownAt.isValid()) return;
    // Shown at 10:00:00, a tick at 10:01:00 gives 60, which reaches kShownSeconds and closes the
    // window.
    const qint64 shownFor = m_shownAt.secsTo(now);
    // A clock set back counts as the minute being over, too: the reminder would otherwise stand.
    if (shownFor >= kShownSeconds || shownFor < 0) {
        close();
        return;
    }
    fill(now);
    // A full-screen program that started after the reminder must not cover it.
    if (isVisible()) raise();
}

void ReminderWindow::paintEvent(QPaintEvent*) {
    // The window paints its own border: it has no frame from the window manager.
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setPen(QPen(kBorder, 2));
    // The 2-pixel pen is drawn 1 pixel inside the edge so the whole border lies within the window.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
