#pragma once

#include <QDate>
#include <QList>
#include <optional>

#include "report/Document.h"
#include "store/Store.h"

// The monthly overtime sheet a teacher hands in for extra pay: the entries of one month as the
// list shows them, their total of periods, a line for the grade leader's signature, and the
// periods of every month of the semester as bars.
namespace overtime {

// The day of an entry from its "加班日期" text; nothing when the text is not a date.
std::optional<QDate> entryDate(const Record& entry);
// "节数" as a number (0 when it is not one).
int periodCount(const Record& entry);

struct MonthSheet {
    int year = 0, month = 0;
    QList<int> positions;  // 0-based, in table order
    int periods = 0;       // sum of 节数
};
// The entries dated in that month. An entry whose date cannot be read counts by its "月份" alone.
MonthSheet monthSheet(const QList<Record>& entries, int year, int month);

// Periods per month over the semester that holds year/month (上期 March to August, 下期
// September to February).
report::BarChart semesterChart(const QList<Record>& entries, int year, int month);

report::Document sheetDocument(const QList<Record>& entries, int year, int month,
                               const QString& className, const QDate& printedOn);

}  // namespace overtime
