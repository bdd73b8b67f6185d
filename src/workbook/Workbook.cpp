/*
 * Holds the format-neutral parts of workbook reading. It converts cell addresses and column
 * letters to numbers and back, and writes a double the way a spreadsheet's general format shows
 * it. GridBuilder turns scattered cells into the ragged Grid: readers feed it cells and merged
 * ranges in any order and call build() once at the end. build() lays out the cells first and then
 * copies merged values, because that step reads the cells just placed. readFirstSheet and
 * readSheets choose the .xlsx or .xls reader from the file's first bytes, and every failure comes
 * back as text naming the file.
 */
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "workbook/WorkbookInternal.h"

namespace workbook {

QString Grid::cell(int row, int column) const {
    if (row < 1 || column < 1 || row > rows.size()) return {};
    const QStringList& r = rows.at(row - 1);
    if (column > r.size()) return {};
    return r.at(column - 1);
}

QString Grid::cell(const QString& address) const {
    int row = 0;
    int column = 0;
    if (!detail::parseCellAddress(address, &row, &column)) return {};
    return cell(row, column);
}

// The key packs row and column into one number, using kMaxColumns + 1 as the multiplier so no two
// cells share a key. Row 2, column 3 gives 2 * 16385 + 3 = 32773, the same key that build() and
// spreadMerged() insert.
bool Grid::isLongNumber(int row, int column) const {
    return longNumbers.contains(qint64(row) * (kMaxColumns + 1) + column);
}

// Bijective base 26 has no zero digit, so each step subtracts one before dividing. For 28: 27 % 26
// = 1 gives B, and column becomes 27 / 26 = 1. Then 0 gives A, so the result is AB.
QString columnName(int column) {
    if (column < 1 || column > kMaxColumns) return {};
    QString name;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        name.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

int columnNumber(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z') return 0;
        n = n * 26 + (c - u'A' + 1);
    }
    return n <= kMaxColumns ? n : 0;
}

namespace detail {

// An optional '$' is accepted before the letters and before the digits, so $B$12, B$12 and b12 all
// give row 12, column 2. Surrounding spaces are trimmed, but anything else between or after the
// parts fails.
bool parseCellAddress(QStringView address, int* row, int* column) {
    address = address.trimmed();
    qsizetype i = 0;
    const qsizetype n = address.size();
    if (i < n && address[i] == u'$') ++i;
    int col = 0;
    int letters = 0;
    while (i < n) {
        const char16_t c = address[i].unicode();
        int v = 0;
        if (c >= u'A' && c <= u'Z') {
            v = c - u'A' + 1;
        } else if (c >= u'a' && c <= u'z') {
            v = c - u'a' + 1;
        } else {
            break;
        }
        if (++letters > 3) return false;
        col = col * 26 + v;
        ++i;
    }
    if (letters == 0 || col > kMaxColumns) return false;
    if (i < n && address[i] == u'$') ++i;
    if (i >= n) return false;
    qint64 r = 0;
    int digits = 0;
    while (i < n) {
        const char16_t c = address[i].unicode();
        if (c < u'0' || c > u'9') return false;
        // Seven digits already cover kMaxRows, so an eighth can only be out of range; the cap also
        // keeps r from overflowing on a long run of digits.
        if (++digits > 7) return false;
        r = r * 10 + (c - u'0');
        ++i;
    }
    if (r < 1 || r > kMaxRows) return false;
    *row = int(r);
    *column = col;
    return true;
}

bool isLongNumber(double value) {
    return std::isfinite(value) && std::fabs(value) >= 1e15;
}

QString numberText(double value) {
    if (std::isnan(value)) return QStringLiteral("#NUM!");
    if (std::isinf(value)) return QStringLiteral("#NUM!");
    if (value == 0) return QStringLiteral("0");  // also -0

    // Shortest digits that read back as the same double, and the decimal exponent of the first.
    char buf[64];
    // The shortest scientific form of 1234.5 is the text 1.2345e+03. The digits before 'e' without
    // the point give "12345" and the exponent is 3; the branches below place the decimal point
    // from these.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const char* end = res.ptr;
    const char* e = std::find(static_cast<const char*>(buf), end, 'e');
    std::string digits;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits.push_back(*p);
    // to_chars writes no terminator, so the exponent is parsed within [e + 1, end).
    int exponent = 0;
    if (e < end) {
        const char* x = e + 1;
        if (x < end && *x == '+') ++x;
        std::from_chars(x, end, exponent);
    }
    const int nd = int(digits.size());

    std::string out;
    if (value < 0) out.push_back('-');
    if (exponent >= 15) {
        // Beyond fifteen integer digits a double no longer holds every digit: the general format
        // of a spreadsheet shows six significant digits and the exponent.
        char six[32];
        const auto r6 = std::to_chars(six, six + sizeof six, std::fabs(value),
                                      std::chars_format::scientific, 5);
        const char* e6 =
            std::find(static_cast<const char*>(six), static_cast<const char*>(r6.ptr), 'e');
        std::string mantissa(static_cast<const char*>(six), e6);
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
        // The exponent is read again from the six-digit text because rounding can carry into a new
        // digit: 9.9999996e15 becomes 1.00000e+16, which is written as 1E+16.
        int exp6 = 0;
        if (e6 < r6.ptr) {
            const char* x = e6 + 1;
            if (x < r6.ptr && *x == '+') ++x;
            std::from_chars(x, r6.ptr, exp6);
        }
        out.append(mantissa);
        out.push_back('E');
        out.push_back(exp6 < 0 ? '-' : '+');
        if (std::abs(exp6) < 10) out.push_back('0');
        out.append(std::to_string(std::abs(exp6)));
    } else if (exponent < -9) {
        out.push_back(digits[0]);
        if (nd > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.push_back(exponent < 0 ? '-' : '+');
        const int a = std::abs(exponent);
        if (a < 10) out.push_back('0');
        out.append(std::to_string(a));
    } else if (exponent >= 0) {
        // Whole numbers get padding zeros, never an exponent. 13800138000 has digits 13800138 and
        // exponent 10, so three zeros follow to make eleven integer digits. Otherwise the point
        // goes after exponent + 1 digits: 12345 with exponent 3 gives 1234.5, and 0.00012
        // (exponent -4) takes the last branch as "0." plus three zeros plus 12.
        if (nd <= exponent + 1) {
            out.append(digits);
            out.append(std::size_t(exponent + 1 - nd), '0');
        } else {
            out.append(digits, 0, std::size_t(exponent + 1));
            out.push_back('.');
            out.append(digits, std::size_t(exponent + 1), std::string::npos);
        }
    } else {
        out.append("0.");
        out.append(std::size_t(-exponent - 1), '0');
        out.append(digits);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString numberText(QStringView stored) {
    const QStringView t = stored.trimmed();
    if (t.isEmpty()) return stored.toString();
    // Only plain decimal notation counts: "0x1A", "inf" or "nan" are not numbers of a workbook.
    char buf[128];
    // Text of 128 characters or more is returned as it is; the bound keeps the copy inside buf.
    if (t.size() >= qsizetype(sizeof buf)) return stored.toString();
    qsizetype n = 0;
    for (QChar ch : t) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' ||
                        c == u'e' || c == u'E';
        if (!ok) return stored.toString();
        buf[n++] = char(c);
    }
    const char* first = buf;
    if (*first == '+') ++first;
    double v = 0;
    const auto res = std::from_chars(first, buf + n, v);
    // The whole text must parse: "1e3" becomes 1000, but "12-3" stops early and comes back
    // unchanged. from_chars refuses a leading '+', which is why it was skipped above.
    if (res.ec != std::errc() || res.ptr != buf + n) return stored.toString();
    return numberText(v);
}

QString readFailure(const QString& file, const QString& reason) {
    return QStringLiteral("无法读取工作簿“%1”：%2").arg(QDir::toNativeSeparators(file), reason);
}

QString writeFailure(const QString& file, const QString& reason) {
    return QStringLiteral("无法写入工作簿“%1”：%2").arg(QDir::toNativeSeparators(file), reason);
}

// Ignored cells return true and are not counted, so only stored cells use up kMaxCells. The check
// comes before push_back, so the refused cell is the one that would go past the limit.
bool GridBuilder::add(int row, int column, QString text, bool longNumber) {
    if (text.isEmpty() || row > m_limits.lastRow || column > m_limits.lastColumn) return true;
    if (qint64(m_cells.size()) >= kMaxCells) return false;
    m_cells.push_back(Cell{row, column, std::move(text), longNumber});
    return true;
}

bool GridBuilder::addMerged(int firstRow, int firstColumn, int lastRow, int lastColumn,
                            QString* reason) {
    if (!m_limits.spreadMerged) return true;
    if (qint64(m_merged.size()) >= kMaxMergedRanges) {
        *reason = QStringLiteral("工作表的合并单元格超过 %1 处").arg(kMaxMergedRanges);
        return false;
    }
    if (firstRow > lastRow) std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn) std::swap(firstColumn, lastColumn);
    // Only what the caller reads matters; the first cell decides where the value comes from.
    if (firstRow < 1 || firstColumn < 1 || firstRow > m_limits.lastRow ||
        firstColumn > m_limits.lastColumn)
        return true;
    // A range whose first cell lies inside the limits is kept, but cut at the read limits, so
    // spreading never writes cells the caller asked to skip.
    m_merged.push_back(Range{firstRow, firstColumn, std::min(lastRow, m_limits.lastRow),
                             std::min(lastColumn, m_limits.lastColumn)});
    return true;
}

bool GridBuilder::spreadMerged(Grid* grid, QString* reason) const {
    // Areas are summed before anything is resized, so huge merged ranges fail here instead of
    // allocating. A cell under two overlapping ranges counts twice.
    qint64 covered = 0;
    for (const Range& m : m_merged)
        covered += qint64(m.lastRow - m.firstRow + 1) * (m.lastColumn - m.firstColumn + 1);
    if (covered > kMaxGridSlots) {
        *reason =
            QStringLiteral("工作表的合并单元格覆盖超过 %1 个单元格，无法载入").arg(kMaxGridSlots);
        return false;
    }
    for (const Range& m : m_merged) {
        // The first cell must already be in the grid, which is why build() calls this only after
        // placing the plain cells. A range whose first cell is empty spreads nothing.
        const QString text = grid->cell(m.firstRow, m.firstColumn);
        if (text.isEmpty()) continue;
        const bool longNumber = grid->isLongNumber(m.firstRow, m.firstColumn);
        // Rows and columns grow only as far as the range reaches, keeping the grid ragged;
        // rowCount and columnCount then include the spread cells.
        if (grid->rows.size() < m.lastRow) grid->rows.resize(m.lastRow);
        for (int r = m.firstRow; r <= m.lastRow; ++r) {
            QStringList& row = grid->rows[r - 1];
            if (row.size() < m.lastColumn) row.resize(m.lastColumn);
            for (int c = m.firstColumn; c <= m.lastColumn; ++c) {
                row[c - 1] = text;
                if (longNumber) grid->longNumbers.insert(qint64(r) * (kMaxColumns + 1) + c);
            }
        }
        grid->rowCount = std::max(grid->rowCount, m.lastRow);
        grid->columnCount = std::max(grid->columnCount, m.lastColumn);
    }
    return true;
}

// The grid is reset first, so a failed build leaves it empty. Cells are laid out by row width, not
// as one rectangle: a lone cell at row 3, column 5 makes rows 1 and 2 empty lists and row 3 five
// slots long, five slots in all. That total is what kMaxGridSlots bounds. With no cells the grid
// stays empty.
bool GridBuilder::build(Grid* grid, QString* reason) {
    *grid = Grid{};
    int lastRow = 0;
    int lastColumn = 0;
    for (const Cell& c : m_cells) {
        lastRow = std::max(lastRow, c.row);
        lastColumn = std::max(lastColumn, c.column);
    }
    std::vector<int> widths(std::size_t(lastRow), 0);
    for (const Cell& c : m_cells) widths[c.row - 1] = std::max(widths[c.row - 1], c.column);
    qint64 slotCount = 0;
    for (int w : widths) slotCount += w;
    if (slotCount > kMaxGridSlots) {
        *reason = QStringLiteral("工作表的内容过于分散（超过 %1 个单元格位置），无法载入")
                      .arg(kMaxGridSlots);
        return false;
    }
    grid->rows.resize(lastRow);
    for (int r = 0; r < lastRow; ++r) grid->rows[r].resize(widths[r]);
    for (Cell& c : m_cells) {
        grid->rows[c.row - 1][c.column - 1] = std::move(c.text);
        if (c.longNumber) grid->longNumbers.insert(qint64(c.row) * (kMaxColumns + 1) + c.column);
    }
    grid->rowCount = lastRow;
    grid->columnCount = lastColumn;
    m_cells.clear();
    m_cells.shrink_to_fit();
    return spreadMerged(grid, reason);
}

}  // namespace detail

QString detail::missingValue(const QString& cell) {
    return QStringLiteral(
               "单元格 %1 "
               "是没有保存计算结果的公式，无法得到它的值（请在电子表格程序中打开并保存后再试）")
        .arg(cell);
}

SheetsResult readSheets(const QString& path, const ReadLimits& limits, int maxSheets) {
    QFile file(path);
    // A zip package goes to the multi-sheet .xlsx reader, which is asked for at least one sheet. A
    // file that cannot be opened falls through, and readFirstSheet reports the open error.
    if (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04")) {
        file.close();
        return detail::readXlsxSheets(path, limits, std::max(1, maxSheets));
    }
    file.close();
    // Everything else as the first sheet does it, with its errors.
    ReadResult first = readFirstSheet(path, limits);
    if (!first.ok()) return {{}, {}, first.error};
    return {{std::move(first.grid)}, {QString()}, {}};
}

ReadResult readFirstSheet(const QString& path, const ReadLimits& limits) {
    QFile file(path);
    const QFileInfo info(path);
    // This is checked before opening, so a folder or a missing path gets its own message instead
    // of a generic open error.
    if (!info.isFile()) {
        return {{},
                detail::readFailure(path, info.isDir() ? QStringLiteral("这是一个文件夹")
                                                       : QStringLiteral("文件不存在"))};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {{},
                detail::readFailure(path,
                                    QStringLiteral("文件无法打开（%1）").arg(file.errorString()))};
    }
    const QByteArray head = file.read(8);
    file.close();
    static const char kZip[] = "PK\x03\x04";
    static const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // A zip needs only its four signature bytes to match, while the compound-file signature must
    // match all eight; a shorter file is refused as not a workbook.
    if (head.size() >= 4 && std::memcmp(head.constData(), kZip, 4) == 0) {
        return detail::readXlsxFile(path, limits);
    }
    if (head.size() == 8 && std::memcmp(head.constData(), kOle, 8) == 0) {
        return detail::readXls(path, limits);
    }
    return {{}, detail::readFailure(path, QStringLiteral("这不是 Excel 工作簿（.xlsx 或 .xls）"))};
}

}  // namespace workbook
