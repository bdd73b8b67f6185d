// Reads the first worksheet of a legacy .xls workbook (BIFF8, Excel 97 to 2003, and what other
// spreadsheet programs save as "Excel 97"): the compound-file container, then the records of the
// workbook stream.
//
// Our own reader rather than a library: the one packaged for this (FreeXL) gives nothing for
// formula cells, whose results the file stores beside them, and reports dates in a form of its own.
// Everything here works on the file's bytes in memory (at most kMaxXlsFileBytes) with every offset,
// length and chain checked against them, so a damaged or hostile file can only be refused.

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

#include "workbook/WorkbookInternal.h"

namespace workbook {
namespace {

// These are chain markers in the allocation tables. Any value above kMaxRegularSector is a marker,
// never a sector number, and a chain ends at kEndOfChain.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;

// These are little-endian reads; the caller must already know that the bytes at p lie inside the
// buffer.
quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// The compound file: sectors, the allocation tables and the directory.
class Container {
public:
    // The container keeps a reference, not a copy, so the bytes must outlive it, as they do in
    // readBytes.
    explicit Container(const QByteArray& bytes) : m_bytes(bytes) {}

    bool load(QString* reason) {
        static const char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (m_bytes.size() < 512 || std::memcmp(m_bytes.constData(), kMagic, 8) != 0) {
            *reason = QStringLiteral("文件已损坏或不是 .xls 工作簿（文件头无效）");
            return false;
        }
        const char* h = m_bytes.constData();
        // The sector size is given as a power of two: shift 9 gives 512-byte sectors and 12 gives
        // 4096. The mini sector must be 64 bytes, and any other value in these three header fields
        // refuses the file.
        const int shift = u16(h + 0x1E);
        const int miniShift = u16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6 || u16(h + 0x1C) != 0xFFFE) {
            *reason = QStringLiteral("文件已损坏或不是 .xls 工作簿（容器参数无效）");
            return false;
        }
        // The header fills the first sector-sized slot, so sector n starts at (n + 1) *
        // sectorSize, and a partial last sector still counts. A 2148-byte file with 512-byte
        // sectors leaves 1636 bytes: 3 full sectors and a 100-byte remainder, so 4 sectors.
        m_sectorSize = 1 << shift;
        m_sectorCount = quint32((m_bytes.size() - m_sectorSize) / m_sectorSize +
                                ((m_bytes.size() - m_sectorSize) % m_sectorSize ? 1 : 0));
        if (m_bytes.size() <= m_sectorSize) m_sectorCount = 0;
        m_miniCutoff = u32(h + 0x38);

        // The allocation table's sectors: 109 listed in the header, the rest in a chain.
        std::vector<quint32> fatSectors;
        const quint32 fatCount = u32(h + 0x2C);
        // Every allocation-table sector is one of the file's sectors, so a larger count can only
        // be damage; this check also bounds the vectors built below.
        if (fatCount > m_sectorCount) return corrupt(reason);
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(h + 0x4C + 4 * i));
        // Further table sectors are listed in a chain of extra sectors. Each holds sectorSize / 4
        // - 1 entries (127 for 512-byte sectors) and the next link in its last slot. guard stops a
        // chain that loops back on itself.
        quint32 difat = u32(h + 0x44);
        quint32 guard = 0;
        while (fatSectors.size() < fatCount && difat <= kMaxRegularSector) {
            const char* s = sector(difat);
            if (!s || ++guard > m_sectorCount) return corrupt(reason);
            const int per = m_sectorSize / 4 - 1;
            for (int i = 0; i < per && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(s + 4 * i));
            difat = u32(s + 4 * per);
        }
        if (fatSectors.size() < fatCount) return corrupt(reason);
        // Each table sector adds sectorSize / 4 entries, so entry k gives the sector that follows
        // sector k in its chain.
        m_fat.reserve(fatSectors.size() * std::size_t(m_sectorSize / 4));
        for (quint32 fs : fatSectors) {
            const char* s = sector(fs);
            if (!s) return corrupt(reason);
            for (int i = 0; i < m_sectorSize / 4; ++i) m_fat.push_back(u32(s + 4 * i));
        }

