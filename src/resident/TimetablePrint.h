#pragma once

#include <QDate>

#include "calendar/Schedule.h"
#include "report/Document.h"

// The class timetable on paper: A4 turned sideways for the wall and the door, the period times in
// a column of their own.
namespace timetable {

// What a printed timetable shows for one week.
struct WeekTimetable {
    QString name;  // the timetable's name
    QDate monday;  // the week it is printed for
    LessonTexts lessons;
    QStringList times;  // period k's time text at [k - 1]
};

// Where a printed week takes its lessons from: today the timetable loaded on the page, the same
// every week, with the times of the applied season. The one place to change when weeks differ.
WeekTimetable weekTimetable(const QString& name, const LessonTexts& lessons,
                            const ScheduleTexts& schedule, Season season, const QDate& day);

// Periods with neither a time nor a lesson are left out, and so are Saturday and Sunday when the
// week has no lesson on them.
report::Document printDocument(const WeekTimetable& week, const QString& className,
                               const QString& semester, const QDate& printedOn);

}  // namespace timetable
