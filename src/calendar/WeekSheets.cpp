/*
 * Turns a timetable workbook's sheets into one lesson list per rotating week, and recolours a grid
 * cell's style by what the calendar did to it. weekVariants picks sheets by week name, checks each
 * picked sheet's period rows, and reads its lessons. markCell changes only the background and text
 * colour of the style it is given.
 */
#include "calendar/WeekSheets.h"

#include "calendar/SchoolCalendar.h"
#include "workbook/Workbook.h"

namespace calendar {

QList<timetable::LessonTexts> weekVariants(const workbook::SheetsResult& sheets,
                                           const QString& file, QString* problem) {
    QList<int> chosen;
    for (int week = 1; week <= kMaxWeeks; ++week) {
        const int at = sheets.names.indexOf(weekSheetName(week));
        // The scan stops at the first missing number, so sheets "第1周" and "第3周" yield only week 1.
        if (at < 0) break;
        chosen << at;
    }
    // With no week-named sheet, sheet 0 is used alone; a workbook with no sheets gives an empty
    // list with *problem cleared.
    if (chosen.isEmpty() && !sheets.sheets.isEmpty()) chosen << 0;
    QList<timetable::LessonTexts> variants;
    for (int i = 0; i < chosen.size(); ++i) {
        const workbook::Grid& grid = sheets.sheets[chosen[i]];
        // Name the sheet when there are several, so the teacher knows where to look.
        const QString where =
            chosen.size() > 1 ? QStringLiteral("%1》工作表《%2").arg(file, sheets.names[chosen[i]])
                              : file;
        if (const QString p =
                timetable::periodRowProblem(grid, timetable::kTimetableFirstRow, where);
            !p.isEmpty()) {
            if (problem) *problem = p;
            // One bad sheet discards the variants already read from earlier sheets.
            return {};
        }
        variants << timetable::readLessons(grid);
    }
    if (problem) problem->clear();
    return variants;
}

timetable::CellStyle markCell(timetable::CellStyle style, CellMark mark, bool crossing) {
    if (mark == CellMark::Holiday) {
        style.background = kHolidayBackground;
    } else if (mark == CellMark::Swapped && !crossing) {
        style.background = kSwappedBackground;
        style.text = timetable::kBlack;
    }
    return style;
}

}  // namespace calendar