        QByteArray directory;
        // The directory has no stated size and is read to the end of its chain. At least one
        // 128-byte entry, the root, must be there.
        if (!chain(m_fat, u32(h + 0x30), -1, false, &directory)) return corrupt(reason);
        m_directory = directory;
        if (m_directory.size() < 128) return corrupt(reason);
        // The root entry holds the mini stream, which carries the streams below the cut-off.
        m_miniFatStart = u32(h + 0x3C);
        return true;
    }

    // The stream called `name` (any letter case), or false when there is none.
    bool stream(const QString& name, QByteArray* out, bool* found, QString* reason) {
        *found = false;
        // Entries are 128 bytes each. The name is UTF-16, at most 64 bytes with its terminator
        // counted in nameBytes, and only entries whose type byte is 2 are compared.
        const qsizetype entries = m_directory.size() / 128;
        for (qsizetype i = 0; i < entries; ++i) {
            const char* e = m_directory.constData() + i * 128;
            const int nameBytes = u16(e + 0x40);
            if (e[0x42] != 2 || nameBytes < 2 || nameBytes > 64) continue;
            QString entryName;
            for (int k = 0; k + 1 < nameBytes / 2 && u16(e + 2 * k) != 0; ++k)
                entryName.append(QChar(char16_t(u16(e + 2 * k))));
            if (entryName.compare(name, Qt::CaseInsensitive) != 0) continue;
            *found = true;
            const quint32 start = u32(e + 0x74);
            const quint64 size = u32(e + 0x78);  // the high half is not used by version 3 files
            if (size > quint64(m_bytes.size())) return corrupt(reason);
            // Streams smaller than the header's cut-off live in the mini stream and are addressed
            // in 64-byte pieces; larger ones use regular sectors.
            if (size < m_miniCutoff) {
                if (!miniStream(start, qint64(size), out)) return corrupt(reason);
            } else if (!chain(m_fat, start, qint64(size), false, out)) {
                return corrupt(reason);
            }
            return true;
        }
        return true;
    }

private:
    bool corrupt(QString* reason) const {
        *reason = QStringLiteral("文件已损坏或不是 .xls 工作簿（容器结构无效）");
        return false;
    }

    const char* sector(quint32 n) const {
        if (n >= m_sectorCount) return nullptr;
        // A sector that starts inside the file but ends past it is copied and zero-filled instead
        // of refused.
        const qint64 at = qint64(n + 1) * m_sectorSize;
        if (at + m_sectorSize > m_bytes.size()) {
            // The last sector may be short in files that were cut after their last byte of data.
            return at < m_bytes.size() ? padded(at) : nullptr;
        }
        return m_bytes.constData() + at;
    }

    // The padded copy lives in m_tail and is overwritten by the next short sector, so a caller
    // must copy the data before asking again, as chain() does with append.
    const char* padded(qint64 at) const {
        m_tail = m_bytes.mid(at);
        m_tail.resize(m_sectorSize, '\0');
        return m_tail.constData();
    }

