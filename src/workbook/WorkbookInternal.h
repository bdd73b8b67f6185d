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

// The text a spreadsheet shows for a number: whole numbers without a decimal point or exponent
// (13800138000, never 1.38E+10), others in their shortest exact decimal form, very large or very
// small magnitudes with an exponent the way spreadsheets write it (1E+21, 1.5E-10).
QString numberText(double value);
// The same for a stored number text; text that is not a number comes back unchanged.
QString numberText(QStringView stored);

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
    // Row and column 1-based and within the sheet limits. Empty text is ignored. False when the
    // cell limit is reached.
    bool add(int row, int column, QString text);
    // False (and *reason set) when the layout would need more than kMaxGridSlots slots.
    bool build(Grid* grid, QString* reason);

private:
    struct Cell {
        int row;
        int column;
        QString text;
    };
    std::vector<Cell> m_cells;
};

ReadResult readXls(const QString& path);
ReadResult readXlsxFile(const QString& path);

}  // namespace workbook::detail
