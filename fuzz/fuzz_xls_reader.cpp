// Fuzzes the .xls reader. An input that starts like a compound file is read as a whole file; any
// other input is taken as the workbook stream (BIFF records) and put into a well-formed container
// first, so that the fuzzer spends its time on the records instead of rediscovering the container.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ReadPromises.h"
#include "workbook/Workbook.h"

namespace {

void put16(QByteArray& out, qsizetype at, quint16 v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char(v >> 8);
}
void put32(QByteArray& out, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Header, one allocation-table sector (sector 0), one directory sector (sector 1), then the
// stream from sector 2 on. The mini-stream cut-off is 0, so the stream uses regular sectors.
QByteArray containerAround(QByteArray stream) {
    constexpr int kSector = 512;
    const int maxSectors = kSector / 4 - 2;
    stream.truncate(qsizetype(maxSectors) * kSector);
    const int dataSectors = int((stream.size() + kSector - 1) / kSector);
    QByteArray out(kSector * (3 + dataSectors), '\0');
    std::memcpy(out.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(out, 0x18, 0x3E);
    put16(out, 0x1A, 3);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, 9);
    put16(out, 0x20, 6);
    put32(out, 0x2C, 1);           // one allocation-table sector
    put32(out, 0x30, 1);           // directory
    put32(out, 0x38, 0);           // mini-stream cut-off
    put32(out, 0x3C, 0xFFFFFFFE);  // no mini allocation table
    put32(out, 0x44, 0xFFFFFFFE);  // no further allocation-table list
    for (int i = 0; i < 109; ++i) put32(out, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    const qsizetype fat = kSector;
    for (int i = 0; i < kSector / 4; ++i) put32(out, fat + 4 * i, 0xFFFFFFFF);
    put32(out, fat + 0, 0xFFFFFFFD);  // the table's own sector
    put32(out, fat + 4, 0xFFFFFFFE);  // directory
    for (int k = 0; k < dataSectors; ++k)
        put32(out, fat + 4 * (2 + k), k + 1 < dataSectors ? quint32(3 + k) : 0xFFFFFFFE);
    const qsizetype dir = 2 * kSector;
    auto entry = [&](qsizetype at, const char16_t* name, quint8 type, quint32 start, quint32 size) {
        int n = 0;
        for (; name[n]; ++n) put16(out, at + 2 * n, name[n]);
        put16(out, at + 0x40, quint16(2 * (n + 1)));
        out[at + 0x42] = char(type);
        put32(out, at + 0x44, 0xFFFFFFFF);
        put32(out, at + 0x48, 0xFFFFFFFF);
        put32(out, at + 0x4C, type == 5 ? 1 : 0xFFFFFFFF);
        put32(out, at + 0x74, start);
        put32(out, at + 0x78, size);
    };
    entry(dir, u"Root Entry", 5, 0xFFFFFFFE, 0);
    entry(dir + 128, u"Workbook", 2, dataSectors ? 2 : 0xFFFFFFFE, quint32(stream.size()));
    std::memcpy(out.data() + 3 * kSector, stream.constData(), size_t(stream.size()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith("\xD0\xCF\x11\xE0") ? input : containerAround(input);
    const workbook::ReadResult r = workbook::readXlsData(bytes, QStringLiteral("fuzz.xls"));
    checkReadPromises(r);
    return 0;
}
