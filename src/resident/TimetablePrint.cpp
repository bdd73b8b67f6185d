/*
 * Builds the printable week of the class timetable. weekTimetable gathers the loaded lessons, the
 * period times of one season and the week's Monday. printDocument turns that week into one
 * landscape report table: a period column, a time column and one column per shown day, followed by
 * the title and the week line.
 */
#include "resident/TimetablePrint.h"

#include "base/DateText.h"

namespace timetable {

WeekTimetable weekTimetable(const QString& name, const LessonTexts& lessons,
                            const ScheduleTexts& schedule, Season season, const QDate& day) {
    WeekTimetable week;
    week.name = name;
    // dayOfWeek runs 1 (Monday) to 7 (Sunday), so a Wednesday (3) goes back 2 days and a Sunday
    // (7) back 6, both to the Monday of their own week.
    week.monday = day.addDays(1 - day.dayOfWeek());
    week.lessons = lessons;
    for (int k = 1; k <= kPeriods; ++k) week.times << timeText(schedule, k, season);
    return week;
}

report::Document printDocument(const WeekTimetable& week, const QString& className,
                               const QString& semester, const QDate& printedOn) {
    auto dayHasLessons = [&week](int day) {
        for (const auto& period : week.lessons)
            if (!period[day].trimmed().isEmpty()) return true;
        return false;
    };
    // Day columns 5 and 6 are the weekend. If either has any non-blank lesson, all kWeekdays
    // columns are printed; otherwise only the first five are.
    const int days = dayHasLessons(5) || dayHasLessons(6) ? kWeekdays : 5;

    report::Table table;
    table.headers << QStringLiteral("节次") << QStringLiteral("时间");
    for (int d = 0; d < days; ++d) table.headers << headerTexts().at(2 + d);
    table.headerColumns = 2;
    for (int c = 0; c < days + 2; ++c) table.centred << c;
    table.scale = 1.6;
    for (int k = 1; k <= kPeriods; ++k) {
        QStringList row{periodNames().at(k - 1), week.times.value(k - 1)};
        bool any = !row.at(1).isEmpty();
        for (int d = 0; d < days; ++d) {
            row << week.lessons[k - 1][d];
            any = any || !week.lessons[k - 1][d].trimmed().isEmpty();
        }
        // A period row is kept only when it has a time or a non-blank lesson. The kept rows then
        // set the row height: 8 rows plus the header give 430 / 9 ≈ 47.8, while 5 rows give 71.7,
        // which is capped at 60.
        if (any) table.rows << row;
    }
    // The rows share the height of the page: a wall timetable, not a list at the top of a sheet.
    if (!table.rows.isEmpty()) table.minRowHeight = std::min(60.0, 430.0 / (table.rows.size() + 1));

    report::Document doc;
    doc.title = week.name.isEmpty() ? QStringLiteral("课表") : week.name + QStringLiteral("课表");
    // A name that already ends in 课表 is used as it is, so "初一课表" stays "初一课表" and does not become
    // "初一课表课表".
    if (week.name.endsWith(QStringLiteral("课表"))) doc.title = week.name;
    const QDate sunday = week.monday.addDays(6);
    doc.subtitle = report::titleLine(className, semester, dateText(printedOn)) +
                   QStringLiteral("    本周：%1月%2日至%3月%4日")
                       .arg(week.monday.month())
                       .arg(week.monday.day())
                       .arg(sunday.month())
                       .arg(sunday.day());
    doc.orientation = report::Orientation::Landscape;
    doc.fileName = doc.title;
    doc.blocks << table;
    return doc;
}

}  // namespace timetable
