// Reads the first worksheet of a legacy (BIFF) .xls workbook through FreeXL.

#include <freexl.h>

#include <QFile>
#include <QFileInfo>

#include "workbook/WorkbookInternal.h"

namespace workbook::detail {
namespace {

QString freexlError(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("文件不存在或无法打开");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("内存不足");
        case FREEXL_UNSUPPORTED_CHARSET:
            return QStringLiteral("工作簿使用了不支持的字符集");
        default:
            return QStringLiteral("文件已损坏或不是 .xls 工作簿（错误 %1）").arg(code);
    }
}

// FreeXL wants its handle closed even after a failed open.
struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

}  // namespace

ReadResult readXls(const QString& path) {
    const qint64 size = QFileInfo(path).size();
    if (size > kMaxXlsFileBytes) {
        return {{},
                readFailure(path, QStringLiteral("文件有 %1 字节，超过 .xls 的读取上限 %2 字节")
                                      .arg(size)
                                      .arg(kMaxXlsFileBytes))};
    }
    const QByteArray native = QFile::encodeName(path);
    Handle xls;
    int rc = freexl_open(native.constData(), &xls.h);
    if (rc != FREEXL_OK) return {{}, readFailure(path, freexlError(rc))};

    unsigned int protection = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
        protection == FREEXL_BIFF_OBFUSCATED) {
        return {{}, readFailure(path, QStringLiteral("工作簿设有密码，无法读取"))};
    }
    unsigned int sheets = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        return {{}, readFailure(path, QStringLiteral("工作簿中没有工作表"))};
    }
    rc = freexl_select_active_worksheet(xls.h, 0);
    if (rc != FREEXL_OK) return {{}, readFailure(path, freexlError(rc))};
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(xls.h, &rows, &columns);
    if (rc != FREEXL_OK) return {{}, readFailure(path, freexlError(rc))};
    if (rows > unsigned(kMaxRows) || columns > kMaxColumns) {
        return {{}, readFailure(path, QStringLiteral("工作表尺寸无效"))};
    }

    GridBuilder builder;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK) continue;
            QString text;
            switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = numberText(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value) text = QString::fromUtf8(v.value.text_value);
                    break;
                default:
                    break;
            }
            if (!builder.add(int(r) + 1, int(c) + 1, std::move(text))) {
                return {{},
                        readFailure(path,
                                    QStringLiteral("工作表的非空单元格超过 %1 个").arg(kMaxCells))};
            }
        }
    }
    ReadResult result;
    QString reason;
    if (!builder.build(&result.grid, &reason)) result.error = readFailure(path, reason);
    return result;
}

}  // namespace workbook::detail
