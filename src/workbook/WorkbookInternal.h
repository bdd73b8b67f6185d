#pragma once

// Pieces shared by the workbook readers and writers; not for callers outside platform/.

#include <QString>
#include <QStringView>
#include <vector>

#include "workbook/Workbook.h"

namespace workbook::detail {

// Bounds that keep a hostile or broken file from taking the machine: what one part of a package
// may decompress to, how many non-empty cells a sheet may hold, how many cell slots the ragged grid
// may materialise (a single cell far to the right costs one slot per column before it), how many
// shared strings a workbook may declare.
inline constexpr qint64 kMaxPartBytes = 256LL * 1024 * 1024;
// Beyond kMinRatioBytes, a part may inflate to at most kMaxRatio times its compressed size: real
// sheets compress 5 to 30 times, a zip bomb a thousand. Reading time then follows the file's size.
inline constexpr qint64 kMinRatioBytes = 8LL * 1024 * 1024;
inline constexpr qint64 kMaxRatio = 100;
// The longest stretch of a part without a complete XML token (a tag or a text run); a cell holds at
// most 32767 characters.
inline constexpr qint64 kMaxTokenBytes = 4LL * 1024 * 1024;
inline constexpr qint64 kMaxCells = 4'000'000;
inline constexpr qint64 kMaxGridSlots = 8'000'000;
inline constexpr qint64 kMaxSharedStrings = 4'000'000;
inline constexpr qint64 kMaxXlsFileBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxMergedRanges = 100'000;

// The text a spreadsheet shows for a number in its general format: whole numbers without a decimal
// point or exponent (13800138000, never 1.38E+10), others in their shortest exact decimal form.
// A number with more integer digits than a double holds (16 and up) and very small magnitudes get
// an exponent the way spreadsheets write it (5.10105E+17, 1E+21, 1.5E-10): padding zeros would
// invent digits the file never had.
QString numberText(double value);
// The same for a stored number text; text that is not a number comes back unchanged.
QString numberText(QStringView stored);

// Number formats. The format code of a built-in number-format id that shows a date or time (as a
// Chinese spreadsheet shows it, 14 -> "yyyy/m/d"); empty for every other id.
QString builtinDateFormat(int id);
// Whether a format code (first section) shows a date or a time.
bool isDateFormat(QStringView code);
// Whether a number has more integer digits than a double (and a spreadsheet) keeps in full.
bool isLongNumber(double value);
// The text for a number under a format code: dates and times as the code writes them
// (yyyy"年"m"月"d"日" -> 2010年1月1日), anything else as numberText(). date1904: the workbook
// counts days from 1904.
QString formattedNumber(double value, QStringView code, bool date1904);

// "A1" -> row 1, column 1 (both 1-based). False for anything that is not a cell inside the sheet
// limits. '$' markers are accepted; letters in either case.
bool parseCellAddress(QStringView address, int* row, int* column);

// The error text of a failed read or write: what went wrong and which file.
QString readFailure(const QString& file, const QString& reason);
QString writeFailure(const QString& file, const QString& reason);

// Collects non-empty cells in any order, then lays them out as the ragged Grid. Memory follows the
// non-empty cells; trailing empty rows and columns never exist.
class GridBuilder {
public:
    explicit GridBuilder(const ReadLimits& limits = {}) : m_limits(limits) {}
    // Row and column 1-based and within the sheet limits. Empty text and cells outside the read
    // limits are ignored. False when the cell limit is reached. `longNumber`: the cell is a number
    // the file could not hold in full (isLongNumber).
    bool add(int row, int column, QString text, bool longNumber = false);
    // A merged range (1-based, inclusive). Kept only when the limits ask for merged values to be
    // spread; false (and *reason set) when a sheet declares more ranges than any real one has.
    bool addMerged(int firstRow, int firstColumn, int lastRow, int lastColumn, QString* reason);
    const ReadLimits& limits() const { return m_limits; }
    // False (and *reason set) when the layout would need more than kMaxGridSlots slots.
    bool build(Grid* grid, QString* reason);

private:
    struct Cell {
        int row;
        int column;
        QString text;
        bool longNumber;
    };
    struct Range {
        int firstRow, firstColumn, lastRow, lastColumn;
    };
    bool spreadMerged(Grid* grid, QString* reason) const;
    ReadLimits m_limits;
    std::vector<Cell> m_cells;
    std::vector<Range> m_merged;
};

// The failure for a cell whose value the file does not hold.
QString missingValue(const QString& cell);

ReadResult readXls(const QString& path, const ReadLimits& limits);
ReadResult readXlsxFile(const QString& path, const ReadLimits& limits);
SheetsResult readXlsxSheets(const QString& path, const ReadLimits& limits, int maxSheets);

}  // namespace workbook::detail
