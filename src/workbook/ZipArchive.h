#pragma once

// A read-only zip archive: just what reading an Office Open XML package needs (stored and deflated
// entries, zip64 sizes), on zlib, which the program loads anyway.
//
// Nothing in the archive is trusted: every size and offset of the directory is checked against the
// archive's real size before it is used, an entry is read in chunks the caller asks for, and its
// length and CRC are checked when it ends. Encrypted entries and other compression methods are
// refused with a reason, not guessed at.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace workbook::zip {

struct Entry {
    QByteArray name;
    quint64 packedSize = 0;
    quint64 size = 0;
    quint64 localHeader = 0;  // offset of the entry's local header
    quint32 crc = 0;
    quint16 method = 0;
    quint16 flags = 0;
};

class Archive {
public:
    // Reads the central directory of the archive in `device`, which must be open for reading and
    // seekable (a file or a buffer). The device must outlive the archive and the entries read from
    // it. False, with *reason, when the device holds no readable zip directory.
    bool open(QIODevice* device, QString* reason);

    // Index of the entry named `name`, compared without regard to ASCII case as package part names
    // are; the first of duplicate names. -1 when there is none.
    int locate(const QByteArray& name) const;

    const Entry& entry(int index) const { return m_entries[size_t(index)]; }
    int count() const { return int(m_entries.size()); }
    QIODevice* device() const { return m_device; }
    qint64 archiveSize() const { return m_size; }

private:
    bool readDirectory(qint64 offset, qint64 bytes, quint64 count, QString* reason);

    QIODevice* m_device = nullptr;
    qint64 m_size = 0;
    std::vector<Entry> m_entries;
    QHash<QByteArray, int> m_byName;  // lower-case name -> index
};

// Reads one entry from start to end.
class EntryReader {
public:
    EntryReader(const Archive& archive, int index);
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // Checks the entry's local header and that it can be read at all. False, with *reason, when
    // not.
    bool start(QString* reason);

    // Up to `max` bytes of the entry's content. 0 once it has ended with the length and the CRC
    // the directory gives; -1, with *reason, when its data is damaged, cut short or does not match.
    qint64 read(char* out, qint64 max, QString* reason);

private:
    struct Inflater;

    bool fill(QString* reason);
    bool finish(QString* reason);

    const Archive& m_archive;
    const Entry& m_entry;
    qint64 m_next = 0;         // next byte of packed data in the archive
    quint64 m_packedLeft = 0;  // packed bytes not yet read from the archive
    quint64 m_produced = 0;
    quint32 m_crc = 0;
    bool m_started = false;
    bool m_ended = false;
    QByteArray m_in;
    qsizetype m_inPos = 0;
    std::unique_ptr<Inflater> m_inflater;
};

}  // namespace workbook::zip
