#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QTimer>

class Clock;
class QDateEdit;

// Date boxes that offer today's date. A page left open overnight offers the new day on the next
// entry; a box in which the teacher has picked another day keeps it. The boxes follow the clock
// when their page is shown, before an entry is made (follow()) and every half minute, which also
// catches a day that began while the machine slept.
class TodayDateBoxes : public QObject {
public:
    TodayDateBoxes(const Clock& clock, QWidget* page);

    // Follows `box`, which is set to today.
    void add(QDateEdit* box);
    // The program puts today into `box` itself (an entry was made): it follows the day again.
    void setToday(QDateEdit* box);
    // Boxes still showing the day they were last given by the program get today.
    void follow();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    struct Box {
        QDateEdit* box;
        QDate offered;  // the day the program put into it last
    };
    const Clock& m_clock;
    QList<Box> m_boxes;
    QTimer m_timer;
};
