// "Export list to workbook" through libxlsxwriter, placed atomically.

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "workbook/WorkbookInternal.h"
#include "workbook/XlsxFiles.h"
#include "workbook/XlsxWriterLib.h"

namespace workbook {
namespace {

// The built-in number format "@": the cell holds text as typed.
constexpr uint8_t kTextFormat = 49;

// Readers decode "_xHHHH_" as an escaped character, so a text that holds such a sequence literally
// gets its underscore escaped ("_x005F_") to come back unchanged.
QByteArray cellBytes(const QString& text) {
    static const QRegularExpression escape(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x"))) return text.toUtf8();
    QString s = text;
    s.replace(escape, QStringLiteral("_x005F_\\1"));
    return s.toUtf8();
}

// Column width in the spreadsheet's units (one digit): CJK characters take two.
double displayWidth(const QString& text) {
    double w = 0;
    for (QChar ch : text) {
        if (ch.isLowSurrogate()) continue;
        w += ch.unicode() >= 0x1100 ? 2.0 : 1.0;
    }
    return w;
}

// A column's printed width in pixels at 96 dpi, as the spreadsheet draws it for the default font.
double columnPixels(double width) {
    return width * 7 + 5;
}

// Lists are printed one page wide: portrait while the columns fit the width of an A4 page inside
// the default margins (8.27 in less 2 x 0.7 in), landscape when they are wider, and shrunk to the
// width either way; the title rows come again on every page.
void setUpPage(const xlsxlib::Functions& lxw, lxw_worksheet* ws, double columnsPixels,
               bool withRows) {
    constexpr uint8_t kA4 = 9;
    constexpr double kPortraitPixels = (8.27 - 2 * 0.7) * 96;
    lxw.worksheet_set_paper(ws, kA4);
    if (columnsPixels > kPortraitPixels) lxw.worksheet_set_landscape(ws);
    lxw.worksheet_fit_to_pages(ws, 1, 0);
    lxw.worksheet_center_horizontally(ws);
    if (withRows) lxw.worksheet_repeat_rows(ws, 0, 1);
    lxw.worksheet_set_footer(ws, "&C第 &P 页，共 &N 页");
}

QString libraryError(const xlsxlib::Functions& lxw, lxw_error e) {
    switch (e) {
        case LXW_ERROR_CREATING_XLSX_FILE:
            return QStringLiteral("无法创建文件");
        case LXW_ERROR_CREATING_TMPFILE:
            return QStringLiteral("无法创建临时文件");
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("内存不足");
        default:
            return QStringLiteral("写入失败（%1）").arg(QString::fromUtf8(lxw.lxw_strerror(e)));
    }
}

QString systemWriteError(int error) {
    if (error == ENOSPC) return QStringLiteral("磁盘空间不足");
#ifdef EDQUOT
    if (error == EDQUOT) return QStringLiteral("磁盘空间不足（超出配额）");
#endif
    return QStringLiteral("写入失败（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

bool exportList(const QString& path, const ListExport& list, QString* error) {
    QString ignored;
    QString& err = error ? *error : ignored;
    err.clear();
    const qsizetype columns = list.columns.size();
    if (columns > kMaxColumns) {
        err = detail::writeFailure(
            path, QStringLiteral("列数 %1 超过工作表的上限 %2").arg(columns).arg(kMaxColumns));
        return false;
    }
    if (list.rows.size() > kMaxRows - 2) {
        err = detail::writeFailure(
            path,
            QStringLiteral("行数 %1 超过工作表的上限 %2").arg(list.rows.size()).arg(kMaxRows - 2));
        return false;
    }
    if (QFileInfo(path).isDir()) {
        err = detail::writeFailure(path, QStringLiteral("已有同名的文件夹"));
        return false;
    }

    QString reason;
    // Before anything is made on disk: without the library there is nothing to write with.
    const xlsxlib::Functions* lxw = xlsxlib::functions(&reason);
    if (!lxw) {
        err = detail::writeFailure(path, reason);
        return false;
    }
    // Every list the program exports is about people (students, the teacher's accounts).
    detail::TempBeside temp(path, detail::TempBeside::Access::OwnerOnly);
    if (!temp.reserve(&reason)) {
        err = detail::writeFailure(path, reason);
        return false;
    }

    lxw_workbook_options options{};
    const QByteArray tmpdir = detail::cLibraryPath(QDir::tempPath());
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* wb = lxw->workbook_new_opt(temp.nativeName().constData(), &options);
    if (!wb) {
        err = detail::writeFailure(path, QStringLiteral("无法创建文件"));
        return false;
    }
    lxw_worksheet* ws = lxw->workbook_add_worksheet(wb, nullptr);

    lxw_format* text = lxw->workbook_add_format(wb);
    lxw->format_set_num_format_index(text, kTextFormat);
    lxw_format* title = lxw->workbook_add_format(wb);
    lxw->format_set_num_format_index(title, kTextFormat);
    lxw->format_set_bold(title);
    lxw->format_set_font_size(title, 14);
    lxw->format_set_align(title, LXW_ALIGN_CENTER);
    lxw->format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format* header = lxw->workbook_add_format(wb);
    lxw->format_set_num_format_index(header, kTextFormat);
    lxw->format_set_bold(header);
    lxw->format_set_bg_color(header, 0xDDEBF7);
    lxw->format_set_border(header, LXW_BORDER_THIN);

    lxw_error failure = LXW_NO_ERROR;
    QString failedCell;
    auto check = [&](lxw_error e, int row, int column) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) {
            failure = e;
            failedCell = columnName(column + 1) + QString::number(row + 1);
        }
    };

    // Widths from the texts, so the list reads without dragging column borders.
    const bool withRows = !list.rows.isEmpty();
    double pixels = 0;
    for (qsizetype c = 0; c < columns; ++c) {
        double w = withRows ? displayWidth(list.columns.at(c)) : 0;
        for (const QStringList& row : list.rows)
            if (c < row.size()) w = std::max(w, displayWidth(row.at(c)));
        w = std::clamp(w + 2, 8.0, 60.0);
        lxw->worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, text);
        pixels += columnPixels(w);
    }
    setUpPage(*lxw, ws, pixels, withRows);

    lxw->worksheet_set_row(ws, 0, 24, nullptr);
    const QByteArray titleUtf8 = cellBytes(list.title);
    if (columns >= 2) {
        check(lxw->worksheet_merge_range(ws, 0, 0, 0, lxw_col_t(columns - 1), titleUtf8.constData(),
                                         title),
              0, 0);
    } else {
        check(lxw->worksheet_write_string(ws, 0, 0, titleUtf8.constData(), title), 0, 0);
    }

    // The column titles go with the rows: a list without rows gives the title row alone.
    if (withRows) {
        for (qsizetype c = 0; c < columns; ++c) {
            check(lxw->worksheet_write_string(ws, 1, lxw_col_t(c),
                                              cellBytes(list.columns.at(c)).constData(), header),
                  1, int(c));
        }
        lxw_row_t r = 2;
        for (const QStringList& row : list.rows) {
            for (qsizetype c = 0; c < columns; ++c) {
                const QByteArray cell = c < row.size() ? cellBytes(row.at(c)) : QByteArray();
                check(lxw->worksheet_write_string(ws, r, lxw_col_t(c), cell.constData(), text),
                      int(r), int(c));
            }
            ++r;
        }
    }

    errno = 0;
    const lxw_error closed = lxw->workbook_close(wb);
    // The library reports a failed write as a zip error; the system's reason is in errno.
    const int closeErrno = errno;
    if (failure != LXW_NO_ERROR) {
        if (failure == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            err = detail::writeFailure(
                path, QStringLiteral("单元格 %1 的文字超过 32767 个字符").arg(failedCell));
        else
            err = detail::writeFailure(
                path, QStringLiteral("单元格 %1：%2").arg(failedCell, libraryError(*lxw, failure)));
        return false;
    }
    if (closed != LXW_NO_ERROR) {
        err = detail::writeFailure(path, closed == LXW_ERROR_ZIP_FILE_OPERATION && closeErrno != 0
                                             ? systemWriteError(closeErrno)
                                             : libraryError(*lxw, closed));
        return false;
    }
    if (!temp.commitReplacing(&reason)) {
        err = detail::writeFailure(path, reason);
        return false;
    }
    return true;
}

}  // namespace workbook
