// The zip layer under the .xlsx reader: archives written by libzip and by hand (zip64, as .NET's
// packaging writes them), and the damage a hostile or broken file brings.
#include <zlib.h>

#include <QBuffer>
#include <QtTest>
#include <functional>

#include "PackageKit.h"
#include "workbook/ZipArchive.h"

using namespace workbook::zip;

namespace {

// What readEntry saw. opened tells whether Archive::open succeeded, so a test can tell failures at
// opening from failures at start or read.
struct Outcome {
    bool opened = false;
    QByteArray content;  // of the entry asked for
    QString error;       // open, start or read
};

// Opens the archive and reads one entry whole, in small reads so that chunk edges are crossed.
Outcome readEntry(const QByteArray& archiveBytes, const QByteArray& name) {
    Outcome out;
    QBuffer buffer;
    buffer.setData(archiveBytes);
    buffer.open(QIODevice::ReadOnly);
    Archive archive;
    // If open fails, opened stays false and the error is the one open gave.
    if (!archive.open(&buffer, &out.error)) return out;
    out.opened = true;
    // A negative index means no entry matches the name, and readEntry reports it with its own
    // error text.
    const int index = archive.locate(name);
    if (index < 0) {
        out.error = QStringLiteral("missing");
        return out;
    }
    EntryReader reader(archive, index);
    if (!reader.start(&out.error)) return out;
    // 777 is an odd size, so the 33010-byte kText takes 43 reads whose edges fall all over the
    // data.
    char chunk[777];
    for (;;) {
        // A negative count is an error, which is left in out.error. Zero is the end of the entry.
        const qint64 got = reader.read(chunk, sizeof chunk, &out.error);
        if (got < 0) return out;
        if (got == 0) break;
        out.content.append(chunk, got);
    }
    // A full read clears the error, so the tests can treat an empty error as success.
    out.error.clear();
    return out;
}

// Zip numbers are little-endian. put16 writes the low byte first, and put32 and put64 build on it,
// so put32 of 0x04034b50 gives the bytes 50 4b 03 04.
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v));
    put16(out, quint16(v >> 16));
}
void put64(QByteArray& out, quint64 v) {
    put32(out, quint32(v));
    put32(out, quint32(v >> 32));
}

// One stored entry in a zip64 archive as streaming writers make it: 32-bit sizes and offset
// saturated, the real ones in the zip64 extra field, and the zip64 end record with its locator.
QByteArray zip64Archive(const QByteArray& name, const QByteArray& data) {
    // The CRC-32 of the data goes into both the local and the central header.
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    // The central directory's zip64 extra: tag 1 and 24 bytes of data, holding the uncompressed
    // size, the compressed size and the local header offset. All three are needed because all
    // three are saturated below.
    QByteArray extra;
    put16(extra, 0x0001);
    put16(extra, 24);
    put64(extra, quint64(data.size()));
    put64(extra, quint64(data.size()));
    put64(extra, 0);  // local header offset

    QByteArray out;
    // Local file header: version 45 for zip64, no flags, stored, zero time and date. Both 32-bit
    // sizes are set to 0xFFFFFFFF, so the reader must take them from the 16-byte zip64 extra after
    // the name.
    put32(out, 0x04034b50);
    put16(out, 45);
    put16(out, 0);
    put16(out, 0);  // stored
    put32(out, 0);  // time, date
    put32(out, crc);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put16(out, quint16(name.size()));
    put16(out, 20);
    out.append(name);
    put16(out, 0x0001);
    put16(out, 16);
    put64(out, quint64(data.size()));
    put64(out, quint64(data.size()));
    out.append(data);

    // The central directory starts right after the data, and its offset and size go into the zip64
    // end record.
    const quint64 dirOffset = quint64(out.size());
    // Central directory header with the same saturated sizes and zero disk and attributes. Its
    // local header offset is 0xFFFFFFFF, and the real value, 0, is the last field of extra.
    put32(out, 0x02014b50);
    put16(out, 45);
    put16(out, 45);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, crc);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put16(out, quint16(name.size()));
    put16(out, quint16(extra.size()));
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);
    put32(out, 0);
    put32(out, 0xFFFFFFFF);
    out.append(name);
    out.append(extra);
    const quint64 dirBytes = quint64(out.size()) - dirOffset;

    // The zip64 end record. 44 is its size after the size field itself; then come the versions,
    // the disk numbers, one entry on this disk and in all, and the directory's size and offset.
    const quint64 zip64End = quint64(out.size());
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, 1);
    put64(out, 1);
    put64(out, dirBytes);
    put64(out, dirOffset);
    // The zip64 locator points at the zip64 end record and gives one disk in all.
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, zip64End);
    put32(out, 1);
    // The classic end record, with no comment. Its entry counts and its directory size and offset
    // are saturated, so only the zip64 records hold the real values.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put16(out, 0);
    return out;
}

