/*
 * Tests the workbook library: reading .xlsx and .xls files into a Grid of cell texts, exporting
 * lists to .xlsx, and writing the embedded templates. Most read tests build packages in memory
 * with the kit helpers, edit the worksheet entry by its index in the entry list, and pass the
 * bytes to readXlsxData. Fixture tests read files under kDataDir through readFirstSheet. Failure
 * tests check that the error contains a reason fragment, usually the user-facing Chinese text, and
 * often the native path as well. Export tests write into a QTemporaryDir and list it afterwards to
 * prove that no other file was left there.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "PackageKit.h"
#include "support/SmallDisk.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookInternal.h"

using namespace workbook;

namespace {

// WORKBOOK_DATA_DIR has to expand to a string literal when this file is compiled; every fixture
// path is built from it.
const QString kDataDir = QStringLiteral(WORKBOOK_DATA_DIR);

// Gives an empty array on any open failure, so a missing fixture shows up as empty bytes and not
// as an error.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file and folder in `dir`, hidden ones included.
QStringList entries(const QString& dir) {
    // Sorted by name, so callers can compare the result with a literal list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The number-format id of every cell of the first sheet, through the styles' cellXfs.
QMap<QString, int> cellNumberFormats(const QByteArray& xlsx) {
    // Pass one collects the numFmtId of each xf inside cellXfs in document order, so index i is
    // the style that a cell's s="i" points at. The inCellXfs flag keeps xf elements from
    // cellStyleXfs out of the list.
    QList<int> xfFormats;
    QXmlStreamReader styles(kit::part(xlsx, QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement() && styles.name() == QLatin1String("cellXfs")) inCellXfs = true;
        if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs")) inCellXfs = false;
        if (inCellXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
            xfFormats.append(styles.attributes().value(QLatin1String("numFmtId")).toInt());
    }
    QMap<QString, int> formats;
    QXmlStreamReader sheet(kit::part(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == QLatin1String("c")) {
            // A cell without s reads as 0, toInt's value on failure, which is the first cellXfs
            // entry. An index past the list maps to -1, so a dangling style fails the caller's
            // check instead of reading out of bounds.
            const int s = sheet.attributes().value(QLatin1String("s")).toInt();
            formats.insert(sheet.attributes().value(QLatin1String("r")).toString(),
                           s < xfFormats.size() ? xfFormats.at(s) : -1);
        }
    }
    return formats;
}

// Every mergeCell ref of the first worksheet, in file order. Callers compare the whole list, so
// any extra merge fails them.
QStringList mergedRanges(const QByteArray& xlsx) {
    QStringList ranges;
    QXmlStreamReader sheet(kit::part(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == QLatin1String("mergeCell"))
            ranges.append(sheet.attributes().value(QLatin1String("ref")).toString());
    }
    return ranges;
}

// Takes the name of the first sheet element in workbook.xml, which is the tab the user sees first.
QString firstSheetName(const QByteArray& xlsx) {
    QXmlStreamReader wb(kit::part(xlsx, QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == QLatin1String("sheet"))
            return wb.attributes().value(QLatin1String("name")).toString();
    }
    return {};
}

QString repeated(const QString& pattern, int times) {
    QString s;
    // Reserving up front keeps the large fillers, up to 1.2 million copies in the zip-bomb test,
    // from reallocating as they grow.
    s.reserve(pattern.size() * times);
    for (int i = 0; i < times; ++i) s += pattern;
    return s;
}

}  // namespace

// Each private slot is one test. A slot with a matching _data slot runs once for each newRow, and
// QFETCH reads the columns declared there.
class WorkbookTest : public QObject {
    Q_OBJECT

private slots:
    void columnNames_data();
    void columnNames();
    void gridAddressing();

    void cellTexts_data();
    void cellTexts();
    void usedSizeIgnoresEmptyCellsAndDimension();
    void positionalCellsAndRows();
    void firstSheetFollowsWorkbookOrder();

    void openpyxlWorkbook();
    void xlwtWorkbook();
    void otherProgramFormats_data();
    void otherProgramFormats();
    void xlsAndXlsxAgree_data();
    void xlsAndXlsxAgree();
    void formulaResults_data();
    void formulaResults();
    void formulaWithoutResultIsRefused();
    void dateTexts_data();
    void dateTexts();
    void readLimitsSkipFarCells();
    void changedByteInAUsedPartIsFound_data();
    void changedByteInAUsedPartIsFound();
    void mergedCellsSpreadWhenAsked_data();
    void mergedCellsSpreadWhenAsked();
    void hostileMergedRanges_data();
    void hostileMergedRanges();

    void badInput_data();
    void badInput();
    void unreadablePaths();
    void millionEmptyRowsStaySmall();
    void zipBombStopsAtTheLimit();

    void exportLayout();
    void exportEmptyList();
    void exportWideList();
    void roundTrip();
    void failedExportKeepsExistingFile();
    void exportReplacesExistingFile();

    void templateCells_data();
    void templateCells();
    void writeEmbeddedOnlyWhenMissing();
    void writeEmbeddedLeavesNothingBehindOnFailure();
};

// Letters count in bijective base 26. For example 27 = 1*26 + 1 gives AA, 702 = 26*26 + 26 gives
// ZZ, one more rolls over to AAA, and 16384 = 24*676 + 6*26 + 4 gives XFD, the last column.
void WorkbookTest::columnNames_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("letters");
    QTest::newRow("A") << 1 << "A";
    QTest::newRow("Z") << 26 << "Z";
    QTest::newRow("AA") << 27 << "AA";
    QTest::newRow("AZ") << 52 << "AZ";
    QTest::newRow("BA") << 53 << "BA";
    QTest::newRow("ZZ") << 702 << "ZZ";
    QTest::newRow("AAA") << 703 << "AAA";
    QTest::newRow("XFD") << 16384 << "XFD";
}

// Checks both directions, and that columnNumber also accepts lower-case letters.
void WorkbookTest::columnNames() {
    QFETCH(int, number);
    QFETCH(QString, letters);
    QCOMPARE(columnName(number), letters);
    QCOMPARE(columnNumber(letters), number);
    QCOMPARE(columnNumber(letters.toLower()), number);
}

// Out-of-range numbers give an empty name, and letters that are invalid or past XFD give 0, so 0
// serves as the no-column value.
void WorkbookTest::gridAddressing() {
    QCOMPARE(columnName(0), QString());
    QCOMPARE(columnName(16385), QString());
    QCOMPARE(columnNumber(QStringLiteral("XFE")), 0);
    QCOMPARE(columnNumber(QStringLiteral("A1")), 0);
    QCOMPARE(columnNumber(QString()), 0);

    // The rows are ragged on purpose: the second is empty and the first stops at B. Each lookup
    // has to check the length of its own row, not only rowCount and columnCount.
    Grid g;
    g.rows = {{QStringLiteral("a"), QStringLiteral("b")},
              {},
              {QString(), QString(), QStringLiteral("c")}};
    g.rowCount = 3;
    g.columnCount = 3;
    // cell(row, column) counts from 1, so (1, 2) is B1.
    QCOMPARE(g.cell(1, 2), QStringLiteral("b"));
    QCOMPARE(g.cell(QStringLiteral("C3")), QStringLiteral("c"));
    // Dollar signs and lower-case letters in an address are accepted.
    QCOMPARE(g.cell(QStringLiteral("$c$3")), QStringLiteral("c"));
    QCOMPARE(g.cell(QStringLiteral("B2")), QString());  // empty row
    QCOMPARE(g.cell(QStringLiteral("C1")), QString());  // ragged row
    QCOMPARE(g.cell(QStringLiteral("A4")), QString());  // below
    QCOMPARE(g.cell(QStringLiteral("A0")), QString());
    QCOMPARE(g.cell(QStringLiteral("1A")), QString());
    // Addressing starts at 1, so row 0 reads as empty and not as the first row.
    QCOMPARE(g.cell(0, 1), QString());
}

// Each row is one cell fragment that is placed in row 1 of a generated package, plus an optional
// shared-string table. The expected text is what Grid::cell returns for the address.
void WorkbookTest::cellTexts_data() {
    QTest::addColumn<QString>("cell");  // the <c> element(s) inside row 1
    QTest::addColumn<QString>("shared");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");

    // Three shared items: index 0 is plain, index 1 keeps its spaces through xml:space, and index
    // 2 is rich text in two runs plus a phonetic rPh run that must not be appended.
    const QString si = QStringLiteral(
        "<si><t>零</t></si><si><t xml:space=\"preserve\"> 张  三 </t></si>"
        "<si><r><t>富</t></r><r><rPr><b/></rPr><t>文本</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>フ</t></rPh></si>");
    QTest::newRow("shared") << "<c r=\"A1\" t=\"s\"><v>1</v></c>" << si << "A1"
                            << " 张  三 ";
    QTest::newRow("shared rich, phonetic not shown")
        << "<c r=\"B1\" t=\"s\"><v>2</v></c>" << si << "B1"
        << "富文本";
    QTest::newRow("inline") << "<c r=\"C1\" t=\"inlineStr\"><is><t>行内</t></is></c>"
                            << ""
                            << "C1"
                            << "行内";
    QTest::newRow("inline runs")
        << "<c r=\"C1\" t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c>"
        << ""
        << "C1"
        << "ab";
    // The formula is ignored and the cached <v> is taken. &amp; is the XML escape of the formula's
    // & operator.
    QTest::newRow("formula string") << "<c r=\"D1\" t=\"str\"><f>A1&amp;\"x\"</f><v>零x</v></c>"
                                    << ""
                                    << "D1"
                                    << "零x";
    QTest::newRow("formula with stored result") << "<c r=\"D1\"><f>ROW()-1</f><v>0</v></c>"
                                                << ""
                                                << "D1"
                                                << "0";
    // An empty cached string is a real result. Only t="str" separates this cell from the refused
    // number formula with an empty <v> in badInput.
    QTest::newRow("formula with empty text result")
        << "<c r=\"D1\" t=\"str\"><f>\"\"</f><v></v></c>"
        << ""
        << "D1"
        << "";
    QTest::newRow("true") << "<c r=\"A1\" t=\"b\"><v>1</v></c>"
                          << ""
                          << "A1"
                          << "TRUE";
    QTest::newRow("false") << "<c r=\"A1\" t=\"b\"><v>0</v></c>"
                           << ""
                           << "A1"
                           << "FALSE";
    QTest::newRow("error") << "<c r=\"A1\" t=\"e\"><v>#N/A</v></c>"
                           << ""
                           << "A1"
                           << "#N/A";
    QTest::newRow("phone number") << "<c r=\"A1\"><v>13800138000</v></c>"
                                  << ""
                                  << "A1"
                                  << "13800138000";
    // 1.3800138E10 equals 13800138000, so exponent notation in the file is expanded back to the
    // whole number.
    QTest::newRow("phone number, exponent") << "<c r=\"A1\" t=\"n\"><v>1.3800138E10</v></c>"
                                            << ""
                                            << "A1"
                                            << "13800138000";
    // More digits than a double holds: never padded with invented zeros.
    QTest::newRow("id-card sized") << "<c r=\"A1\"><v>110101199003070000</v></c>"
                                   << ""
                                   << "A1"
                                   << "1.10101E+17";
    // Sixteen digits are more than a double keeps exactly, so the text falls back to six
    // significant digits with an exponent, like the 18-digit row. Fifteen digits, in the next row,
    // still print whole.
    QTest::newRow("sixteen digits") << "<c r=\"A1\"><v>1234567890123456</v></c>"
                                    << ""
                                    << "A1"
                                    << "1.23457E+15";
    QTest::newRow("fifteen digits") << "<c r=\"A1\"><v>123456789012345</v></c>"
                                    << ""
                                    << "A1"
                                    << "123456789012345";
    QTest::newRow("whole with point") << "<c r=\"A1\"><v>42.0</v></c>"
                                      << ""
                                      << "A1"
                                      << "42";
    QTest::newRow("negative") << "<c r=\"A1\"><v>-7</v></c>"
                              << ""
                              << "A1"
                              << "-7";
    // The sign is dropped from zero.
    QTest::newRow("negative zero") << "<c r=\"A1\"><v>-0</v></c>"
                                   << ""
                                   << "A1"
                                   << "0";
    QTest::newRow("fraction") << "<c r=\"A1\"><v>2.50</v></c>"
                              << ""
                              << "A1"
                              << "2.5";
    // 0.30000000000000004 is a different double from 0.3, so the shortest text that reads back to
    // the same double keeps every digit.
    QTest::newRow("shortest") << "<c r=\"A1\"><v>0.30000000000000004</v></c>"
                              << ""
                              << "A1"
                              << "0.30000000000000004";
    // 1.1000000000000001 parses to the same double as 1.1, so the shorter text is the one shown.
    QTest::newRow("binary noise") << "<c r=\"A1\"><v>1.1000000000000001</v></c>"
                                  << ""
                                  << "A1"
                                  << "1.1";
    // 0.001 is written out in full, while 1.5E-10 and 1E+21 in the next rows keep their exponent
    // form.
    QTest::newRow("small") << "<c r=\"A1\"><v>1E-3</v></c>"
                           << ""
                           << "A1"
                           << "0.001";
    QTest::newRow("tiny") << "<c r=\"A1\"><v>1.5E-10</v></c>"
                          << ""
                          << "A1"
                          << "1.5E-10";
    QTest::newRow("huge") << "<c r=\"A1\"><v>1E+21</v></c>"
                          << ""
                          << "A1"
                          << "1E+21";
    // workbookEntries writes no styles part, so style 1 has no date format to apply and the serial
    // is shown as a plain number.
    QTest::newRow("date serial stays a number") << "<c r=\"A1\" s=\"1\"><v>45536</v></c>"
                                                << ""
                                                << "A1"
                                                << "45536";
    // A t="d" cell holds an ISO date text, which is printed as year/month/day without zero
    // padding.
    QTest::newRow("ISO date cell") << "<c r=\"A1\" t=\"d\"><v>2010-01-01T00:00:00</v></c>"
                                   << ""
                                   << "A1"
                                   << "2010/1/1";
    // A <v> that does not parse as a number is passed on unchanged, not refused.
    QTest::newRow("not a number kept") << "<c r=\"A1\"><v>abc</v></c>"
                                       << ""
                                       << "A1"
                                       << "abc";
    // _x000D_ decodes to a carriage return. _x005F_ decodes to an underscore that starts no
    // further escape, so the x after it stays plain text.
    QTest::newRow("escaped control character")
        << "<c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x005F_x</t></is></c>"
        << ""
        << "A1"
        << "a\rb_x";
    QTest::newRow("column beyond Z") << "<c r=\"AB1\" t=\"inlineStr\"><is><t>远</t></is></c>"
                                     << ""
                                     << "AB1"
                                     << "远";
    // XFD is the last valid column, so a value there is accepted; XFE1 in badInput is not.
    QTest::newRow("last column") << "<c r=\"XFD1\"><v>1</v></c>"
                                 << ""
                                 << "XFD1"
                                 << "1";
    // The x: prefix is bound to the SpreadsheetML namespace, so elements must be matched by
    // namespace and local name, not by the literal tag text.
    QTest::newRow("prefixed elements")
        << "<x:c xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"A1\" "
           "t=\"inlineStr\"><x:is><x:t>前缀</x:t></x:is></x:c>"
        << ""
        << "A1"
        << "前缀";
}

// Row 1 wraps the fragment. An empty shared string means workbookEntries adds neither a
// sharedStrings part nor its relationship.
void WorkbookTest::cellTexts() {
    QFETCH(QString, cell);
    QFETCH(QString, shared);
    QFETCH(QString, address);
    QFETCH(QString, text);
    const ReadResult r =
        readXlsxData(kit::workbook(QStringLiteral("<row r=\"1\">%1</row>").arg(cell), shared),
                     QStringLiteral("t.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.cell(address), text);
}

void WorkbookTest::usedSizeIgnoresEmptyCellsAndDimension() {
    // The dimension claims the whole sheet; styled empty cells and an empty string sit past the
    // last value. None of them may count or be allocated.
    QList<QPair<QString, QByteArray>> e = kit::workbookEntries(
        QStringLiteral(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"3\"/></row>"
            "<row r=\"2\"><c r=\"C2\"><v>5</v></c><c r=\"H2\" t=\"s\"><v>1</v></c></row>"
            "<row r=\"90\" s=\"2\" customFormat=\"1\"/>"
            "<row r=\"1000000\"><c r=\"Z1000000\" t=\"inlineStr\"><is><t></t></is></c></row>"),
        QStringLiteral("<si><t>x</t></si><si><t></t></si>"));
    // Index 3 is xl/worksheets/sheet1.xml in workbookEntries' order. The dimension goes in front
    // of sheetData, where a worksheet puts it.
    QByteArray& sheet = e[3].second;
    sheet.replace("<sheetData>", "<dimension ref=\"A1:XFD1048576\"/><sheetData>");
    const ReadResult r = readXlsxData(kit::zip(e), QStringLiteral("t.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Row 2 and column C hold the last real values: H2's shared string 1 is empty, B1 and row 90
    // carry only styles, and Z1000000 is an empty inline string.
    QCOMPARE(r.grid.rowCount, 2);
    QCOMPARE(r.grid.columnCount, 3);
    QCOMPARE(r.grid.rows.size(), 2);
    // Row 1 stores only A1. Rows are kept as far as their own last value and are not padded to
    // columnCount.
    QCOMPARE(r.grid.rows.at(0).size(), 1);
    QCOMPARE(r.grid.cell(QStringLiteral("C2")), QStringLiteral("5"));
}

void WorkbookTest::positionalCellsAndRows() {
    // Some writers leave out the r attributes: cells then follow one another, rows too.
    const ReadResult r = readXlsxData(
        kit::workbook(QStringLiteral("<row><c><v>1</v></c><c><v>2</v></c></row>"
                                     "<row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>"
                                     "<row r=\"5\"><c><v>5</v></c></row>"
                                     "<row><c t=\"inlineStr\"><is><t>6</t></is></c></row>")),
        QStringLiteral("t.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.cell(QStringLiteral("A1")), QStringLiteral("1"));
    QCOMPARE(r.grid.cell(QStringLiteral("B1")), QStringLiteral("2"));
    QCOMPARE(r.grid.cell(QStringLiteral("C2")), QStringLiteral("3"));
    QCOMPARE(r.grid.cell(QStringLiteral("D2")), QStringLiteral("4"));
    QCOMPARE(r.grid.cell(QStringLiteral("A5")), QStringLiteral("5"));
    QCOMPARE(r.grid.cell(QStringLiteral("A6")), QStringLiteral("6"));
    // Trace: row 1 gets A1 and B1 by position. Row 2 starts at the explicit C2, and the next
    // unaddressed cell follows as D2. Row 5 is explicit, and the unnumbered row after it becomes
    // 6. That gives 6 rows and 4 columns.
    QCOMPARE(r.grid.rowCount, 6);
    QCOMPARE(r.grid.columnCount, 4);
}

void WorkbookTest::firstSheetFollowsWorkbookOrder() {
    // The first tab is a chart sheet, the first worksheet is stored as "data.xml" under an absolute
    // target, and sheet1.xml belongs to the second worksheet.
    const QString main =
        QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString rel =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    // A one-cell worksheet whose A1 names the relationship that led to it.
    auto sheet = [&](const QString& text) {
        return QStringLiteral(
                   "<worksheet xmlns=\"%1\"><sheetData><row r=\"1\"><c r=\"A1\" "
                   "t=\"inlineStr\"><is><t>%2</t></is></c></row></sheetData></worksheet>")
            .arg(main, text)
            .toUtf8();
    };
    kit::Entries e;
    e.append(
        {QStringLiteral("_rels/.rels"),
         QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                        "relationships\"><Relationship Id=\"a\" Type=\"%1/officeDocument\" "
                        "Target=\"/book/main.xml\"/></Relationships>")
             .arg(rel)
             .toUtf8()});
    // The tab order is 图, 甲, 乙. The sheetId values run 9, 3, 1 and must not decide which sheet
    // comes first.
    e.append({QStringLiteral("book/main.xml"),
              QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>"
                             "<sheet name=\"图\" sheetId=\"9\" r:id=\"rId9\"/>"
                             "<sheet name=\"甲\" sheetId=\"3\" r:id=\"rId3\"/>"
                             "<sheet name=\"乙\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                  .arg(main, rel)
                  .toUtf8()});
    // rId3's target is absolute and contains a .. segment, so /book/worksheets/../data.xml must
    // normalise to book/data.xml.
    e.append(
        {QStringLiteral("book/_rels/main.xml.rels"),
         QStringLiteral(
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\">"
             "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId9\" Type=\"%1/chartsheet\" Target=\"charts/c.xml\"/>"
             "<Relationship Id=\"rId3\" Type=\"%1/worksheet\" "
             "Target=\"/book/worksheets/../data.xml\"/>"
             "</Relationships>")
             .arg(rel)
             .toUtf8()});
    e.append({QStringLiteral("book/worksheets/sheet1.xml"), sheet(QStringLiteral("第二个"))});
    e.append({QStringLiteral("book/data.xml"), sheet(QStringLiteral("第一个"))});
    // The chart sheet has a real part, so the first tab has to be skipped by its relationship type
    // and not because its part is absent.
    e.append({QStringLiteral("book/charts/c.xml"), QByteArray("<chartsheet/>")});
    const ReadResult r = readXlsxData(kit::zip(e), QStringLiteral("t.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    // 第一个 proves that 甲 was reached through rId3, and that neither sheet1.xml nor the chart was
    // taken.
    QCOMPARE(r.grid.cell(QStringLiteral("A1")), QStringLiteral("第一个"));
}

void WorkbookTest::openpyxlWorkbook() {
    // Written by openpyxl 3.0.9 (tests/workbook/data/make-fixtures.sh): inline strings, absolute
    // relationship targets, a boolean, a date, a formula without a cached value, a second sheet.
    const ReadResult r = readFirstSheet(kDataDir + QStringLiteral("/openpyxl-basic.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.rowCount, 7);
    // 28 columns because the value in AB6 is in column 28.
    QCOMPARE(r.grid.columnCount, 28);
    const QStringList row1 = {QStringLiteral("序号"),      QStringLiteral("姓名"),
                              QStringLiteral("联系电话1"), QStringLiteral("身高"),
                              QStringLiteral("住校"),      QStringLiteral("入学")};
    QCOMPARE(r.grid.rows.at(0), row1);
    QCOMPARE(r.grid.cell(QStringLiteral("A2")), QStringLiteral("1"));
    QCOMPARE(r.grid.cell(QStringLiteral("C2")), QStringLiteral("13800138000"));
    QCOMPARE(r.grid.cell(QStringLiteral("D2")), QStringLiteral("1.75"));
    QCOMPARE(r.grid.cell(QStringLiteral("E2")), QStringLiteral("TRUE"));
    QCOMPARE(r.grid.cell(QStringLiteral("F2")), QStringLiteral("2024-09-01"));  // yyyy-mm-dd
    QCOMPARE(r.grid.cell(QStringLiteral("B3")), QStringLiteral("李 四"));
    // The leading zero survives, so this cell was not read as a number.
    QCOMPARE(r.grid.cell(QStringLiteral("C3")), QStringLiteral("013800138000"));
    QCOMPARE(r.grid.cell(QStringLiteral("D3")), QStringLiteral("-0.5"));
    QCOMPARE(r.grid.cell(QStringLiteral("E3")), QStringLiteral("FALSE"));
    QCOMPARE(r.grid.cell(QStringLiteral("A5")), QString());
    QCOMPARE(r.grid.cell(QStringLiteral("AB6")), QStringLiteral("远端"));
    QCOMPARE(r.grid.cell(QStringLiteral("C7")), QStringLiteral("1E+21"));
    QCOMPARE(r.grid.cell(QStringLiteral("D7")), QStringLiteral("0.3"));
}

void WorkbookTest::xlwtWorkbook() {
    // A BIFF8 .xls written by xlwt 1.3.0 (tests/workbook/data/make-fixtures.sh).
    const ReadResult r = readFirstSheet(kDataDir + QStringLiteral("/xlwt-basic.xls"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.rowCount, 4);
    QCOMPARE(r.grid.columnCount, 28);
    QCOMPARE(r.grid.cell(QStringLiteral("A1")), QStringLiteral("序号"));
    QCOMPARE(r.grid.cell(QStringLiteral("D1")), QStringLiteral("身高"));
    QCOMPARE(r.grid.cell(QStringLiteral("A2")), QStringLiteral("1"));
    QCOMPARE(r.grid.cell(QStringLiteral("B2")), QStringLiteral("王五"));
    QCOMPARE(r.grid.cell(QStringLiteral("C2")), QStringLiteral("13800138000"));
    QCOMPARE(r.grid.cell(QStringLiteral("D2")), QStringLiteral("1.75"));
    // This fixture's AB4 holds its own address, which checks column decoding in .xls and accounts
    // for columnCount 28.
    QCOMPARE(r.grid.cell(QStringLiteral("AB4")), QStringLiteral("AB4"));

    // The kind is told by the content: the same bytes under an .xlsx name read the same.
    QTemporaryDir dir;
    const QString renamed = dir.filePath(QStringLiteral("misnamed.xlsx"));
    QVERIFY(QFile::copy(kDataDir + QStringLiteral("/xlwt-basic.xls"), renamed));
    // ok() is not checked here; a failed read would give an empty cell and fail the comparison
    // anyway.
    QCOMPARE(readFirstSheet(renamed).grid.cell(QStringLiteral("B2")), QStringLiteral("王五"));
}

void WorkbookTest::otherProgramFormats_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("Calc .xlsx") << "lo-formats.xlsx";
    QTest::newRow("Calc .xls") << "lo-formats.xls";
    // The same package streamed: sizes after each entry's data, zip64 local headers.
    QTest::newRow("streamed .xlsx") << "python-streamed-formats.xlsx";
}

void WorkbookTest::otherProgramFormats() {
    // Saved by LibreOffice Calc (data/make-other-program-fixtures.sh): column A holds dates and
    // times in built-in and Chinese custom formats, long numbers and formulas; column B the text
    // a spreadsheet shows for each. Both formats must give the same texts.
    QFETCH(QString, file);
    const ReadResult r = readFirstSheet(kDataDir + u'/' + file);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The loop covers every row from 2 up, so a fixture that grows is checked whole without
    // editing the test.
    QVERIFY(r.grid.rowCount >= 17);
    // Row 1 holds headings. From row 2 on, column A's formatted text must equal the text stored in
    // column B.
    for (int row = 2; row <= r.grid.rowCount; ++row)
        QCOMPARE(r.grid.cell(row, 1), r.grid.cell(row, 2));
}

void WorkbookTest::xlsAndXlsxAgree_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("formats") << "lo-formats";
    QTest::newRow("roster with formulas") << "lo-roster-formulas";
    // A string table over several records, strings broken across them.
    QTest::newRow("long texts") << "lo-long-texts";
}

void WorkbookTest::xlsAndXlsxAgree() {
    // The same workbook saved by Calc in both formats reads as the same grid.
    QFETCH(QString, name);
    const ReadResult xls = readFirstSheet(kDataDir + u'/' + name + QStringLiteral(".xls"));
    const ReadResult xlsx = readFirstSheet(kDataDir + u'/' + name + QStringLiteral(".xlsx"));
    QVERIFY2(xls.ok(), qPrintable(xls.error));
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.error));
    QCOMPARE(xls.grid.rowCount, xlsx.grid.rowCount);
    // Comparing the rows as lists also compares each row's stored length, not only what cell()
    // shows.
    QCOMPARE(xls.grid.rows, xlsx.grid.rows);
}

void WorkbookTest::formulaResults_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("Calc .xlsx") << "lo-roster-formulas.xlsx";
    QTest::newRow("Calc .xls") << "lo-roster-formulas.xls";
}

void WorkbookTest::formulaResults() {
    // A roster whose 序号 is =ROW()-1 and whose 身份证号 was typed as a number.
    QFETCH(QString, file);
    const ReadResult r = readFirstSheet(kDataDir + u'/' + file);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.rowCount, 4);
    // =ROW()-1 in rows 2 to 4 has the cached results 1 to 3.
    for (int row = 2; row <= 4; ++row) QCOMPARE(r.grid.cell(row, 1), QString::number(row - 1));
    QCOMPARE(r.grid.cell(QStringLiteral("B3")), QStringLiteral("李小红"));
    // The identity number stored as a number prints with six significant digits and an exponent,
    // as in cellTexts.
    QCOMPARE(r.grid.cell(QStringLiteral("G2")), QStringLiteral("5.10105E+17"));
    // The number lost its last digits in the file; the phone number typed as text did not, and
    // neither did the small numbers of column A.
    for (int row = 2; row <= 4; ++row) {
        // By column number: 7 is G, 5 is E, 1 is A.
        QVERIFY(r.grid.isLongNumber(row, 7));
        QVERIFY(!r.grid.isLongNumber(row, 5));
        QVERIFY(!r.grid.isLongNumber(row, 1));
    }
}

void WorkbookTest::formulaWithoutResultIsRefused() {
    // openpyxl saves formulas without their results: the reader cannot know 序号 and says where.
    const QString path = kDataDir + QStringLiteral("/openpyxl-roster-formulas.xlsx");
    const ReadResult r = readFirstSheet(path);
    QVERIFY(!r.ok());
    // The error names the cell holding the first formula without a result (A2) and the path in
    // native separators.
    QVERIFY2(r.error.contains(QStringLiteral("A2")), qPrintable(r.error));
    QVERIFY2(r.error.contains(QDir::toNativeSeparators(path)), qPrintable(r.error));
}

void WorkbookTest::dateTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");
    const double day = 40179;                                       // 2010-01-01, a Friday
    const double afternoon = day + (15 * 3600 + 5 * 60) / 86400.0;  // 15:05
    // builtinDateFormat gives the code for a built-in format id, and each row states the text that
    // code yields.
    QTest::newRow("built-in 14") << day << detail::builtinDateFormat(14) << false << "2010/1/1";
    QTest::newRow("built-in 22") << afternoon << detail::builtinDateFormat(22) << false
                                 << "2010/1/1 15:05";
    QTest::newRow("built-in 31") << day << detail::builtinDateFormat(31) << false << "2010年1月1日";
    // 下午 marks the afternoon half, so 15:05 becomes 3时05分 on a 12-hour clock.
    QTest::newRow("built-in 34, 上午/下午")
        << afternoon << detail::builtinDateFormat(34) << false << "下午3时05分";
    // Backslash-escaped literals here, and quoted literals after a [$-804] prefix in the next row,
    // are copied into the text.
    QTest::newRow("escaped Chinese") << day << "yyyy\\年m\\月d\\日" << false << "2010年1月1日";
    QTest::newRow("locale prefix")
        << day << "[$-804]yyyy\"年\"m\"月\"d\"日\";@" << false << "2010年1月1日";
    // aaaa gives the full Chinese weekday name, and 2010-01-01 is a Friday, 星期五.
    QTest::newRow("weekday") << day << "aaaa" << false << "星期五";
    // mm right after h means minutes, not months.
    QTest::newRow("months in minutes' place") << afternoon << "h:mm" << false << "15:05";
    // 1.5 days under [h] counts 36 elapsed hours instead of wrapping to a time of day.
    QTest::newRow("elapsed hours") << 1.5 << "[h]:mm:ss" << false << "36:00:00";
    // In the 1904 system serial 0 is 1904-01-01.
    QTest::newRow("1904 system") << 0.0 << "yyyy-mm-dd" << true << "1904-01-01";
    // Serial 60 in the 1900 system is 29 February 1900, and it must print as that date.
    QTest::newRow("29 Feb 1900") << 60.0 << "yyyy/m/d" << false << "1900/2/29";
    // 0.99999999 of a day is 86399.999 seconds, which rounds up to the next midnight, so the date
    // moves to 2010/1/2 as well.
    QTest::newRow("rounds to the second")
        << day + 0.99999999 << "yyyy/m/d h:mm:ss" << false << "2010/1/2 0:00:00";
    // A code that is not a date leaves the number as its plain text, with no grouping and no
    // forced decimals.
    QTest::newRow("number format") << 1234.5 << "#,##0.00" << false << "1234.5";
    QTest::newRow("general") << 40179.0 << "General" << false << "40179";
    // A negative serial has no date, so it stays a number.
    QTest::newRow("negative date") << -1.0 << "yyyy/m/d" << false << "-1";
}

void WorkbookTest::dateTexts() {
    QFETCH(double, value);
    QFETCH(QString, code);
    QFETCH(bool, date1904);
    QFETCH(QString, text);
    QCOMPARE(detail::formattedNumber(value, code, date1904), text);
}

void WorkbookTest::readLimitsSkipFarCells() {
    // One cell at the last row: a caller that needs a thousand rows gets a one-row grid.
    const QByteArray far = kit::workbook(
        QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"Z1\"><v>2</v></c></row>"
                       "<row r=\"1048576\"><c r=\"A1048576\"><v>9</v></c></row>"));
    // ReadLimits{1002, 16} skips rows past 1002 and columns past 16. Z1 (column 26) and row
    // 1048576 drop out, leaving only A1: one row and one column, with no error.
    const ReadResult r = readXlsxData(far, QStringLiteral("t.xlsx"), ReadLimits{1002, 16});
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.rowCount, 1);
    QCOMPARE(r.grid.columnCount, 1);
}

void WorkbookTest::changedByteInAUsedPartIsFound_data() {
    QTest::addColumn<QByteArray>("good");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<int>("lastRow");

    // Stored, not deflated: a byte of a part is a byte of the file, and the XML stays well formed
    // with another digit in it. Only the part's CRC can tell.
    kit::Entries entries =
        kit::workbookEntries(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                            "<row r=\"3\"><c r=\"A3\"><v>777</v></c></row>"));
    // entries[1] is workbook.xml and entries[3] the worksheet. calcPr and pageMargins give each
    // part bytes after the data that the reader does not need for cells.
    entries[1].second.replace("</sheets>", "</sheets><calcPr calcId=\"191029\"/>");
    entries[3].second.replace("</sheetData>",
                              "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                              "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>");
    const QByteArray good = kit::zip(entries, true);
    // Each change must match exactly once in the whole package and keep its length (0.7 to 0.9,
    // 777 to 778, 191029 to 191028), so offsets and sizes stay valid and only the CRC is wrong.
    auto change = [&good](const char* from, const char* to) {
        QByteArray bytes = good;
        Q_ASSERT(bytes.count(from) == 1);
        return bytes.replace(from, to);
    };
    QTest::newRow("sheet, behind the cells")
        << good << change("left=\"0.7\"", "left=\"0.9\"") << kMaxRows;
    // With lastRow 1, row 3 never reaches the grid, yet its changed digit must still be caught, so
    // the checksum covers bytes past the read limit.
    QTest::newRow("sheet, below the rows read") << good << change("<v>777</v>", "<v>778</v>") << 1;
    QTest::newRow("workbook, behind the sheet list")
        << good << change("calcId=\"191029\"", "calcId=\"191028\"") << kMaxRows;
}

void WorkbookTest::changedByteInAUsedPartIsFound() {
    QFETCH(QByteArray, good);
    QFETCH(QByteArray, changed);
    QFETCH(int, lastRow);
    // kMaxColumns keeps every column; only the row limit differs from row to row.
    const ReadLimits limits{lastRow, kMaxColumns};
    const ReadResult r = readXlsxData(good, QStringLiteral("课表.xlsx"), limits);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.cell(1, 1), QStringLiteral("1"));
    const ReadResult bad = readXlsxData(changed, QStringLiteral("课表.xlsx"), limits);
    QVERIFY(!bad.ok());
    // The error must report a checksum mismatch, 校验和不符.
    QVERIFY2(bad.error.contains(QStringLiteral("校验和不符")), qPrintable(bad.error));
}

void WorkbookTest::mergedCellsSpreadWhenAsked_data() {
    QTest::addColumn<QString>("file");
    // Saved by LibreOffice Calc (data/make-other-program-fixtures.sh): a timetable whose
    // 英语早读 is merged over Monday to Friday (B2:F2), a double 数学 over B3:B4 and the note
    // over A19:K19.
    QTest::newRow("Calc .xlsx") << "lo-timetable-merged.xlsx";
    QTest::newRow("Calc .xls") << "lo-timetable-merged.xls";
}

void WorkbookTest::mergedCellsSpreadWhenAsked() {
    QFETCH(QString, file);
    const QString path = kDataDir + u'/' + file;
    const ReadResult plain = readFirstSheet(path);
    QVERIFY2(plain.ok(), qPrintable(plain.error));
    QCOMPARE(plain.grid.cell(QStringLiteral("B2")), QStringLiteral("英语早读"));
    // Without spreadMerged only the first cell of a merged range holds the text, and the cells it
    // covers read empty.
    QCOMPARE(plain.grid.cell(QStringLiteral("C2")), QString());
    QCOMPARE(plain.grid.cell(QStringLiteral("B4")), QString());

    // 19 rows by 10 columns, while the note's A19:K19 reaches column 11, one past the limit.
    ReadLimits limits{19, 10};
    limits.spreadMerged = true;
    const ReadResult spread = readFirstSheet(path, limits);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    for (const char* cell : {"B2", "C2", "D2", "E2", "F2"})
        QCOMPARE(spread.grid.cell(QString::fromLatin1(cell)), QStringLiteral("英语早读"));
    QCOMPARE(spread.grid.cell(QStringLiteral("G2")), QStringLiteral("六1"));  // Saturday
    QCOMPARE(spread.grid.cell(QStringLiteral("B3")), QStringLiteral("数学"));
    QCOMPARE(spread.grid.cell(QStringLiteral("B4")), QStringLiteral("数学"));
    QCOMPARE(spread.grid.cell(QStringLiteral("C3")), QStringLiteral("语文"));
    // The note's range reaches K19; the grid stops at the limits.
    QCOMPARE(spread.grid.cell(QStringLiteral("J19")), plain.grid.cell(QStringLiteral("A19")));
    // Spreading toward column K does not widen the grid past the limit.
    QCOMPARE(spread.grid.columnCount, 10);
    QCOMPARE(spread.grid.rowCount, 19);
}

void WorkbookTest::hostileMergedRanges_data() {
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QString>("error");  // a piece of the error; empty when the read succeeds
    // A malformed ref is an error that quotes the ref.
    QTest::newRow("not a range") << "<mergeCell ref=\"A1:1B\"/>" << kMaxRows << "A1:1B";
    // With full limits, a merge over the whole sheet is refused as merged cells covering it
    // (合并单元格覆盖). Under the 19 by 10 limit in the next row, the same range is read.
    QTest::newRow("the whole sheet")
        << "<mergeCell ref=\"A1:XFD1048576\"/>" << kMaxRows << "合并单元格覆盖";
    QTest::newRow("the whole sheet, read as a timetable")
        << "<mergeCell ref=\"A1:XFD1048576\"/>" << 19 << "";
    // Reversed corners are read as the range A1:C2, so A1's value spreads to B2.
    QTest::newRow("reversed corners") << "<mergeCell ref=\"C2:A1\"/>" << 19 << "";
}

void WorkbookTest::hostileMergedRanges() {
    QFETCH(QString, ranges);
    QFETCH(int, lastRow);
    QFETCH(QString, error);
    kit::Entries entries =
        kit::workbookEntries(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    entries[3].second.replace("</sheetData>",
                              "</sheetData><mergeCells>" + ranges.toUtf8() + "</mergeCells>");
    // Rows with full limits use every column; the small-limit rows use 10 columns, as a timetable
    // read does.
    ReadLimits limits{lastRow, lastRow == kMaxRows ? kMaxColumns : 10};
    limits.spreadMerged = true;
    const ReadResult r = readXlsxData(kit::zip(entries), QStringLiteral("t.xlsx"), limits);
    if (!error.isEmpty()) {
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    // B2 lies inside both A1:XFD1048576 and C2:A1, so it holds A1's value only if the range was
    // spread.
    QCOMPARE(r.grid.cell(2, 2), QStringLiteral("1"));
}

void WorkbookTest::badInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");  // a piece of the error text

    // The 200 inline-string rows give the package enough size for the truncated and byte-flipped
    // rows below to land inside entry data.
    const QByteArray good = kit::workbook(
        QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>") +
            repeated(QStringLiteral("<row><c t=\"inlineStr\"><is><t>填充内容</t></is></c></row>"),
                     200),
        QStringLiteral("<si><t>x</t></si>"));

    // 不是 Excel 工作簿 says the bytes are not an Excel workbook; an empty file and a text file both
    // get it.
    QTest::newRow("empty file") << QByteArray() << "不是 Excel 工作簿";
    const QByteArray xls = readAll(kDataDir + QStringLiteral("/xlwt-basic.xls"));
    // Half of a real .xls is still recognised as .xls, so the error names that format.
    QTest::newRow("truncated xls") << xls.left(xls.size() / 2) << ".xls";
    // The first eight bytes are the header named in the row; the rest is filler.
    QTest::newRow("xls header, then garbage")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").append(QByteArray(1000, '\x7f'))
        << ".xls";
    QTest::newRow("text file") << QByteArray("序号,姓名\n1,张三\n") << "不是 Excel 工作簿";
    // A zip with no workbook part fails with an error that names workbook.xml.
    QTest::newRow("zip without workbook")
        << kit::zip({{QStringLiteral("readme.txt"), QByteArray("hi")}}) << "workbook.xml";
    // Cutting the zip in half loses the central directory at its end, so the package is reported
    // as damaged (损坏).
    QTest::newRow("truncated zip") << good.left(good.size() / 2) << "损坏";
    QByteArray flipped = good;
    // XOR with 0x5A at every seventh byte from offset 200 to the middle damages the compressed
    // data while the central directory at the end stays intact, so the failure comes from
    // inflating.
    for (qsizetype i = 200; i < flipped.size() / 2; i += 7) flipped[i] = char(flipped[i] ^ 0x5A);
    QTest::newRow("damaged deflate data") << flipped << "无法读取工作簿";
    // <v>1</c> closes the wrong element.
    QTest::newRow("malformed xml")
        << kit::workbook(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</c></row>")) << "XML";
    kit::Entries cut =
        kit::workbookEntries(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    // chop(40) removes "</worksheet>", "</sheetData>", "</row>", "</c>", "</v>", the 1 and the >
    // of <v>, 12+12+6+4+4+1+1 bytes. The XML is well formed so far but ends early (不完整).
    cut[3].second.chop(40);
    QTest::newRow("truncated xml") << kit::zip(cut) << "不完整";
    kit::Entries laughs = kit::workbookEntries(QStringLiteral(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>"));
    // A DOCTYPE declaring internal entities; the reader must refuse the document type (文档类型)
    // instead of expanding &lol9;.
    laughs[3].second.replace("<worksheet",
                             "<!DOCTYPE worksheet [<!ENTITY lol \"lol\"><!ENTITY lol9 "
                             "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><worksheet");
    QTest::newRow("entity expansion") << kit::zip(laughs) << "文档类型";
    // Empty sheetData. Removing index 3 drops the worksheet part while the relationship to it
    // stays.
    kit::Entries noSheet = kit::workbookEntries(QString());
    noSheet.removeAt(3);
    QTest::newRow("missing sheet part") << kit::zip(noSheet) << "sheet1.xml";
    // 1048577 is one row past the last, and XFE1 is one column past XFD. Both are errors that
    // quote the value, not cells that get skipped.
    QTest::newRow("row beyond the sheet")
        << kit::workbook(QStringLiteral("<row r=\"1048577\"><c><v>1</v></c></row>")) << "1048577";
    QTest::newRow("column beyond the sheet")
        << kit::workbook(QStringLiteral("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")) << "XFE1";
    // 1A puts digits before letters.
    QTest::newRow("bad cell address")
        << kit::workbook(QStringLiteral("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")) << "1A";
    // Index 7 into a table of one item.
    QTest::newRow("shared string out of range")
        << kit::workbook(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"),
                         QStringLiteral("<si><t>x</t></si>"))
        << "共享字符串";
    // One value at the last column on each of 1000 rows: tiny file, 16 million grid slots.
    QString scattered;
    for (int i = 1; i <= 1000; ++i)
        scattered += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(i);
    // Refused as too scattered (过于分散).
    QTest::newRow("scattered far right") << kit::workbook(scattered) << "过于分散";

    // No t attribute, so an empty <v> is a missing numeric result, and the error points at 单元格 D1.
    QTest::newRow("formula without stored result")
        << kit::workbook(QStringLiteral("<row r=\"1\"><c r=\"D1\"><f>1+1</f><v></v></c></row>"))
        << "单元格 D1";
    // 100000 unclosed <x> elements inside sheetData must be refused with a nesting error (嵌套).
    QTest::newRow("nested tags") << kit::workbook(QStringLiteral("<x>").repeated(100000)) << "嵌套";
    // The UTF-16 name Workbook is overwritten in place by Book padded with zero bytes to the same
    // 16 bytes, so the file reads as an older .xls and the error names Excel 95.
    QTest::newRow("xls, Excel 95 and older")
        << readAll(kDataDir + QStringLiteral("/xlwt-basic.xls"))
               .replace(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16),
                        QByteArray("B\0o\0o\0k\0\0\0\0\0\0\0\0\0", 16))
        << "Excel 95";
}

void WorkbookTest::badInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏的.xlsx"));
    // Each case is written under an .xlsx name, so it goes through readFirstSheet's content check
    // and path handling.
    QVERIFY(writeAll(path, bytes));
    const ReadResult r = readFirstSheet(path);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QVERIFY2(r.error.contains(QDir::toNativeSeparators(path)), qPrintable(r.error));
    // A failed read leaves no partial grid.
    QCOMPARE(r.grid.rowCount, 0);
}

void WorkbookTest::unreadablePaths() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("没有.xlsx"));
    ReadResult r = readFirstSheet(missing);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QDir::toNativeSeparators(missing)), qPrintable(r.error));
    // A folder path is refused with an error that calls it a folder (文件夹).
    r = readFirstSheet(dir.path());
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QStringLiteral("文件夹")), qPrintable(r.error));
}

void WorkbookTest::millionEmptyRowsStaySmall() {
    QString rows = QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // Each empty row tag is at most 18 characters, so one reserve of 40 million covers them all.
    rows.reserve(40 * 1000000);
    for (int i = 2; i <= 1000000; ++i) rows += QStringLiteral("<row r=\"%1\"/>").arg(i);
    const ReadResult r = readXlsxData(kit::workbook(rows), QStringLiteral("t.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Empty row elements do not count, so a million of them still give one row and one stored row.
    QCOMPARE(r.grid.rowCount, 1);
    QCOMPARE(r.grid.rows.size(), 1);

    // And the far corner alone: the grid grows to it, nothing past it.
    const ReadResult corner = readXlsxData(
        kit::workbook(QStringLiteral("<row r=\"1048576\"><c r=\"XFD1048576\"><v>9</v></c></row>")),
        QStringLiteral("t.xlsx"));
    QVERIFY2(corner.ok(), qPrintable(corner.error));
    // One value in the last cell makes the grid span kMaxRows by kMaxColumns, so those limits
    // match the sheet's last row and column, 1048576 and XFD.
    QCOMPARE(corner.grid.rowCount, kMaxRows);
    QCOMPARE(corner.grid.columnCount, kMaxColumns);
    QCOMPARE(corner.grid.cell(QStringLiteral("XFD1048576")), QStringLiteral("9"));
}

// Rewrites the uncompressed size of one zip entry in its local header and the central directory.
static void patchSize(QByteArray* zip, const QByteArray& name, quint32 size) {
    // The offsets come from the zip format: the uncompressed-size field sits 22 bytes into a local
    // header and 24 into a central directory record, and the name starts at 30 and at 46.
    for (const auto& [signature, sizeOffset, nameOffset] :
         {std::tuple{QByteArray("PK\x03\x04"), 22, 30},
          std::tuple{QByteArray("PK\x01\x02"), 24, 46}}) {
        // Every occurrence of the signature is tried, including chance matches inside compressed
        // data; the name comparison at the expected offset filters them.
        for (qsizetype at = 0; (at = zip->indexOf(signature, at)) >= 0; at += 4) {
            // Only the size is rewritten. The CRC and the compressed size stay as they were, so
            // the entry's data is unchanged.
            if (zip->mid(at + nameOffset, name.size()) == name)
                memcpy(zip->data() + at + sizeOffset, &size, 4);
        }
    }
}

void WorkbookTest::zipBombStopsAtTheLimit() {
    const QByteArray sheetName = "xl/worksheets/sheet1.xml";
    // The timer only reports how long the three refusals took; nothing asserts on it.
    QElapsedTimer timer;
    timer.start();

    // A declared size past the part limit is refused before anything is inflated.
    QByteArray declared =
        kit::workbook(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    // 0xF0000000 bytes, 3.75 GiB, is over the part limit, so the read stops at the declared size
    // with 超过上限, exceeds the limit.
    patchSize(&declared, sheetName, 0xF0000000u);
    ReadResult r = readXlsxData(declared, QStringLiteral("bomb.xlsx"));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QStringLiteral("超过上限")), qPrintable(r.error));

    // A directory that lies about the size: the read itself stops once the part has inflated far
    // beyond what its compressed bytes can honestly hold.
    kit::Entries cells =
        kit::workbookEntries(QStringLiteral("<row r=\"1\">%1</row>")
                                 .arg(repeated(QStringLiteral("<c r=\"A1\"/>"), 1200000)));
    // Each <c r="A1"/> is 11 characters, so 1.2 million of them make about 13 MB of XML that
    // deflates to very little.
    QByteArray lying = kit::zip(cells);
    // Frees the 13 MB of entry text before the reads.
    cells.clear();
    // 200 MiB must be under the declared-size limit, since the expected error is the
    // compression-ratio one (压缩比) and not 超过上限.
    patchSize(&lying, sheetName, 200u * 1024 * 1024);
    r = readXlsxData(lying, QStringLiteral("bomb.xlsx"));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QStringLiteral("压缩比")), qPrintable(r.error));
    // A size below the truth: nothing past the recorded length is handed on.
    patchSize(&lying, sheetName, 1000);
    r = readXlsxData(lying, QStringLiteral("bomb.xlsx"));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QStringLiteral("目录记载的 1000 字节")), qPrintable(r.error));

    // One endless text run would sit whole in the XML reader's memory: stopped early.
    kit::Entries blank = kit::workbookEntries(QString(6 * 1024 * 1024, QChar(u' ')));
    r = readXlsxData(kit::zip(blank), QStringLiteral("bomb.xlsx"));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QStringLiteral("连续内容")), qPrintable(r.error));
    qInfo("three bombs refused in %lld ms", timer.elapsed());
}

void WorkbookTest::exportLayout() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出花名册.xlsx"));
    ListExport list;
    list.title = QStringLiteral("导出花名册");
    list.columns = {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("联系电话1")};
    for (int k = 1; k <= 40; ++k)
        list.rows.append(
            {QString::number(k), QStringLiteral("学生%1").arg(k), QStringLiteral("13800138000")});
    QString error;
    QVERIFY2(exportList(path, list, &error), qPrintable(error));

    const QByteArray bytes = readAll(path);
    // The title row is merged across the three columns.
    QCOMPARE(mergedRanges(bytes), QStringList{QStringLiteral("A1:C1")});
    const ReadResult r = readFirstSheet(path);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // 40 data rows after the title row and the header row.
    QCOMPARE(r.grid.rowCount, 42);
    QCOMPARE(r.grid.columnCount, 3);
    QCOMPARE(r.grid.rows.at(0), QStringList{QStringLiteral("导出花名册")});
    QCOMPARE(r.grid.rows.at(1), list.columns);
    for (int k = 1; k <= 40; ++k) QCOMPARE(r.grid.rows.at(k + 1), list.rows.at(k - 1));

    // Every cell, the merged title's covered cells included, carries the text format "@" (49).
    const QMap<QString, int> formats = cellNumberFormats(bytes);
    // 3 + 3 + 40 * 3: the title row's three cells (A1 and the two the merge covers), the header
    // row and the data rows, each written as its own cell element.
    QCOMPARE(formats.size(), 3 + 3 + 40 * 3);
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        QVERIFY2(it.value() == 49, qPrintable(it.key()));
    // Only the exported file remains, so no temporary file was left beside it.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("导出花名册.xlsx")});
}

void WorkbookTest::exportEmptyList() {
    QTemporaryDir dir;
    ListExport list{
        QStringLiteral("导出请假数据"), {QStringLiteral("序号"), QStringLiteral("姓名")}, {}};
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    QVERIFY(exportList(path, list));
    ReadResult r = readFirstSheet(path);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // With no rows only the title row is readable, so the column titles are not written, yet the
    // merge still spans both columns.
    QCOMPARE(r.grid.rowCount, 1);
    QCOMPARE(r.grid.cell(QStringLiteral("A1")), QStringLiteral("导出请假数据"));
    QCOMPARE(mergedRanges(readAll(path)), QStringList{QStringLiteral("A1:B1")});

    // Without columns there is nothing to merge: the title alone.
    list.columns.clear();
    // Exporting to the same path again replaces the earlier file.
    QVERIFY(exportList(path, list));
    r = readFirstSheet(path);
    QCOMPARE(r.grid.rowCount, 1);
    // With no columns the title still sits in A1, which gives one column.
    QCOMPARE(r.grid.columnCount, 1);
    QCOMPARE(r.grid.cell(QStringLiteral("A1")), QStringLiteral("导出请假数据"));
}

void WorkbookTest::exportWideList() {
    QTemporaryDir dir;
    ListExport list;
    list.title = QStringLiteral("宽表");
    QStringList row;
    for (int c = 1; c <= 30; ++c) {
        list.columns.append(QStringLiteral("列%1").arg(c));
        // Each data cell holds its own column letters, so AD3 reading AD checks the thirtieth
        // column.
        row.append(columnName(c));
    }
    // The second data row has a single value, so export must handle rows shorter than the header.
    list.rows = {row, {QStringLiteral("短行")}};
    const QString path = dir.filePath(QStringLiteral("w.xlsx"));
    QVERIFY(exportList(path, list));
    // 30 = 26 + 4, so the title merges to AD1.
    QCOMPARE(mergedRanges(readAll(path)), QStringList{QStringLiteral("A1:AD1")});
    const ReadResult r = readFirstSheet(path);
    QCOMPARE(r.grid.columnCount, 30);
    QCOMPARE(r.grid.cell(QStringLiteral("AA2")), QStringLiteral("列27"));
    QCOMPARE(r.grid.cell(QStringLiteral("AD3")), QStringLiteral("AD"));
    // Row 2 holds the headers, row 3 the letters, and row 4 the short row, whose B4 stays empty.
    QCOMPARE(r.grid.cell(QStringLiteral("A4")), QStringLiteral("短行"));
    QCOMPARE(r.grid.cell(QStringLiteral("B4")), QString());
}

void WorkbookTest::roundTrip() {
    // Texts that a spreadsheet would love to reinterpret must come back exactly as written.
    const QStringList texts = {
        QStringLiteral("张  三"),
        QStringLiteral(" 前后空格 "),
        QStringLiteral("13800138000"),
        QStringLiteral("00123"),
        QStringLiteral("=1+1"),
        QStringLiteral("TRUE"),
        QStringLiteral("1E5"),
        QStringLiteral("2024-03-05"),
        QStringLiteral("多\n行"),
        QStringLiteral("<&>\"'"),
        QStringLiteral("_x0041_"),
        QStringLiteral("控制\x01字符"),
        QStringLiteral("😀 表情"),
        QString(),
        QStringLiteral("110101199003070000"),
        QString(32767, QChar(u'长')),
    };
    ListExport list;
    list.title = QStringLiteral("帐号密码");
    for (int c = 0; c < texts.size(); ++c) list.columns.append(QStringLiteral("t%1").arg(c));
    // Two identical rows, read back at rows 3 and 4 after the title and header rows.
    list.rows = {texts, texts};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.xlsx"));
    QString error;
    QVERIFY2(exportList(path, list, &error), qPrintable(error));
    const ReadResult r = readFirstSheet(path);
    QVERIFY2(r.ok(), qPrintable(r.error));
    for (int c = 0; c < texts.size(); ++c) {
        QCOMPARE(r.grid.cell(3, c + 1), texts.at(c));
        QCOMPARE(r.grid.cell(4, c + 1), texts.at(c));
    }
}

void WorkbookTest::failedExportKeepsExistingFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xlsx"));
    QVERIFY(writeAll(path, "previous export"));
    // A 40000-character cell. The 32767-character text in roundTrip exports, this one does not,
    // and the error names its cell, A3.
    ListExport list{QStringLiteral("t"), {QStringLiteral("a")}, {{QString(40000, QChar(u'x'))}}};
    QString error;
    QVERIFY(!exportList(path, list, &error));
    QVERIFY2(error.contains(QStringLiteral("A3")), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("previous export"));
    // Only old.xlsx is left, with its old content and no temporary file beside it.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("old.xlsx")});

    // A folder that does not exist: an error, nothing created.
    const QString nowhere = dir.filePath(QStringLiteral("missing/x.xlsx"));
    QVERIFY(!exportList(nowhere, list, &error));
    QVERIFY(!error.isEmpty());
    // The missing folder is not created either.
    QVERIFY(!QFile::exists(nowhere));

    // A full disk: the export that fits nowhere fails by name and the earlier one stays whole.
    SmallDisk disk(dir.filePath(QStringLiteral("small")));
    // SmallDisk may not be available; the test then skips with its reason.
    if (!disk.mounted()) QSKIP(disk.why());
    const QString onDisk = dir.filePath(QStringLiteral("small/old.xlsx"));
    QVERIFY(writeAll(onDisk, "previous export"));
    // The listing at the end expects the .filler entry that fill() leaves on the small disk.
    disk.fill();
    ListExport many{QStringLiteral("t"), {QStringLiteral("a")}, {}};
    // 2000 rows make the write need more room than the filled disk has.
    for (int i = 0; i < 2000; ++i) many.rows << QStringList{QStringLiteral("第%1行").arg(i)};
    QVERIFY(!exportList(onDisk, many, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(onDisk)), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
    QCOMPARE(readAll(onDisk), QByteArray("previous export"));
    // Only the filler and the earlier file: the failed export leaves no partial output.
    QCOMPARE(entries(dir.filePath(QStringLiteral("small"))),
             (QStringList{QStringLiteral(".filler"), QStringLiteral("old.xlsx")}));
}

void WorkbookTest::exportReplacesExistingFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xlsx"));
    QVERIFY(writeAll(path, "previous export"));
    QVERIFY(
        exportList(path, {QStringLiteral("新"), {QStringLiteral("a")}, {{QStringLiteral("1")}}}));
    // A3 holds the single data row's value, after the title and header rows.
    QCOMPARE(readFirstSheet(path).grid.cell(QStringLiteral("A3")), QStringLiteral("1"));
    // The replacement takes the old name, and nothing else is left in the folder.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("old.xlsx")});
}

void WorkbookTest::templateCells_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("cells");  // "A1=text"; "A1=" for a cell that must be empty
    QTest::addColumn<QString>("merged");

    const QStringList periods = {"早读",   "第一节", "第二节", "第三节", "第四节", "午休",
                                 "午读课", "第五节", "第六节", "第七节", "第八节", "休息",
                                 "小题",   "晚一",   "晚二",   "晚三",   "晚四"};
    // Builds consecutive cells of one row starting at column first; the char16_t arithmetic only
    // works up to column Z, which these rows stay within.
    auto row = [](int r, char16_t first, const QStringList& texts) {
        QStringList cells;
        for (int i = 0; i < texts.size(); ++i)
            cells.append(
                QStringLiteral("%1%2=%3").arg(QChar(char16_t(first + i))).arg(r).arg(texts.at(i)));
        return cells;
    };
    QStringList roster =
        row(1, u'A',
            {"序号", "姓名", "性别", "家庭住址", "联系电话1", "联系电话2", "身份证号", "学籍号",
             "父亲", "母亲", "语种", "特长", "职务", "是否住校", "备注"});
    // P1 and A2 must be empty: the header stops at O, and the template has no data row.
    roster << "P1="
           << "A2=";
    QTest::newRow("roster") << int(Embedded::RosterTemplate) << roster << QString();
    QStringList leave = row(
        1, u'A',
        {"序号", "请假学生", "请假事由", "联系家长", "请假时间", "结束时间", "销假时间", "备注"});
    leave << "I1=";
    QTest::newRow("leave") << int(Embedded::LeaveTemplate) << leave << QString();
    // F2 is empty between the summer block B to E and the winter block G to J. B3, J19 and A20
    // must be empty.
    QStringList schedule = {"B1=夏季", "G1=冬季", "A2=节次", "F2=", "B3=", "J19=", "A20="};
    schedule += row(2, u'B', {"上课小时", "上课分钟", "下课小时", "下课分钟"});
    schedule += row(2, u'G', {"上课小时", "上课分钟", "下课小时", "下课分钟"});
    // Seventeen periods fill A3 to A19 of the schedule, so A20 is the first empty row.
    for (int k = 0; k < 17; ++k)
        schedule.append(QStringLiteral("A%1=%2").arg(k + 3).arg(periods.at(k)));
    QTest::newRow("schedule") << int(Embedded::Schedule) << schedule << QString();
    QStringList timetable = row(1, u'A',
                                {"节次", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六",
                                 "星期日", "课后表一", "课后表二", "课后表三"});
    // In the timetable the same periods fill A2 to A18, one row higher.
    for (int k = 0; k < 17; ++k)
        timetable.append(QStringLiteral("A%1=%2").arg(k + 2).arg(periods.at(k)));
    // A19 holds the note merged over A19:K19. B2 and H18 are empty lesson cells, and nothing
    // follows the note.
    timetable << "A19=请勿修改本表格的结构，如修改会引起课表加载出错！！！"
              << "B2="
              << "H18="
              << "A20=";
    QTest::newRow("timetable") << int(Embedded::DefaultTimetable) << timetable << "A19:K19";
}

void WorkbookTest::templateCells() {
    QFETCH(int, which);
    QFETCH(QStringList, cells);
    QFETCH(QString, merged);
    const QByteArray bytes = embeddedBytes(Embedded(which));
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(embeddedBytes(Embedded(which)), bytes);  // made once, then the same bytes
    const ReadResult r = readXlsxData(bytes, QStringLiteral("template"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    for (const QString& c : cells) {
        // Splits at the first =, so "A1=" expects an empty cell and the expected text may itself
        // contain = signs.
        const qsizetype eq = c.indexOf(u'=');
        QCOMPARE(r.grid.cell(c.left(eq)), c.mid(eq + 1));
    }
    // contains, not equality, so a template may have other merges besides this one.
    if (!merged.isEmpty()) QVERIFY(mergedRanges(bytes).contains(merged));
    if (Embedded(which) == Embedded::RosterTemplate)
        QCOMPARE(firstSheetName(bytes), QStringLiteral("学生花名册"));
}

void WorkbookTest::writeEmbeddedOnlyWhenMissing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("class/花名册模板.xlsx"));
    QVERIFY(writeEmbedded(Embedded::RosterTemplate, path));  // parent folder made
    QCOMPARE(readAll(path), embeddedBytes(Embedded::RosterTemplate));
    QCOMPARE(entries(dir.filePath(QStringLiteral("class"))),
             QStringList{QStringLiteral("花名册模板.xlsx")});

    // A file the user filled in is never touched.
    QVERIFY(writeAll(path, "filled in by the teacher"));
    // When the file already exists writeEmbedded still returns true and leaves the file as it is.
    QVERIFY(writeEmbedded(Embedded::RosterTemplate, path));
    QCOMPARE(readAll(path), QByteArray("filled in by the teacher"));
    QCOMPARE(entries(dir.filePath(QStringLiteral("class"))),
             QStringList{QStringLiteral("花名册模板.xlsx")});

    // Deleting it brings it back.
    QVERIFY(QFile::remove(path));
    QVERIFY(writeEmbedded(Embedded::RosterTemplate, path));
    QVERIFY(readFirstSheet(path).ok());

    // A folder in the way: no file, and nothing else written.
    const QString folder = dir.filePath(QStringLiteral("作息时间.xlsx"));
    QVERIFY(QDir().mkpath(folder));
    // A folder at the target path makes it fail, and nothing is created beside it.
    QVERIFY(!writeEmbedded(Embedded::Schedule, folder));
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("class"), QStringLiteral("作息时间.xlsx")}));
}

void WorkbookTest::writeEmbeddedLeavesNothingBehindOnFailure() {
    QTemporaryDir dir;
    // A file where the folder should be.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("class")), "not a folder"));
    // The parent path is a file, so the folder cannot be made, and no file appears.
    QVERIFY(!writeEmbedded(Embedded::LeaveTemplate,
                           dir.filePath(QStringLiteral("class/请假管理.xlsx"))));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("class")});

    // A folder that cannot be written to.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    // The owner may read and enter the folder but not write to it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(locked + QStringLiteral("/probe"));
    // If the probe opens, permissions are not enforced for this user, so the case cannot be
    // tested.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("permissions are not enforced for this user");
    }
    QVERIFY(!writeEmbedded(Embedded::LeaveTemplate, locked + QStringLiteral("/请假管理.xlsx")));
    QVERIFY(entries(locked).isEmpty());
    // Write permission is given back so the temporary folder can remove locked when it is
    // destroyed.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(WorkbookTest)
#include "tst_workbook.moc"
