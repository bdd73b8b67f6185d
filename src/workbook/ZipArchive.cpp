/*
 * Reads a zip archive from a seekable device: Archive::open finds the end record, follows a zip64
 * locator when one precedes it, and checks the directory's disks, bounds and count before
 * readDirectory parses each record into an Entry and a lower-cased name index. EntryReader streams
 * one entry of an opened Archive and keeps references to it and its entry, so the archive and
 * device must outlive it. start must succeed before read. read pulls packed bytes in chunks
 * through fill, copies stored data or inflates raw deflate data, and at the end has finish compare
 * the length and CRC with the directory's.
 */
#include "workbook/ZipArchive.h"

#include <zlib.h>

#include <QIODevice>
#include <algorithm>

namespace workbook::zip {
namespace {

constexpr quint32 kLocalHeaderSig = 0x04034b50;
constexpr quint32 kDirectoryEntrySig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kZip64EndSig = 0x06064b50;
constexpr quint32 kZip64LocatorSig = 0x07064b50;
// Fixed sizes: the end record without its comment, the zip64 end record's fields up to the
// directory offset, the zip64 locator, a central directory record and a local header, each without
// its variable-length tail.
constexpr qint64 kEndBytes = 22;
constexpr qint64 kZip64EndBytes = 56;
constexpr qint64 kZip64LocatorBytes = 20;
constexpr qint64 kEntryBytes = 46;
constexpr qint64 kLocalBytes = 30;
constexpr qint64 kMaxComment = 0xFFFF;
// A package has a few dozen parts; a directory far beyond any spreadsheet's is not read into
// memory.
constexpr qint64 kMaxDirectoryBytes = 64LL * 1024 * 1024;
// Caps the entry count on its own, besides the rule that a directory of N bytes holds at most N /
// 46 entries (4600 bytes, 100 entries).
constexpr quint64 kMaxEntries = 1'000'000;
// Packed bytes read from the device per fill.
constexpr qint64 kChunk = 64 * 1024;

// Little-endian readers; each byte goes through quint8 so a negative char does not sign-extend
// into the higher bits.
quint16 le16(const char* p) {
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}
quint32 le32(const char* p) {
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}
quint64 le64(const char* p) {
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// False for a negative offset or length, a failed seek or a short read, so asking for 30 bytes
// that start 10 bytes before the end fails.
bool readAt(QIODevice* device, qint64 offset, qint64 bytes, QByteArray* out) {
    if (offset < 0 || bytes < 0 || !device->seek(offset)) return false;
    *out = device->read(bytes);
    return out->size() == bytes;
}

QString broken(const QString& what) {
    return QStringLiteral("压缩包结构无效：%1").arg(what);
}

}  // namespace

// --- directory -----------------------------------------------------------------------------------

bool Archive::open(QIODevice* device, QString* reason) {
    m_device = device;
    m_size = device->size();
    m_entries.clear();
    m_byName.clear();
    // Anything shorter than a bare end record cannot hold one.
    if (m_size < kEndBytes) {
        *reason = broken(QStringLiteral("文件太短"));
        return false;
    }
    // The end record sits in the last 22 bytes plus at most a 64 KiB comment. A comment may itself
    // hold the signature, so candidates are tried from the end until one makes sense.
    const qint64 tailStart = std::max<qint64>(0, m_size - kEndBytes - kMaxComment);
    // For a 100-byte file the tail is the whole file; for a 1 MiB file it is the last 22 + 65535
    // bytes.
    QByteArray tail;
    if (!readAt(device, tailStart, m_size - tailStart, &tail)) {
        *reason = QStringLiteral("文件读取失败（%1）").arg(device->errorString());
        return false;
    }
    // Keeps the reason from the candidate nearest the end that looked like an end record but
    // failed, so the final message names that one rather than a generic one.
    QString firstProblem;
    // Starts at the last offset where a whole 22-byte record still fits and moves back one byte at
    // a time.
    for (qint64 i = tail.size() - kEndBytes; i >= 0; --i) {
        const char* p = tail.constData() + i;
        if (le32(p) != kEndSig) continue;
        const qint64 endPos = tailStart + i;
        if (i + kEndBytes + le16(p + 20) > tail.size()) continue;  // comment runs past the file
        // End record fields: disk at 4, directory disk at 6, entries on this disk at 8, total
        // entries at 10, directory size at 12, directory offset at 16, comment length at 20.
        quint64 count = le16(p + 10);
        quint64 dirBytes = le32(p + 12);
        quint64 dirOffset = le32(p + 16);
        quint64 countHere = le16(p + 8);
        quint32 disk = le16(p + 4), dirDisk = le16(p + 6);
        qint64 dirLimit = endPos;  // the directory ends before the records that describe it

        // Zip64: the real figures are in a record that a locator just before this one points to.
        if (endPos >= kZip64LocatorBytes) {
            QByteArray loc;
            if (readAt(device, endPos - kZip64LocatorBytes, kZip64LocatorBytes, &loc) &&
                le32(loc.constData()) == kZip64LocatorSig) {
                const quint64 at = le64(loc.constData() + 8);
                QByteArray rec;
                // The locator's field at 8 is the zip64 end record's offset, which must lie before
                // the locator; a bad zip64 record rejects the whole candidate instead of falling
                // back to the 32-bit figures.
                if (at > quint64(endPos - kZip64LocatorBytes) ||
                    !readAt(device, qint64(at), kZip64EndBytes, &rec) ||
                    le32(rec.constData()) != kZip64EndSig) {
                    if (firstProblem.isEmpty())
                        firstProblem = broken(QStringLiteral("zip64 记录无效"));
                    continue;
                }
                // The zip64 end record's fields replace the 32-bit ones, and the directory must
                // then end before that record.
                disk = le32(rec.constData() + 16);
                dirDisk = le32(rec.constData() + 20);
                countHere = le64(rec.constData() + 24);
                count = le64(rec.constData() + 32);
                dirBytes = le64(rec.constData() + 40);
                dirOffset = le64(rec.constData() + 48);
                dirLimit = qint64(at);
            }
        }
        // Only single-disk archives are read: both disk numbers must be zero and the entries on
        // this disk must be all of them.
        if (disk != 0 || dirDisk != 0 || countHere != count) {
            if (firstProblem.isEmpty())
                firstProblem = QStringLiteral("这是分卷压缩包的一部分，无法单独读取");
            continue;
        }
        // Written as a subtraction so that offset plus size cannot overflow; the directory must
        // lie wholly before dirLimit.
        if (dirOffset > quint64(dirLimit) || dirBytes > quint64(dirLimit) - dirOffset ||
            count > dirBytes / kEntryBytes || count > kMaxEntries) {
            if (firstProblem.isEmpty()) firstProblem = broken(QStringLiteral("目录位置或大小不符"));
            continue;
        }
        // Unlike the checks above, this ends the search instead of trying an earlier candidate.
        if (qint64(dirBytes) > kMaxDirectoryBytes) {
            *reason = broken(QStringLiteral("目录过大"));
            return false;
        }
        // The first candidate that passes decides; a failure while reading its directory is not
        // retried with other candidates.
        return readDirectory(qint64(dirOffset), qint64(dirBytes), count, reason);
    }
    *reason = firstProblem.isEmpty() ? broken(QStringLiteral("找不到目录")) : firstProblem;
    return false;
}

bool Archive::readDirectory(qint64 offset, qint64 bytes, quint64 count, QString* reason) {
    QByteArray dir;
    if (!readAt(m_device, offset, bytes, &dir)) {
        *reason = QStringLiteral("文件读取失败（%1）").arg(m_device->errorString());
        return false;
    }
    // The count is already bounded by kMaxEntries and by the directory's size, so this reservation
    // stays bounded too.
    m_entries.reserve(size_t(count));
    const char* const end = dir.constData() + dir.size();
    const char* p = dir.constData();
    for (quint64 n = 0; n < count; ++n) {
        if (end - p < kEntryBytes || le32(p) != kDirectoryEntrySig) {
            *reason = broken(QStringLiteral("第 %1 个目录项无效").arg(n + 1));
            return false;
        }
        // Lengths at 28, 30 and 32; the name, the extra field and the comment follow the 46 fixed
        // bytes in that order.
        const quint16 nameLen = le16(p + 28), extraLen = le16(p + 30), commentLen = le16(p + 32);
        if (end - p < kEntryBytes + nameLen + extraLen + commentLen) {
            *reason = broken(QStringLiteral("第 %1 个目录项不完整").arg(n + 1));
            return false;
        }
        // Record fields: flags at 8, method at 10, CRC at 16, packed size at 20, size at 24, local
        // header offset at 42.
        Entry e;
        e.flags = le16(p + 8);
        e.method = le16(p + 10);
        e.crc = le32(p + 16);
        e.packedSize = le32(p + 20);
        e.size = le32(p + 24);
        e.localHeader = le32(p + 42);
        e.name = QByteArray(p + kEntryBytes, nameLen);
        // Zip64 sizes: in the extra field, only for the figures saturated above, in this order.
        const char* extra = p + kEntryBytes + nameLen;
        const char* const extraEnd = extra + extraLen;
        // Extra blocks are a 2-byte id, a 2-byte length and data; a block whose length runs past
        // the extra field ends the scan without an error.
        while (extraEnd - extra >= 4) {
            const quint16 id = le16(extra), len = le16(extra + 2);
            const char* data = extra + 4;
            if (extraEnd - data < len) break;
            if (id == 0x0001) {
                const char* q = data;
                const char* const qEnd = data + len;
                // Only a field saturated at 0xFFFFFFFF takes the next 8 bytes: with only the size
                // saturated, the first 8 bytes become the size and the packed size stays as read.
                auto take = [&](quint64& field) {
                    if (field != 0xFFFFFFFFu) return true;
                    if (qEnd - q < 8) return false;
                    field = le64(q);
                    q += 8;
                    return true;
                };
                if (!take(e.size) || !take(e.packedSize) || !take(e.localHeader)) {
                    *reason =
                        broken(QStringLiteral("第 %1 个目录项的 zip64 信息不完整").arg(n + 1));
                    return false;
                }
            }
            extra = data + len;
        }
        // Only a coarse bound here; start checks the packed data's full range against the local
        // header.
        if (e.localHeader > quint64(m_size) || e.packedSize > quint64(m_size)) {
            *reason = broken(QStringLiteral("条目 %1 超出文件末尾").arg(QString::fromUtf8(e.name)));
            return false;
        }
        // The first of duplicate names is the one every reader means.
        const QByteArray key = e.name.toLower();
        // locate lower-cases its argument the same way, so lookups match this key.
        if (!m_byName.contains(key)) m_byName.insert(key, int(m_entries.size()));
        m_entries.push_back(std::move(e));
        p += kEntryBytes + nameLen + extraLen + commentLen;
    }
    return true;
}

int Archive::locate(const QByteArray& name) const {
    return m_byName.value(name.toLower(), -1);
}

// --- entries -------------------------------------------------------------------------------------

struct EntryReader::Inflater {
    // ready is set only after inflateInit2 succeeds, so the destructor never ends a stream that
    // was never set up.
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

EntryReader::EntryReader(const Archive& archive, int index)
    : m_archive(archive), m_entry(archive.entry(index)) {}

EntryReader::~EntryReader() = default;

bool EntryReader::start(QString* reason) {
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (m_entry.flags & 0x0001) {
        *reason = QStringLiteral("条目已加密");
        return false;
    }
    // Method 0 is stored, 8 is deflate.
    if (m_entry.method != 0 && m_entry.method != 8) {
        *reason = QStringLiteral("不支持的压缩方式 %1").arg(m_entry.method);
        return false;
    }
    QByteArray local;
    if (!readAt(m_archive.device(), qint64(m_entry.localHeader), kLocalBytes, &local) ||
        le32(local.constData()) != kLocalHeaderSig) {
        *reason = QStringLiteral("条目头无效");
        return false;
    }
    // The local header's own name and extra lengths say where the data begins.
    const quint64 dataStart = m_entry.localHeader + kLocalBytes + le16(local.constData() + 26) +
                              le16(local.constData() + 28);
    // Subtraction form again, so dataStart plus the packed size cannot overflow.
    if (dataStart > quint64(m_archive.archiveSize()) ||
        m_entry.packedSize > quint64(m_archive.archiveSize()) - dataStart) {
        *reason = QStringLiteral("数据超出文件末尾（文件可能被截断）");
        return false;
    }
    if (m_entry.method == 0 && m_entry.packedSize != m_entry.size) {
        *reason = QStringLiteral("未压缩条目的两个大小不一致");
        return false;
    }
    if (m_entry.method == 8) {
        m_inflater = std::make_unique<Inflater>();
        // Negative window bits select raw deflate, with no zlib header or trailer, which is how
        // zip stores it.
        if (inflateInit2(&m_inflater->stream, -MAX_WBITS) != Z_OK) {
            *reason = QStringLiteral("内存不足");
            return false;
        }
        m_inflater->ready = true;
    }
    m_next = qint64(dataStart);
    m_packedLeft = m_entry.packedSize;
    // crc32 with no data gives the initial CRC value that later chunks are folded into.
    m_crc = quint32(crc32(0, nullptr, 0));
    m_started = true;
    return true;
}

bool EntryReader::fill(QString* reason) {
    const qint64 want = qint64(std::min<quint64>(m_packedLeft, quint64(kChunk)));
    if (!readAt(m_archive.device(), m_next, want, &m_in)) {
        *reason = QStringLiteral("文件读取失败（%1）").arg(m_archive.device()->errorString());
        return false;
    }
    m_next += want;
    m_packedLeft -= quint64(want);
    // fill replaces m_in wholesale, so it is only called once the previous chunk is used up.
    m_inPos = 0;
    return true;
}

bool EntryReader::finish(QString* reason) {
    // Set before the checks, so any later read returns 0 whether the entry matched or not.
    m_ended = true;
    if (m_produced != m_entry.size) {
        *reason =
            QStringLiteral("解压后有 %1 字节，目录记载 %2 字节").arg(m_produced).arg(m_entry.size);
        return false;
    }
    if (m_crc != m_entry.crc) {
        *reason = QStringLiteral("校验和不符");
        return false;
    }
    return true;
}

qint64 EntryReader::read(char* out, qint64 max, QString* reason) {
    if (!m_started) {
        *reason = QStringLiteral("条目未打开");
        return -1;
    }
    if (m_ended || max <= 0) return 0;
    // Capped because zlib's avail_out is a uInt.
    max = std::min<qint64>(max, 0x7FFFFFFF);
    qint64 got = 0;
    if (m_entry.method == 0) {
        // A stored entry ends when nothing is left in the archive or in the buffer.
        if (m_packedLeft == 0 && m_inPos >= m_in.size()) return finish(reason) ? 0 : -1;
        if (m_inPos >= m_in.size() && !fill(reason)) return -1;
        got = std::min<qint64>(max, m_in.size() - m_inPos);
        memcpy(out, m_in.constData() + m_inPos, size_t(got));
        m_inPos += got;
    } else {
        z_stream& z = m_inflater->stream;
        // Loops until some output, the stream's end or an error; Z_BUF_ERROR only means no
        // progress this round and is not fatal.
        for (;;) {
            if (m_inPos >= m_in.size() && m_packedLeft > 0 && !fill(reason)) return -1;
            z.next_in = reinterpret_cast<Bytef*>(m_in.data() + m_inPos);
            z.avail_in = uInt(m_in.size() - m_inPos);
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = uInt(max);
            const int rc = inflate(&z, Z_NO_FLUSH);
            // The read position is recomputed from the input inflate left unconsumed.
            m_inPos = m_in.size() - qsizetype(z.avail_in);
            got = max - qint64(z.avail_out);
            if (rc == Z_STREAM_END) {
                // Output produced together with the stream's end is returned first; the end is
                // checked when a call produces nothing.
                if (got == 0) return finish(reason) ? 0 : -1;
                m_packedLeft = 0;  // anything after the stream's end is not part of the entry
                m_in.clear();
                m_inPos = 0;
                break;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                *reason = QStringLiteral("压缩数据无效（%1）")
                              .arg(QString::fromLatin1(z.msg ? z.msg : "zlib"));
                m_ended = true;
                return -1;
            }
            if (got > 0) break;
            // No output, no buffered input and nothing left to read: the stream stops before its
            // end.
            if (m_inPos >= m_in.size() && m_packedLeft == 0) {
                *reason = QStringLiteral("压缩数据不完整（文件可能被截断）");
                m_ended = true;
                return -1;
            }
        }
    }
    m_produced += quint64(got);
    // Counting after each chunk catches overlong output as soon as it passes the directory size,
    // not only at the end.
    if (m_produced > m_entry.size) {
        *reason = QStringLiteral("解压后比目录记载的 %1 字节更长").arg(m_entry.size);
        m_ended = true;
        return -1;
    }
    // The CRC covers exactly the bytes handed to the caller.
    m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef*>(out), uInt(got)));
    return got;
}

}  // namespace workbook::zip
