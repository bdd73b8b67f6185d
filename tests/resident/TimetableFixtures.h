#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "calendar/Schedule.h"

// A real school day: seventeen periods in order, "休息" running straight into "小题" without a
// break. Winter times are half an hour later.
namespace fixtures {

struct Span {
    int h1, m1, h2, m2;
};

inline const QList<Span>& summerDay() {
    static const QList<Span> day{
        {7, 0, 7, 40},    {8, 0, 8, 45},    {8, 55, 9, 40},   {10, 0, 10, 45},  {10, 55, 11, 40},
        {12, 0, 13, 30},  {13, 40, 14, 0},  {14, 10, 14, 55}, {15, 5, 15, 50},  {16, 0, 16, 45},
        {16, 55, 17, 40}, {17, 40, 18, 30}, {18, 30, 19, 0},  {19, 10, 19, 50}, {20, 0, 20, 40},
        {20, 50, 21, 30}, {21, 40, 22, 20}};
    return day;
}

inline Span winterOf(const Span& s) {
    auto shift = [](int h, int m, int& oh, int& om) {
        const int t = h * 60 + m + 30;
        oh = t / 60;
        om = t % 60;
    };
    Span w{};
    shift(s.h1, s.m1, w.h1, w.m1);
    shift(s.h2, s.m2, w.h2, w.m2);
    return w;
}

inline timetable::ScheduleTexts scheduleTexts() {
    timetable::ScheduleTexts t;
    for (int k = 0; k < timetable::kPeriods; ++k) {
        const Span s = summerDay()[k];
        const Span w = winterOf(s);
        const int values[8] = {s.h1, s.m1, s.h2, s.m2, w.h1, w.m1, w.h2, w.m2};
        for (int c = 0; c < 8; ++c) t[k][c] = QString::number(values[c]);
    }
    return t;
}

// One cell of a fixture workbook: 1-based row and column; a number is stored as a number.
struct Cell {
    int row, column;
    QVariant value;
};

// Writes a one-sheet .xlsx with libxlsxwriter, as a spreadsheet application would save it.
bool writeWorkbook(const QString& path, const QList<Cell>& cells);

// The schedule workbook laid out like the template, filled with summerDay() and its winter times
// (numbers, as typed into a spreadsheet).
QList<Cell> scheduleCells();
// A timetable workbook: lessons[k][d] for period k + 1 and weekday d (Monday first).
QList<Cell> timetableCells(const QString& tag);
// A plausible class timetable, for pictures.
QList<Cell> schoolWeekCells();
// The lesson the timetable with that tag has in period k (1-based) on weekday d (0 = Monday).
QString lesson(const QString& tag, int period, int weekday);

}  // namespace fixtures