// Offset of the first `signature` (4 bytes) in the archive.
qsizetype find(const QByteArray& zip, quint32 signature) {
    // The signature is built with put32 so its bytes are in file order. indexOf gives the first
    // match, or -1 if there is none.
    QByteArray sig;
    put32(sig, signature);
    return zip.indexOf(sig);
}

// Overwrites fields in place, little-endian like put16 and put32. The offset must lie within the
// array.
void poke16(QByteArray* zip, qsizetype at, quint16 v) {
    (*zip)[at] = char(v & 0xFF);
    (*zip)[at + 1] = char(v >> 8);
}
void poke32(QByteArray* zip, qsizetype at, quint32 v) {
    poke16(zip, at, quint16(v));
    poke16(zip, at + 2, quint16(v >> 16));
}

// 11 bytes times 3000 plus a 10-byte UTF-8 line makes 33010 bytes, repetitive enough to deflate
// well and long enough to span many reads.
const QByteArray kText = QByteArray("Zeile eins\n").repeated(3000) + "第二行\n";

}  // namespace

class ZipArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void readsWhatOtherWritersWrote();
    void damageIsNamed_data();
    void damageIsNamed();
};

void ZipArchiveTest::readsWhatOtherWritersWrote() {
    // 4 odd bytes and 70000 repeats make 70004 bytes, a size that does not fit in 16 bits.
    const QByteArray binary = QByteArray::fromHex("00ff10ee") + QByteArray(70000, '\x7f');
    // Each check runs once on deflated entries and once on stored ones, as selected by the last
    // argument to kit::zip.
    for (const bool stored : {false, true}) {
        const QByteArray zip = kit::zip({{QStringLiteral("xl/Text.xml"), kText},
                                         {QStringLiteral("bin"), binary},
                                         {QStringLiteral("empty"), {}}},
                                        stored);
        // Part names are looked up without regard to case.
        const Outcome text = readEntry(zip, "XL/text.XML");
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        QCOMPARE(text.content, kText);
        QCOMPARE(readEntry(zip, "bin").content, binary);
        const Outcome empty = readEntry(zip, "empty");
        QVERIFY2(empty.error.isEmpty(), qPrintable(empty.error));
        QVERIFY(empty.content.isEmpty());
        // A name with no entry leaves opened true and sets readEntry's own error text.
        QCOMPARE(readEntry(zip, "xl/other.xml").error, QStringLiteral("missing"));

        // A comment that holds an end-record signature of its own does not mislead the search.
        QByteArray commented = zip;
        // end is the offset of the end-of-central-directory record. Bytes 20 and 21 of that record
        // hold the comment length.
        const qsizetype end = find(commented, 0x06054b50);
        static const char kComment[] = "PK\x05\x06 not the end record";
        const QByteArray comment(kComment, sizeof kComment - 1);
        // Setting the comment length and appending the comment makes a valid comment whose first
        // four bytes are the end-record signature. A search from the end of the file meets this
        // copy first.
        poke16(&commented, end + 20, quint16(comment.size()));
        commented.append(comment);
        QCOMPARE(readEntry(commented, "bin").content, binary);
    }

    // The hand-built zip64 archive saturates every 32-bit size and offset, so this read succeeds
    // only if the reader follows the zip64 records.
    const Outcome big = readEntry(zip64Archive("xl/sheet.xml", kText), "xl/sheet.xml");
    QVERIFY2(big.error.isEmpty(), qPrintable(big.error));
    QCOMPARE(big.content, kText);
}

