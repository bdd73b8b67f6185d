// Fuzzes the .xlsx reader. An input that starts like a zip is read as a whole package; any other
// input is taken as worksheet XML (and, after a form feed, shared-strings XML) and packed into a
// well-formed package first, so that the fuzzer spends its time on the XML and cell handling
// instead of rediscovering the zip format.

#include <zlib.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ReadPromises.h"
#include "workbook/Workbook.h"

namespace {

// Appends little-endian values, as the zip headers need.
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A zip with stored (uncompressed) entries.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& entries) {
    // Local headers with their data go to out; the matching central directory records collect in
    // central and are appended after the last entry.
    QByteArray out;
    QByteArray central;
    for (const auto& [name, data] : entries) {
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        // Taken before the local header is written, so the central record can point at it.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);  // UTF-8 names
        put16(out, 0);       // stored
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        // Stored data has equal compressed and uncompressed sizes, both the length of data.
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out.append(name);
        out.append(data);

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(data.size()));
        put32(central, quint32(data.size()));
        put16(central, quint16(name.size()));
        // Extra field and comment lengths, the disk number and both attribute fields are all zero.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    // End record: both disk numbers zero, the entry count twice, then the central directory's size
    // and offset and an empty comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// Splits at the first form feed: <worksheet/>, a form feed, then <sst/> gives a sheet of
// <worksheet/> and shared strings of <sst/>; input with no form feed is all sheet.
QByteArray packageAround(const QByteArray& input) {
    const qsizetype split = input.indexOf('\f');
    const QByteArray sheet = split < 0 ? input : input.left(split);
    const QByteArray strings = split < 0 ? QByteArray() : input.mid(split + 1);
    static const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    static const QByteArray book =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    static const QByteArray bookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" "
        "Target=\"sharedStrings.xml\"/></Relationships>";
    // The root relationship leads to xl/workbook.xml, whose own relationships resolve
    // worksheets/sheet1.xml and sharedStrings.xml relative to xl/.
    QList<QPair<QByteArray, QByteArray>> entries = {
        {"_rels/.rels", rels},
        {"xl/workbook.xml", book},
        {"xl/_rels/workbook.xml.rels", bookRels},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    // The shared-strings part is added only when a form feed was found, even if nothing follows
    // it; the workbook's relationships name it either way.
    if (split >= 0) entries.append({"xl/sharedStrings.xml", strings});
    return storedZip(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Input beginning with PK is read as a whole package, so a zip the fuzzer builds still reaches
    // the reader unchanged.
    const QByteArray bytes = input.startsWith("PK") ? input : packageAround(input);
    const workbook::ReadResult r = workbook::readXlsxData(bytes, QStringLiteral("fuzz.xlsx"));
    // Checked after every read, failed ones included, since a failure must carry a reason.
    checkReadPromises(r);
    return 0;
}