    // Follows a chain of the allocation table `fat` from `start`; size < 0 reads to its end.
    // Mini chains address 64-byte pieces of the mini stream instead of sectors.
    bool chain(const std::vector<quint32>& fat, quint32 start, qint64 size, bool mini,
               QByteArray* out) const {
        out->clear();
        const int unit = mini ? 64 : m_sectorSize;
        // Reading to the end is still bounded by the file size. Taking more steps than fat.size()
        // means the chain revisited an entry, so a loop is refused.
        const qint64 limit = size >= 0 ? size : qint64(m_bytes.size());
        quint32 current = start;
        std::size_t steps = 0;
        while (current != kEndOfChain && out->size() < limit) {
            if (current > kMaxRegularSector || current >= fat.size() || ++steps > fat.size())
                return false;
            const char* data = nullptr;
            if (mini) {
                const qint64 at = qint64(current) * 64;
                if (at + 64 > m_miniStream.size()) return false;
                data = m_miniStream.constData() + at;
            } else {
                data = sector(current);
            }
            if (!data) return false;
            // Whole units are appended and the excess is cut afterwards: a 1000-byte stream in
            // 512-byte sectors takes two sectors, 1024 bytes, truncated to 1000. A chain that ends
            // before size bytes is refused.
            out->append(data, unit);
            current = fat[current];
        }
        if (size >= 0) {
            if (out->size() < size) return false;
            out->truncate(size);
        }
        return true;
    }

    bool miniStream(quint32 start, qint64 size, QByteArray* out) {
        if (!m_miniLoaded) {
            // The flag is set before loading, so loading is attempted only once. The first
            // directory entry must have type byte 5, and its own stream, read through regular
            // sectors, is the mini stream.
            m_miniLoaded = true;
            const char* root = m_directory.constData();
            if (root[0x42] != 5) return false;
            if (!chain(m_fat, u32(root + 0x74), qint64(u32(root + 0x78)), false, &m_miniStream))
                return false;
            QByteArray miniFat;
            // A file without a mini allocation table leaves m_miniFat empty, so any mini stream
            // that has data then fails at its first step.
            if (m_miniFatStart <= kMaxRegularSector &&
                !chain(m_fat, m_miniFatStart, -1, false, &miniFat))
                return false;
            for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
                m_miniFat.push_back(u32(miniFat.constData() + i));
        }
        return chain(m_miniFat, start, size, true, out);
    }

    const QByteArray& m_bytes;
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_miniCutoff = 4096;
    quint32 m_miniFatStart = kEndOfChain;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    QByteArray m_directory;
    QByteArray m_miniStream;
    bool m_miniLoaded = false;
    // This is mutable so that the const sector() can zero-fill a short last sector into it.
    mutable QByteArray m_tail;
};

// One record with the CONTINUE records that follow it, read as one byte sequence whose piece
// boundaries are kept: a string that runs over a boundary starts the next piece with a new flag
// byte saying whether its characters take one byte or two.
class RecordReader {
public:
    // Each call starts a new record. Pieces point into the stream, so the stream must outlive the
    // reader's use of them.
    void reset(const char* data, int size) {
        m_pieces.clear();
        m_pieces.push_back({data, size});
        m_piece = 0;
        m_at = 0;
    }
    void addPiece(const char* data, int size) { m_pieces.push_back({data, size}); }

    // m_ok turns false once a read runs past the last piece and stays false until clearError().
    // Reads after that give 0, so a caller can read a whole group of fields and check ok() once.
    bool ok() const { return m_ok; }
    void clearError() { m_ok = true; }

    quint8 byte() {
        if (!ensure()) return 0;
        return quint8(m_pieces[m_piece].data[m_at++]);
    }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    quint32 dword() { return quint32(word()) | (quint32(word()) << 16); }
    void skip(qint64 n) {
        while (n > 0 && ensure()) {
            const qint64 step = std::min<qint64>(n, m_pieces[m_piece].size - m_at);
            m_at += int(step);
            n -= step;
        }
    }

