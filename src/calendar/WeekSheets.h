#pragma once

#include <QList>
#include <QString>

#include "calendar/Schedule.h"

namespace workbook {
struct Grid;
struct SheetsResult;
}  // namespace workbook

// A timetable workbook of rotating weeks and how the grid marks what the calendar changed.
namespace calendar {

// The week sheets of a timetable workbook: the sheets named "第1周", "第2周", ... in that order
// (at most kMaxWeeks, stopping at the first number missing), or else the first sheet alone, so a
// workbook of one sheet is a one-week timetable whatever its sheet is called. Empty, with
// *problem naming the sheet and the row, when a sheet's period rows are out of place.
QList<timetable::LessonTexts> weekVariants(const workbook::SheetsResult& sheets,
                                           const QString& file, QString* problem);

// What the calendar did to a grid cell.
enum class CellMark { None, Swapped, Holiday };
inline constexpr timetable::Rgb kSwappedBackground{255, 214, 153};
inline constexpr timetable::Rgb kHolidayBackground{222, 222, 222};
// A cell's look with its mark: a swapped lesson keeps its own background through today's column
// and the marked period's row (only the crossing cell of the two stays as it was), a holiday cell
// is grey.
timetable::CellStyle markCell(timetable::CellStyle style, CellMark mark, bool crossing);

}  // namespace calendar
