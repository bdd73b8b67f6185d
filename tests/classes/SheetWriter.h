#pragma once

// Writes small workbooks for the roster tests and the import benchmark, the way a teacher's
// spreadsheet program would: numbers in column A as numbers, everything else as text.

#include <xlsxwriter.h>

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include "classes/RosterRules.h"
#include "workbook/XlsxFiles.h"

namespace sheets {

// `far` adds text cells in column A of far-away rows (1-based), for sheets with a stray cell.
inline bool write(const QString& path, const QList<QStringList>& rows,
                  const QList<QPair<int, QString>>& far = {}) {
    lxw_workbook* book = workbook_new(workbook::detail::cLibraryPath(path).constData());
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "学生花名册");
    for (const auto& [row, text] : far)
        worksheet_write_string(sheet, lxw_row_t(row - 1), 0, text.toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& text = rows[r][c];
            if (text.isEmpty()) continue;
            bool number = false;
            const double value = text.toDouble(&number);
            if (c == 0 && r > 0 && number)
                worksheet_write_number(sheet, r, c, value, nullptr);
            else
                worksheet_write_string(sheet, r, c, text.toUtf8().constData(), nullptr);
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// One student row as the template holds it; `number` goes into column A.
inline QStringList student(int number, const QString& name) {
    const QString n = QString::number(number);
    return {n,
            name,
            number % 2 ? QStringLiteral("男") : QStringLiteral("女"),
            QStringLiteral("长沙市岳麓区麓山路%1号").arg(number),
            QStringLiteral("138%1").arg(number, 8, 10, QLatin1Char('0')),
            QString(),
            QStringLiteral("43010220080101%1").arg(number % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("G43010220080101%1").arg(number % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("父亲%1").arg(number % 100),
            QStringLiteral("母亲%1").arg(number % 100),
            QStringLiteral("英语"),
            QStringLiteral("篮球"),
            number == 1 ? QStringLiteral("班长") : QString(),
            QStringLiteral("是"),
            QString()};
}

// The template's header followed by `count` students numbered from `first`.
inline QList<QStringList> roster(int count, int first = 1) {
    QList<QStringList> rows{roster::titles()};
    for (int i = 0; i < count; ++i)
        rows << student(first + i, QStringLiteral("学生%1").arg(first + i));
    return rows;
}

}  // namespace sheets