void ZipArchiveTest::damageIsNamed_data() {
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("expected");

    // The rows are built from one-entry archives of kText. dir is the central directory header and
    // end is the end record, and each offset poked below is relative to one of them.
    const QByteArray deflated = kit::zip({{QStringLiteral("a.xml"), kText}});
    const QByteArray stored = kit::zip({{QStringLiteral("a.xml"), kText}}, true);
    const qsizetype dir = find(deflated, 0x02014b50);
    const qsizetype end = find(deflated, 0x06054b50);
    // changed takes the archive by value, so each row changes its own copy and deflated and stored
    // stay intact.
    auto changed = [](QByteArray zip, const std::function<void(QByteArray*)>& change) {
        change(&zip);
        return zip;
    };

    // 37 bytes is long enough to hold a 22-byte end record, so this fails in the search rather
    // than on length.
    QTest::newRow("not a zip") << QByteArray("just some text, not an archive at all") << false
                               << QStringLiteral("找不到目录");
    QTest::newRow("empty file") << QByteArray() << false << QStringLiteral("文件太短");
    // Keeps only 10 of the end record's 22 bytes.
    QTest::newRow("cut before its end record")
        << deflated.left(end + 10) << false << QStringLiteral("找不到目录");
    // Bytes 16 to 19 of the end record hold the directory offset, here set to the file's own size.
    QTest::newRow("directory past its end")
        << changed(deflated, [&](QByteArray* z) { poke32(z, end + 16, quint32(z->size())); })
        << false << QStringLiteral("目录位置或大小不符");
    // Bytes 8 and 10 hold the entry counts. 60000 entries of at least 46 bytes each would need
    // 2760000 bytes, far more than the one-entry directory the record describes.
    QTest::newRow("absurd entry count") << changed(deflated, [&](QByteArray* z) {
        poke16(z, end + 8, 60000);
        poke16(z, end + 10, 60000);
    }) << false << QStringLiteral("目录位置或大小不符");
    // Bytes 4 and 5 hold the number of this disk, and 1 makes the file a later part of a split
    // set.
    QTest::newRow("part of a split archive")
        << changed(deflated, [&](QByteArray* z) { poke16(z, end + 4, 1); }) << false
        << QStringLiteral("分卷");
    // Bytes 42 to 45 of the central header hold the local header offset. Pointing it 100 bytes
    // past the end makes open fail.
    QTest::newRow("entry beyond the file")
        << changed(deflated, [&](QByteArray* z) { poke32(z, dir + 42, quint32(z->size() + 100)); })
        << false << QStringLiteral("超出文件末尾");
    // Offset 7 lies inside the file but holds no local header signature, so open succeeds and the
    // failure comes at start.
    QTest::newRow("local header elsewhere")
        << changed(deflated, [&](QByteArray* z) { poke32(z, dir + 42, 7); }) << true
        << QStringLiteral("条目头无效");
    // Bit 0 of the general purpose flags, in bytes 8 and 9, marks the entry encrypted.
    QTest::newRow("encrypted") << changed(deflated, [&](QByteArray* z) {
        poke16(z, dir + 8, 0x0001);
    }) << true << QStringLiteral("条目已加密");
    // Bytes 10 and 11 hold the compression method, and the zip format numbers bzip2 as 12.
    QTest::newRow("bzip2") << changed(deflated, [&](QByteArray* z) { poke16(z, dir + 10, 12); })
                           << true << QStringLiteral("不支持的压缩方式 12");
    // Bytes 20 to 23 hold the compressed size. Recording only 40 bytes cuts the deflate stream
    // long before its end.
    QTest::newRow("packed data cut short")
        << changed(deflated, [&](QByteArray* z) { poke32(z, dir + 20, 40); }) << true
        << QStringLiteral("压缩数据不完整");
    // A 0xFF first byte sets the deflate block type to the reserved value 3, which no inflater
    // accepts.
    QTest::newRow("packed data garbled") << changed(deflated, [&](QByteArray* z) {
        const qsizetype data = 30 + 5;  // first local header, name "a.xml"
        for (int i = 0; i < 16; ++i) (*z)[data + i] = char(0xFF);
    }) << true << QStringLiteral("压缩数据无效");
    // Data byte 100 of kText is an 'e', since 100 mod 11 is 1. Writing 'X' leaves the size right
    // but the CRC-32 wrong.
    QTest::newRow("stored byte changed")
        << changed(stored, [&](QByteArray* z) { (*z)[30 + 5 + 100] = 'X'; }) << true
        << QStringLiteral("校验和不符");
    // Bytes 24 to 27 hold the uncompressed size. Recording 33011, one more than the real 33010,
    // means the data ends before the recorded size is reached.
    QTest::newRow("recorded size too large")
        << changed(deflated, [&](QByteArray* z) { poke32(z, dir + 24, quint32(kText.size() + 1)); })
        << true << QStringLiteral("目录记载");
    // 46 fixed bytes and the five-byte name lead to the zip64 extra, and 2 more bytes lead to its
    // data size. Cutting that size from 24 to 8 leaves only the first of the three values the
    // entry needs.
    QTest::newRow("truncated zip64 extra")
        << changed(zip64Archive("a.xml", kText),
                   [](QByteArray* z) { poke16(z, find(*z, 0x02014b50) + 46 + 5 + 2, 8); })
        << false << QStringLiteral("zip64");
}

// Each row reads a.xml. opened must match the row, and the error must contain the expected
// fragment, whichever step produced it.
void ZipArchiveTest::damageIsNamed() {
    QFETCH(QByteArray, zip);
    QFETCH(bool, opens);
    QFETCH(QString, expected);
    const Outcome out = readEntry(zip, "a.xml");
    QCOMPARE(out.opened, opens);
    QVERIFY2(out.error.contains(expected), qPrintable(out.error));
}

QTEST_GUILESS_MAIN(ZipArchiveTest)
#include "tst_zip_archive.moc"
