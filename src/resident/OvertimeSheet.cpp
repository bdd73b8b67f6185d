/*
 * Builds the monthly overtime sheet. monthSheet() selects one month's entries and totals their
 * periods. semesterChart() calls it once for each of six months to make the bars. sheetDocument()
 * puts the table, the totals line, the signature line and that chart into one report document.
 */
#include "resident/OvertimeSheet.h"

#include <QRegularExpression>

#include "base/DateText.h"
#include "base/Semester.h"
#include "resident/OvertimeRules.h"

namespace overtime {
namespace {
// The months of the semester that holds the first of year/month, in order.
QList<QDate> semesterMonths(int year, int month) {
    // September to December and January to February belong to the semester that starts in
    // September. January and February count from the previous year's September: month 1 of year Y
    // gives September of Y-1 through February of Y. Month 5 of year Y gives March to August of Y.
    const bool second = month >= 9 || month <= 2;
    const int startYear = month <= 2 ? year - 1 : year;
    QList<QDate> months;
    const QDate first(startYear, second ? 9 : 3, 1);
    // addMonths carries the year over, so the September semester runs into the next year's January
    // and February.
    for (int i = 0; i < 6; ++i) months << first.addMonths(i);
    return months;
}
}  // namespace

std::optional<QDate> entryDate(const Record& entry) {
    // Anchored at the start, with leading blanks allowed. Anything after the day, such as a
    // weekday, is ignored.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})年(\d{1,2})月(\d{1,2})日)"));
    const QRegularExpressionMatch m = pattern.match(entry.value(Day).toString());
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Digits that form no real day, such as 2月30日, give an invalid QDate and are treated as
    // unreadable.
    if (!date.isValid()) return std::nullopt;
    return date;
}

int periodCount(const Record& entry) {
    bool ok = false;
    const int n = entry.value(Count).toString().trimmed().toInt(&ok);
    // Text that is not a number, and zero or negative counts, all give 0, so they add nothing to
    // the totals. Surrounding blanks are trimmed first.
    return ok && n > 0 ? n : 0;
}

MonthSheet monthSheet(const QList<Record>& entries, int year, int month) {
    MonthSheet sheet{year, month, {}, 0};
    const QString monthText = QString::number(month);
    for (int i = 0; i < entries.size(); ++i) {
        const auto date = entryDate(entries.at(i));
        // A readable date must match both year and month. Without one, only the month text is
        // compared, which matches that month in any year.
        const bool in = date ? date->year() == year && date->month() == month
                             : entries.at(i).value(Month).toString() == monthText;
        if (!in) continue;
        sheet.positions << i;
        sheet.periods += periodCount(entries.at(i));
    }
    return sheet;
}

report::BarChart semesterChart(const QList<Record>& entries, int year, int month) {
    report::BarChart chart;
    const QList<QDate> months = semesterMonths(year, month);
    chart.title = currentSemester(months.first()) + QStringLiteral("每月加班节数");
    chart.unit = QStringLiteral("节");
    for (const QDate& m : months) {
        chart.labels << QStringLiteral("%1月").arg(m.month());
        // Each bar rescans every entry through monthSheet(), so the chart costs six passes over
        // the table.
        chart.values << monthSheet(entries, m.year(), m.month()).periods;
    }
    return chart;
}

report::Document sheetDocument(const QList<Record>& entries, int year, int month,
                               const QString& className, const QDate& printedOn) {
    const MonthSheet sheet = monthSheet(entries, year, month);
    report::Document doc;
    // The title also serves as the file name.
    doc.title = QStringLiteral("%1年%2月加班统计表").arg(year).arg(month);
    doc.subtitle =
        report::titleLine(className, currentSemester(QDate(year, month, 1)), dateText(printedOn));
    doc.fileName = doc.title;
    doc.landscapeWhenWide = true;

    report::Table table;
    table.headers = listTitles();
    // Columns 0, 2 and 6 are 序号, 星期 and 节数 in listTitles() order.
    table.centred = {0, 2, 6};
    for (int i = 0; i < sheet.positions.size(); ++i)
        table.rows << listRow(i + 1, entries.at(sheet.positions.at(i)));
    doc.blocks << table;
    doc.blocks << report::Heading{
        QStringLiteral("本月共 %1 次，合计 %2 节").arg(sheet.positions.size()).arg(sheet.periods)};
    doc.blocks << report::Signature{
        {QStringLiteral("教师签字："), QStringLiteral("年级组长签字："), QStringLiteral("日期：")}};
    doc.blocks << semesterChart(entries, year, month);
    return doc;
}

}  // namespace overtime
