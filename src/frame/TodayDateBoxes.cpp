/*
 * Keeps each date box paired with the day the program last put into it. follow() moves a box to
 * today only while it still shows that day, so a date the user picked stays. A 30-second timer and
 * each Show event of the page call follow().
 */
#include "frame/TodayDateBoxes.h"

#include <QDateEdit>
#include <QEvent>

#include "platform/Clock.h"

TodayDateBoxes::TodayDateBoxes(const Clock& clock, QWidget* page) : QObject(page), m_clock(clock) {
    page->installEventFilter(this);
    m_timer.setInterval(30 * 1000);
    connect(&m_timer, &QTimer::timeout, this, &TodayDateBoxes::follow);
    m_timer.start();
}

void TodayDateBoxes::add(QDateEdit* box) {
    m_boxes.append({box, QDate()});
    setToday(box);
}

void TodayDateBoxes::setToday(QDateEdit* box) {
    const QDate today = m_clock.now().date();
    for (Box& b : m_boxes) {
        if (b.box != box) continue;
        b.box->setDate(today);
        b.offered = today;
    }
}

void TodayDateBoxes::follow() {
    const QDate today = m_clock.now().date();
    for (Box& b : m_boxes) {
        // For example, if a box was offered the 3rd and today is the 4th, it moves to the 4th
        // while it still shows the 3rd. If the user changed it to the 1st, it stays on the 1st.
        if (b.offered == today || b.box->date() != b.offered) continue;
        // Not while the teacher is typing a date into it.
        if (b.box->hasFocus() && b.box->isVisible()) continue;
        b.box->setDate(today);
        b.offered = today;
    }
}

bool TodayDateBoxes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) follow();
    return QObject::eventFilter(watched, event);
}
