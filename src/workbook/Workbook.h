#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Workbooks read and written in-process: no spreadsheet application is started or needed.
namespace workbook {

// The first worksheet as cell texts: what a spreadsheet shows for each value.
struct Grid {
    QList<QStringList> rows;  // rows[r][c], 0-based; ragged rows are allowed
    int rowCount = 0;         // last used row (1-based count)
    int columnCount = 0;      // last used column
    // 1-based row and column; outside the used range gives empty text.
    QString cell(int row, int column) const;
    // A1-style address, columns beyond Z as AA, AB, ...; a bad address gives empty text.
    QString cell(const QString& address) const;
    // Whether the cell holds a number with more integer digits than a spreadsheet keeps (16 and
    // up): the file already lost its last digits, and its text shows an exponent (5.10105E+17).
    // An identifier typed as such a number cannot be recovered from the workbook.
    bool isLongNumber(int row, int column) const;
    QSet<qint64> longNumbers;  // row * (kMaxColumns + 1) + column of each such cell
};

struct ReadResult {
    Grid grid;
    QString error;  // empty on success; otherwise says what was wrong and names the file
    bool ok() const { return error.isEmpty(); }
};

// A worksheet's size limits (those of the spreadsheet applications in use).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// How much of a sheet the caller needs. Cells below lastRow or right of lastColumn are skipped
// and cost nothing; the .xlsx reader stops at the first row below lastRow.
struct ReadLimits {
    int lastRow = kMaxRows;
    int lastColumn = kMaxColumns;
    // Whether a merged range gives its value to every cell it covers (within the limits), as a
    // reader of a laid-out sheet sees it; otherwise only its first cell holds the value.
    bool spreadMerged = false;
};

// .xlsx (and .xlsm) through libzip + XML; .xls (BIFF8) through our own record reader. Bounded in
// time and memory. The kind is taken from the file's first bytes, not from its extension.
// A formula cell gives the result the file stores with it; a number in a date or time format gives
// the date text a spreadsheet shows. A cell whose value the file does not hold (a formula saved
// without its result) fails the read with an error naming the file and the cell.
ReadResult readFirstSheet(const QString& path, const ReadLimits& limits = {});
// The worksheets of a workbook in tab order with their names, at most maxSheets of them (chart
// sheets are skipped): for workbooks whose sheets are parts of one thing, the weeks of a
// timetable. An .xls workbook gives its first sheet only, with an empty name.
struct SheetsResult {
    QList<Grid> sheets;
    QStringList names;
    QString error;  // as ReadResult's
    bool ok() const { return error.isEmpty(); }
};
SheetsResult readSheets(const QString& path, const ReadLimits& limits = {}, int maxSheets = 16);
// The same for .xlsx or .xls bytes already in memory; `displayName` names them in the error text.
ReadResult readXlsxData(const QByteArray& bytes, const QString& displayName,
                        const ReadLimits& limits = {});
ReadResult readXlsData(const QByteArray& bytes, const QString& displayName,
                       const ReadLimits& limits = {});

// "Export list to workbook": title merged over row 1 across the columns, column titles in row 2,
// rows from row 3, every cell stored as text ("@"). A list without rows writes row 1 only (the
// column titles go with the rows). Any number of columns up to kMaxColumns (AA, AB, ... after Z).
// Written under a temporary name beside the target and renamed into place (replacing an existing
// file only once the new one is complete); on failure *error says why and names the file.
struct ListExport {
    QString title;
    QStringList columns;
    QList<QStringList> rows;
};
bool exportList(const QString& path, const ListExport& list, QString* error = nullptr);

// Column letters: 1 -> "A", 27 -> "AA". And back (0 when not a column). Both cover 1..kMaxColumns;
// outside it columnName gives empty text.
QString columnName(int column);
int columnNumber(const QString& letters);

// The workbooks the program carries inside itself, made at their first use. Empty when one
// cannot be made (the workbook library missing, say); *error then says why.
enum class Embedded { RosterTemplate, LeaveTemplate, Schedule, DefaultTimetable };
QByteArray embeddedBytes(Embedded which, QString* error = nullptr);
// Writes the template when its .xlsx file is missing (atomically, parent folders made, no stray
// files left). True when the file exists afterwards; otherwise *error says why and names the file,
// and nothing was made, folders included, when the template itself could not be made.
bool writeEmbedded(Embedded which, const QString& xlsxPath, QString* error = nullptr);
// A timetable of rotating weeks: sheets "第1周" to "第<weeks>周" laid out like the default
// timetable, each holding the lessons, notes and after-school columns (B2 to K18) of `lessons`,
// the first sheet of a timetable template. Never replaces a file: false, with *error naming the
// file, when one is there or the workbook cannot be written (nothing is left behind then).
bool writeTimetableWeeks(const QString& path, const Grid& lessons, int weeks,
                         QString* error = nullptr);

}  // namespace workbook
