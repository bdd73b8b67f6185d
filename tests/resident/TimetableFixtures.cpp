/*
 * Builds the cell lists that timetable tests turn into .xlsx files, and writes them with
 * libxlsxwriter. scheduleCells() follows the schedule template: two header rows, then one row per
 * period with summer times in B–E, a spacer in F and winter times from winterOf() in G–J.
 * timetableCells() fills a period-by-weekday grid with lesson() names, adds an after-school column
 * and puts a warning note in row 19. schoolWeekCells() keeps that frame, drops its lessons and
 * fills in a realistic week. writeWorkbook() writes any such list as a one-sheet workbook.
 */
#include "TimetableFixtures.h"

#include <xlsxwriter.h>

#include <QFile>
#include <algorithm>

#include "workbook/XlsxFiles.h"

namespace fixtures {

bool writeWorkbook(const QString& path, const QList<Cell>& cells) {
    // Removing the old file first means that if workbook_new fails, no earlier workbook is left at
    // the path for a test to read by mistake.
    QFile::remove(path);
    const QByteArray file = workbook::detail::cLibraryPath(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (const Cell& cell : cells) {
        // Cell is 1-based while libxlsxwriter is 0-based, so Cell{1, 2, …} lands at row 0, column
        // 1, which is cell B1.
        const auto row = static_cast<lxw_row_t>(cell.row - 1);
        const auto col = static_cast<lxw_col_t>(cell.column - 1);
        // Only variants typed Int or Double become numeric cells. Everything else goes in as text,
        // including a number held in a QString. The Span times therefore go in as numbers and the
        // "|" spacer as a string.
        if (cell.value.typeId() == QMetaType::Int || cell.value.typeId() == QMetaType::Double) {
            worksheet_write_number(sheet, row, col, cell.value.toDouble(), nullptr);
        } else {
            const QByteArray text = cell.value.toString().toUtf8();
            worksheet_write_string(sheet, row, col, text.constData(), nullptr);
        }
    }
    // libxlsxwriter writes the file when the workbook is closed, so the close result decides
    // whether the call succeeded.
    return workbook_close(book) == LXW_NO_ERROR;
}

QList<Cell> scheduleCells() {
    // Row 1 holds the two season headers, at B1 (summer) and G1 (winter). A2 holds the
    // period-column label.
    QList<Cell> cells{{1, 2, QStringLiteral("夏季")},
                      {1, 7, QStringLiteral("冬季")},
                      {2, 1, QStringLiteral("节次")}};
    const QStringList heads{QStringLiteral("上课小时"), QStringLiteral("上课分钟"),
                            QStringLiteral("下课小时"), QStringLiteral("下课分钟")};
    for (int i = 0; i < 4; ++i) {
        // The same four time headers are written twice on row 2: i = 0 puts "上课小时" at both B2 and
        // G2.
        cells << Cell{2, 2 + i, heads[i]} << Cell{2, 7 + i, heads[i]};
    }
    for (int k = 1; k <= timetable::kPeriods; ++k) {
        const Span s = summerDay()[k - 1];
        // The winter time is the summer time plus 30 minutes, with the carry done in winterOf().
        // For example, a 7:00–7:40 span becomes 7:30–8:10.
        const Span w = winterOf(s);
        // Period k goes on row k + 2, below the two header rows, so period 1 is on row 3.
        const int row = k + 2;
        cells << Cell{row, 1, timetable::periodNames()[k - 1]};
        cells << Cell{row, 2, s.h1} << Cell{row, 3, s.m1} << Cell{row, 4, s.h2}
              << Cell{row, 5, s.m2};
        // Column F is a spacer nobody reads; something in it must not shift the winter times.
        cells << Cell{row, 6, QStringLiteral("|")};
        cells << Cell{row, 7, w.h1} << Cell{row, 8, w.m1} << Cell{row, 9, w.h2}
              << Cell{row, 10, w.m2};
    }
    return cells;
}

QString lesson(const QString& tag, int period, int weekday) {
    static const QStringList subjects{QStringLiteral("语文"), QStringLiteral("数学"),
                                      QStringLiteral("英语"), QStringLiteral("物理"),
                                      QStringLiteral("化学"), QStringLiteral("生物")};
    // The subject rotates with period + weekday. For example, tag "甲", period 1, weekday 0 gives
    // (1 + 0) % 6 = 1, so the result is "甲数学1".
    return tag + subjects[(period + weekday) % subjects.size()] + QString::number(period);
}

QList<Cell> timetableCells(const QString& tag) {
    QList<Cell> cells{{1, 1, QStringLiteral("节次")}};
    const QStringList days{QStringLiteral("星期一"), QStringLiteral("星期二"),
                           QStringLiteral("星期三"), QStringLiteral("星期四"),
                           QStringLiteral("星期五"), QStringLiteral("星期六"),
                           QStringLiteral("星期日")};
    // Weekday headers run along row 1 from B (Monday) to H (Sunday).
    for (int d = 0; d < 7; ++d) cells << Cell{1, 2 + d, days[d]};
    for (int k = 1; k <= timetable::kPeriods; ++k) {
        // Period k goes on row k + 1, with its name in column A and weekday d in column 2 + d.
        cells << Cell{k + 1, 1, timetable::periodNames()[k - 1]};
        for (int d = 0; d < 7; ++d) cells << Cell{k + 1, 2 + d, lesson(tag, k, d)};
        // The after-school columns are not shown.
        cells << Cell{k + 1, 9, QStringLiteral("课后") + QString::number(k)};
    }
    // The note sits in A19, just below the period rows 2–18 that schoolWeekCells() clears.
    cells << Cell{19, 1, QStringLiteral("请勿修改本表格的结构，如修改会引起课表加载出错！！！")};
    return cells;
}

}  // namespace fixtures

namespace fixtures {

QList<Cell> schoolWeekCells() {
    const QStringList subjects{"语文", "数学", "英语", "物理", "化学", "生物",
                               "历史", "地理", "政治", "体育", "信息", "班会"};
    QList<Cell> cells = timetableCells(QString());
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [](const Cell& c) {
                                   return c.row >= 2 && c.row <= 18 && c.column >= 2 &&
                                          c.column <= 8;
                               }),
                cells.end());
    for (int k = 1; k <= timetable::kPeriods; ++k) {
        for (int d = 0; d < 7; ++d) {
            QString lesson;
            const bool weekend = d >= 5;
            // Fixed periods follow set patterns. Period 1 alternates between two subjects. Periods
            // 6 and 7 are weekday-only. Period 12 is always blank. Period 13 alternates on
            // weekdays. Periods 14–17 are filled on every day except d == 5 (Saturday).
            switch (k) {
                case 1:
                    lesson = d % 2 ? "英语" : "语文";
                    break;
                case 6:
                    lesson = weekend ? "" : "午休";
                    break;
                case 7:
                    lesson = weekend ? "" : "阅读";
                    break;
                case 12:
                    lesson = "";
                    break;
                case 13:
                    lesson = weekend ? "" : (d % 2 ? "物理" : "数学");
                    break;
                case 14:
                case 15:
                case 16:
                case 17:
                    lesson = d == 5 ? "" : "自习";
                    break;
                default:
                    if (d == 5 && k > 5)
                        lesson = "";
                    else
                        lesson = subjects[(k * 5 + d * 7) % subjects.size()];
            }
            // Blank lessons produce no cell at all, so those cells stay empty in the workbook
            // rather than holding an empty string.
            if (!lesson.isEmpty()) cells << Cell{k + 1, 2 + d, lesson};
        }
    }
    return cells;
}

}  // namespace fixtures