    // An XLUnicodeString: a character count (one or two bytes), flags, optional rich-text and
    // phonetic sizes, the characters, then the rich-text and phonetic data (skipped).
    QString unicodeString(bool wideCount) {
        const quint32 count = wideCount ? word() : byte();
        quint8 flags = byte();
        const quint16 runs = (flags & 0x08) ? word() : 0;
        const quint32 phonetic = (flags & 0x04) ? dword() : 0;
        QString text;
        // The reservation is capped at a cell's 32767 characters, so a declared count of millions
        // allocates nothing before the characters prove to be there.
        text.reserve(int(std::min<quint32>(count, 32767)));
        quint32 left = count;
        while (left > 0 && m_ok) {
            // For example, five one-byte characters with three left in this piece give three here.
            // The next piece's flag byte may then switch to two-byte characters for the other two.
            if (m_at >= m_pieces[m_piece].size) {
                // The characters go on in the next piece, which starts with its own flag byte.
                if (m_piece + 1 >= m_pieces.size()) {
                    m_ok = false;
                    break;
                }
                ++m_piece;
                m_at = 0;
                flags = byte();
                continue;
            }
            const int available = m_pieces[m_piece].size - m_at;
            const char* p = m_pieces[m_piece].data + m_at;
            if (flags & 0x01) {
                const int n = int(std::min<quint32>(left, quint32(available / 2)));
                // A two-byte character split by the piece boundary, with one byte left here,
                // cannot be read, and the string fails.
                if (n == 0) {
                    m_ok = false;
                    break;
                }
                for (int i = 0; i < n; ++i) text.append(QChar(char16_t(u16(p + 2 * i))));
                m_at += 2 * n;
                left -= quint32(n);
            } else {
                const int n = int(std::min<quint32>(left, quint32(available)));
                for (int i = 0; i < n; ++i) text.append(QChar(char16_t(quint8(p[i]))));
                m_at += n;
                left -= quint32(n);
            }
        }
        // Rich-text runs take four bytes each. Both skips pass over data after the characters, and
        // a record that ends too early clears m_ok.
        skip(qint64(runs) * 4);
        skip(phonetic);
        return text;
    }

private:
    struct Piece {
        const char* data;
        int size;
    };
    // Moves on whenever the current piece is used up, passing over empty pieces; at the end of the
    // last piece the reader fails.
    bool ensure() {
        while (m_ok && m_at >= m_pieces[m_piece].size) {
            if (m_piece + 1 >= m_pieces.size()) {
                m_ok = false;
                return false;
            }
            ++m_piece;
            m_at = 0;
        }
        return m_ok;
    }
    std::vector<Piece> m_pieces;
    std::size_t m_piece = 0;
    int m_at = 0;
    bool m_ok = true;
};

enum Record : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kMergedCells = 0x00E5,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// These are the error codes of BOOLERR records and formula results; any code not listed gives
// #N/A.
QString errorText(quint8 code) {
    switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        default:
            return QStringLiteral("#N/A");
    }
}

// Bit 1 marks a 30-bit signed integer in the upper bits. Otherwise the upper 30 bits are the top
// of a double whose low 34 bits are zero. Bit 0 divides by 100. rk = 494 (123 shifted left by two,
// plus 2) gives 123, and 495 gives 1.23.
double rkValue(quint32 rk) {
    double v = 0;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

class BiffReader {
public:
    BiffReader(const QByteArray& stream, const ReadLimits& limits)
        : m_stream(stream), m_builder(limits) {}

    // Works in two passes. The globals give the first worksheet's offset, the shared strings and
    // the formats. Then that worksheet's cells go into the builder, and build() lays them out.
    bool read(Grid* grid, QString* reason) {
        qint64 sheetAt = -1;
        if (!readGlobals(&sheetAt, reason)) return false;
        if (sheetAt < 0) {
            *reason = QStringLiteral("工作簿中没有工作表");
            return false;
        }
        if (!readSheet(sheetAt, reason)) return false;
        return m_builder.build(grid, reason);
    }

private:
    // The record at `at`: its type, data and the CONTINUE records behind it. False at the end of
    // the stream or when a header runs past it.
    bool record(qint64* at, quint16* type, RecordReader* reader, int* size) {
        // Each record is a 2-byte type and a 2-byte length. The CONTINUE records behind it become
        // further pieces of the same reader, and *at ends past all of them. A CONTINUE whose
        // length runs past the stream stops the gathering and is left where it is.
        if (*at + 4 > m_stream.size()) return false;
        const char* p = m_stream.constData() + *at;
        *type = u16(p);
        *size = u16(p + 2);
        if (*at + 4 + *size > m_stream.size()) return false;
        reader->reset(p + 4, *size);
        reader->clearError();
        *at += 4 + *size;
        while (*at + 4 <= m_stream.size()) {
            const char* q = m_stream.constData() + *at;
            if (u16(q) != kContinue) break;
            const int n = u16(q + 2);
            if (*at + 4 + n > m_stream.size()) break;
            reader->addPiece(q + 4, n);
            *at += 4 + n;
        }
        return true;
    }

    bool readGlobals(qint64* sheetAt, QString* reason) {
        qint64 at = 0;
        quint16 type = 0;
        int size = 0;
        RecordReader r;
        if (!record(&at, &type, &r, &size) || type != kBof || size < 4) {
            *reason = QStringLiteral("文件已损坏或不是 .xls 工作簿（缺少工作簿开头）");
            return false;
        }
        // Only the BIFF8 version word is accepted; any other is refused with the advice to save
        // the file again as .xlsx.
        const quint16 version = r.word();
        if (version != 0x0600) {
            *reason = QStringLiteral(
                "这是 Excel 95 或更早版本的工作簿，请在电子表格程序中另存为 .xlsx 后再试");
            return false;
        }
        QHash<int, QString> formats;
        std::vector<int> xfFormats;
        while (record(&at, &type, &r, &size)) {
            switch (type) {
                case kEof:
                    return finishGlobals(formats, xfFormats, reason);
                case kFilePass:
                    *reason = QStringLiteral("工作簿设有密码，无法读取");
                    return false;
                case kDateMode:
                    // A value of 1 makes dates count from 1904.
                    m_date1904 = r.word() == 1;
                    break;
                case kBoundSheet: {
                    const quint32 offset = r.dword();
                    r.byte();  // visibility
                    const quint8 kind = r.byte();
                    // Only a sheet of kind 0 is taken, and only the first such record, so chart
                    // sheets and later worksheets are passed over.
                    if (r.ok() && kind == 0 && *sheetAt < 0) *sheetAt = qint64(offset);
                    break;
                }
                case kFormat: {
                    const int id = r.word();
                    const QString code = r.unicodeString(true);
                    // Formats are capped at 100000 entries and 1000 characters each, so a damaged
                    // file cannot grow them without bound; a later record with the same id
                    // replaces the earlier one.
                    if (r.ok() && formats.size() < 100000) formats.insert(id, code.left(1000));
                    break;
                }
                case kXf: {
                    r.word();  // font
                    const int id = r.word();
                    // An XF record's position in this list is the XF index that cells refer to, so
                    // m_dateCodes lines up with it later; cells that point past a million records
                    // get no format.
                    if (r.ok() && xfFormats.size() < 1'000'000) xfFormats.push_back(id);
                    break;
                }
                case kSst:
                    if (!readStrings(r, reason)) return false;
                    break;
                default:
                    break;
            }
        }
        *reason = QStringLiteral("文件已损坏（工作簿记录不完整）");
        return false;
    }

    bool finishGlobals(const QHash<int, QString>& formats, const std::vector<int>& xfFormats,
                       QString*) {
        // Each format id is resolved once. A FORMAT record in the workbook takes precedence over
        // the built-in table, and a code that shows no date is stored empty, which numberCell
        // reads as a plain number.
        QHash<int, QString> codes;
        m_dateCodes.reserve(xfFormats.size());
        for (int id : xfFormats) {
            auto it = codes.constFind(id);
            if (it == codes.constEnd()) {
                QString code =
                    formats.contains(id) ? formats.value(id) : detail::builtinDateFormat(id);
                if (!detail::isDateFormat(code)) code.clear();
                it = codes.insert(id, code);
            }
            m_dateCodes.push_back(*it);
        }
        return true;
    }

    bool readStrings(RecordReader& r, QString* reason) {
        r.dword();  // references
        const quint32 unique = r.dword();
        if (qint64(unique) > detail::kMaxSharedStrings) {
            *reason = QStringLiteral("共享字符串超过 %1 个").arg(detail::kMaxSharedStrings);
            return false;
        }
        // Every string takes at least three bytes: the count never makes us allocate more than
        // the stream could hold.
        m_strings.reserve(std::min<std::size_t>(unique, std::size_t(m_stream.size() / 3)));
        // A string may run over CONTINUE pieces, which unicodeString follows; one string cut short
        // fails the whole table.
        for (quint32 i = 0; i < unique; ++i) {
            QString s = r.unicodeString(true);
            if (!r.ok()) {
                *reason = QStringLiteral("文件已损坏（共享字符串表不完整）");
                return false;
            }
            m_strings.push_back(std::move(s));
        }
        return true;
    }

    static QString address(int row, int column) {
        return columnName(column) + QString::number(row);
    }

    QString numberCell(int xf, double value, bool* longNumber) const {
        // An XF index outside the table reads as no date format, so the number is shown plainly. A
        // long number is flagged only when it is not shown as a date.
        const QString code = xf >= 0 && std::size_t(xf) < m_dateCodes.size()
                                 ? m_dateCodes[std::size_t(xf)]
                                 : QString();
        *longNumber = code.isEmpty() && detail::isLongNumber(value);
        return code.isEmpty() ? detail::numberText(value)
                              : detail::formattedNumber(value, code, m_date1904);
    }

    bool put(int row, int column, QString text, QString* reason, bool longNumber = false) {
        // The builder's only refusal is the cell cap, so that is the error reported.
        if (!m_builder.add(row, column, std::move(text), longNumber)) {
            *reason = QStringLiteral("工作表的非空单元格超过 %1 个").arg(detail::kMaxCells);
            return false;
        }
        return true;
    }

    bool readSheet(qint64 at, QString* reason) {
        if (at < 0 || at >= m_stream.size()) {
            *reason = QStringLiteral("文件已损坏（工作表位置无效）");
            return false;
        }
        quint16 type = 0;
        int size = 0;
        RecordReader r;
        if (!record(&at, &type, &r, &size) || type != kBof) {
            *reason = QStringLiteral("文件已损坏（工作表开头无效）");
            return false;
        }
        const ReadLimits& limits = m_builder.limits();
        // A formula whose result is text has it in the STRING record that follows.
        int pendingRow = 0;
        int pendingColumn = 0;
        auto wanted = [&](int row, int column) {
            return row <= limits.lastRow && column <= limits.lastColumn;
        };
        auto missing = [&](QString* why) {
            *why = detail::missingValue(address(pendingRow, pendingColumn));
            return false;
        };
        while (record(&at, &type, &r, &size)) {
            if (type == kEof) break;
            // depth counts nested BOF and EOF pairs, so a substream containing its own substreams
            // is skipped whole.
            if (type == kBof) {  // an embedded substream (a chart): skip to its end
                quint16 inner = 0;
                int depth = 1;
                while (depth > 0 && record(&at, &inner, &r, &size)) {
                    if (inner == kBof) ++depth;
                    if (inner == kEof) --depth;
                }
                continue;
            }
            const bool cell = type == kFormula || type == kNumber || type == kRk ||
                              type == kMulRk || type == kLabel || type == kLabelSst ||
                              type == kRString || type == kBoolErr;
            if (cell && pendingRow > 0) return missing(reason);
            if (type == kString) {
                // A STRING with no pending formula, as after a formula outside the read limits, is
                // ignored.
                if (pendingRow == 0) continue;
                QString text = r.unicodeString(true);
                if (!r.ok()) return missing(reason);
                if (!put(pendingRow, pendingColumn, std::move(text), reason)) return false;
                pendingRow = 0;
                continue;
            }
            if (type == kMergedCells) {
                // A count, then first row, last row, first column, last column of each range.
                const int count = r.word();
                for (int k = 0; k < count && r.ok(); ++k) {
                    // Stored rows and columns are 0-based; adding one gives the builder's 1-based
                    // coordinates.
                    const int r1 = r.word() + 1;
                    const int r2 = r.word() + 1;
                    const int c1 = r.word() + 1;
                    const int c2 = r.word() + 1;
                    if (!r.ok()) break;
                    if (!m_builder.addMerged(r1, c1, r2, std::min(c2, kMaxColumns), reason))
                        return false;
                }
                continue;
            }
            if (!cell) continue;
            const int row = r.word() + 1;
            const int column = r.word() + 1;
            if (!r.ok()) {
                *reason = QStringLiteral("文件已损坏（单元格记录过短）");
                return false;
            }
            // A 16-bit column plus one can reach 65536, past any sheet's width; such a cell is
            // refused rather than dropped.
            if (column > kMaxColumns || row > kMaxRows) {
                *reason = QStringLiteral("单元格地址超出工作表范围");
                return false;
            }
            QString text;
            bool longNumber = false;
            switch (type) {
                case kNumber: {
                    const int xf = r.word();
                    const quint64 bits = quint64(r.dword()) | (quint64(r.dword()) << 32);
                    double v = 0;
                    std::memcpy(&v, &bits, sizeof v);
                    text = numberCell(xf, v, &longNumber);
                    break;
                }
                case kRk: {
                    const int xf = r.word();
                    text = numberCell(xf, rkValue(r.dword()), &longNumber);
                    break;
                }
                case kMulRk: {
                    // (xf, rk) pairs, then the last column.
                    const int pairs = (size - 6) / 6;
                    for (int k = 0; k < pairs && r.ok(); ++k) {
                        const int xf = r.word();
                        const double v = rkValue(r.dword());
                        if (!r.ok()) break;
                        if (column + k > kMaxColumns) break;
                        bool wide = false;
                        if (wanted(row, column + k) &&
                            !put(row, column + k, numberCell(xf, v, &wide), reason, wide))
                            return false;
                    }
                    continue;
                }
                case kLabel:
                case kRString:
                    r.word();
                    text = r.unicodeString(true);
                    break;
                case kLabelSst: {
                    r.word();
                    const quint32 index = r.dword();
                    // An index is checked only after a successful read; a short record is reported
                    // below as incomplete.
                    if (r.ok() && index >= m_strings.size()) {
                        *reason = QStringLiteral("单元格 %1 引用了不存在的共享字符串 %2")
                                      .arg(address(row, column))
                                      .arg(index);
                        return false;
                    }
                    if (r.ok()) text = m_strings[index];
                    break;
                }
                case kBoolErr: {
                    r.word();
                    const quint8 value = r.byte();
                    const quint8 isError = r.byte();
                    text = isError ? errorText(value)
                                   : (value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                    break;
                }
                case kFormula: {
                    const int xf = r.word();
                    char result[8];
                    for (char& b : result) b = char(r.byte());
                    if (!r.ok()) break;
                    // When the last two result bytes are both 0xFF, the result is not a number and
                    // the first byte gives its kind, as in the cases below. Otherwise the eight
                    // bytes are the numeric result.
                    if (quint8(result[6]) == 0xFF && quint8(result[7]) == 0xFF) {
                        switch (quint8(result[0])) {
                            case 0:  // text: in the STRING record behind
                                // A text result leaves text empty, so the put below stores nothing
                                // and the STRING record supplies the cell. A cell outside the read
                                // limits is never made pending.
                                if (wanted(row, column)) {
                                    pendingRow = row;
                                    pendingColumn = column;
                                }
                                break;
                            case 1:
                                text = result[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                                break;
                            case 2:
                                text = errorText(quint8(result[2]));
                                break;
                            default:  // empty text
                                break;
                        }
                    } else {
                        const quint64 bits =
                            quint64(u32(result)) | (quint64(u32(result + 4)) << 32);
                        double v = 0;
                        std::memcpy(&v, &bits, sizeof v);
                        text = numberCell(xf, v, &longNumber);
                    }
                    break;
                }
                default:
                    break;
            }
            if (!r.ok()) {
                *reason = QStringLiteral("文件已损坏（单元格 %1 的记录不完整）")
                              .arg(address(row, column));
                return false;
            }
            // Cells outside the read limits are skipped before they reach the builder.
            if (wanted(row, column) && !put(row, column, std::move(text), reason, longNumber))
                return false;
        }
        // A formula at the very end whose STRING record never came fails the same way.
        if (pendingRow > 0) return missing(reason);
        return true;
    }

    const QByteArray& m_stream;
    detail::GridBuilder m_builder;
    std::vector<QString> m_strings;
    std::vector<QString> m_dateCodes;
    bool m_date1904 = false;
};

// Opens the compound file, takes its Workbook stream (any letter case) and parses it; every
// failure becomes text naming `name`.
ReadResult readBytes(const QByteArray& bytes, const QString& name, const ReadLimits& limits) {
    ReadResult result;
    QString reason;
    Container container(bytes);
    if (!container.load(&reason)) return {{}, detail::readFailure(name, reason)};
    QByteArray stream;
    bool found = false;
    if (!container.stream(QStringLiteral("Workbook"), &stream, &found, &reason))
        return {{}, detail::readFailure(name, reason)};
    // With no Workbook stream, a Book stream marks an older format and an EncryptedPackage stream
    // a protected workbook, each with its own message. Errors from these probes are not reported;
    // only whether the stream exists matters.
    if (!found) {
        bool old = false;
        QByteArray ignored;
        container.stream(QStringLiteral("Book"), &ignored, &old, &reason);
        const bool encrypted = [&] {
            bool e = false;
            container.stream(QStringLiteral("EncryptedPackage"), &ignored, &e, &reason);
            return e;
        }();
        return {{},
                detail::readFailure(
                    name, old ? QStringLiteral("这是 Excel 95 或更早版本的工作簿，请在电子表格程序"
                                               "中另存为 .xlsx 后再试")
                          : encrypted ? QStringLiteral("工作簿设有密码，无法读取")
                                      : QStringLiteral("文件中没有工作簿数据，不是 .xls 工作簿"))};
    }
    BiffReader biff(stream, limits);
    if (!biff.read(&result.grid, &reason)) return {{}, detail::readFailure(name, reason)};
    return result;
}

}  // namespace

namespace detail {

ReadResult readXls(const QString& path, const ReadLimits& limits) {
    // The size is checked before reading, so an oversized file is refused without being loaded.
    const qint64 size = QFileInfo(path).size();
    if (size > kMaxXlsFileBytes) {
        return {{},
                readFailure(path, QStringLiteral("文件有 %1 字节，超过 .xls 的读取上限 %2 字节")
                                      .arg(size)
                                      .arg(kMaxXlsFileBytes))};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {{},
                readFailure(path, QStringLiteral("文件无法打开（%1）").arg(file.errorString()))};
    }
    // Reading one byte more than the cap catches a file that grew after its size was taken.
    const QByteArray bytes = file.read(kMaxXlsFileBytes + 1);
    if (bytes.size() > kMaxXlsFileBytes)
        return {{}, readFailure(path, QStringLiteral("文件超过 .xls 的读取上限"))};
    return readBytes(bytes, path, limits);
}

}  // namespace detail

ReadResult readXlsData(const QByteArray& bytes, const QString& displayName,
                       const ReadLimits& limits) {
    // Bytes already in memory get the same cap as a file.
    if (bytes.size() > detail::kMaxXlsFileBytes)
        return {{}, detail::readFailure(displayName, QStringLiteral("文件超过 .xls 的读取上限"))};
    return readBytes(bytes, displayName, limits);
}

}  // namespace workbook
