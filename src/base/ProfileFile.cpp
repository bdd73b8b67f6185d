#include "base/ProfileFile.h"

#include "base/FsHelpers.h"
#include "base/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <climits>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace profile {

namespace {

// Windows reads a value into a caller's buffer; ours is 10240 bytes including the terminator.
constexpr int kValueBufferBytes = 10240;

// GB18030 is byte-identical to GBK for every character GBK has, and it can still store the few
// characters GBK lacks (a path with a rare name must not come back with '?' in it).
constexpr textcodec::Charset kCodec = textcodec::Charset::Gb18030;

std::optional<QString> decodeStrict(const QByteArray& bytes) {
    bool ok = false;
    QString text = textcodec::decode(kCodec, bytes, &ok);
    if (!ok) return std::nullopt;
    return text;
}

QByteArray encodeText(const QString& text) { return textcodec::encode(kCodec, text); }

// Windows trims blanks (spaces and tabs) around section names, keys and values.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    return s.mid(b, e - b);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file as it was on disk (without its line break), and what it means.
struct Line {
    enum Kind { Other, Section, Entry };
    QByteArray raw;
    Kind kind = Other;
    QString name;   // section name or key, trimmed
    QString value;  // entry value, trimmed
};

Line parseLine(const QByteArray& raw) {
    Line line{raw, Line::Other, {}, {}};
    QByteArray bytes = raw;
    if (bytes.endsWith('\r')) bytes.chop(1);
    const auto text = decodeStrict(bytes);
    if (!text) return line;  // kept as it is, never matched
    const QString t = trimBlanks(*text);
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.kind = Line::Section;
        line.name = trimBlanks(t.mid(1, close < 0 ? -1 : close - 1));
        return line;
    }
    if (t.startsWith(u';')) return line;
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return line;
    line.name = trimBlanks(t.left(eq));
    if (line.name.isEmpty()) return line;
    line.kind = Line::Entry;
    line.value = trimBlanks(t.mid(eq + 1));
    return line;
}

struct Document {
    QList<Line> lines;
    bool endsWithBreak = true;
    QByteArray newline = "\r\n";
};

Document parse(const QByteArray& data) {
    Document doc;
    if (data.isEmpty()) return doc;
    // A file that has line breaks without CR keeps them so; everything else is written with CRLF.
    if (data.contains('\n') && !data.contains("\r\n")) doc.newline = "\n";
    QList<QByteArray> parts = data.split('\n');
    doc.endsWithBreak = data.endsWith('\n');
    if (doc.endsWithBreak) parts.removeLast();
    doc.lines.reserve(parts.size());
    for (const QByteArray& p : parts) doc.lines.append(parseLine(p));
    return doc;
}

// Index of the first line of the first section of that name, or -1.
qsizetype findSection(const Document& doc, const QString& section) {
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const Line& l = doc.lines[i];
        if (l.kind == Line::Section && sameName(l.name, section)) return i;
    }
    return -1;
}

// One past the last line that belongs to the section starting at header.
qsizetype sectionEnd(const Document& doc, qsizetype header) {
    qsizetype i = header + 1;
    while (i < doc.lines.size() && doc.lines[i].kind != Line::Section) ++i;
    return i;
}

QByteArray readFileBytes(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// What tells that a file changed on the disk since it was read: a write of our own replaces it (a
// new file, a new inode), another program changes its size or times.
struct Stamp {
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    quint64 id = 0;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const QString& file) {
#ifdef Q_OS_WIN
    QFileInfo fi(file);
    fi.setCaching(false);
    if (!fi.exists()) return std::nullopt;
    return Stamp{fi.size(), fi.lastModified().toMSecsSinceEpoch() * 1000000,
                 fi.metadataChangeTime().toMSecsSinceEpoch() * 1000000, 0};
#else
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return std::nullopt;
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, quint64(st.st_ino)};
#endif
}

struct Cached {
    Stamp stamp;
    qint64 readAt = 0;  // nanoseconds since the epoch
    QByteArray bytes;
    Document doc;
};

qint64 nowNs() {
    return QDateTime::currentMSecsSinceEpoch() * 1000000;
}

// File times move in steps (a few milliseconds, two seconds on FAT): a change made in the same step
// as our read leaves the times as they were. Only a file whose last change lies well before the
// read is taken from memory; one changed just now is read again until it has settled.
constexpr qint64 kSettleNs = qint64(3) * 1000000000;

bool settled(const Cached& cached) {
    return std::max(cached.stamp.modified, cached.stamp.changed) + kSettleNs < cached.readAt;
}

// Every file read so far, by path. Pages and workbook jobs read from more than one thread.
QMutex cacheMutex;
QHash<QString, Cached>& cache() {
    static QHash<QString, Cached> files;
    return files;
}

// The file as it is now, from memory when it did not change. Called with cacheMutex held.
const Cached& current(const QString& file) {
    static const Cached missing;
    QHash<QString, Cached>& files = cache();
    const auto stamp = stampOf(file);
    if (!stamp) {
        files.remove(file);
        return missing;
    }
    auto it = files.find(file);
    if (it != files.end() && it->stamp == *stamp && settled(*it)) return *it;
    const qint64 readAt = nowNs();
    const QByteArray bytes = readFileBytes(file);
    // Unchanged bytes need no parse: a file still settling is read, not parsed, again.
    if (it != files.end() && it->bytes == bytes) {
        it->stamp = *stamp;
        it->readAt = readAt;
        return *it;
    }
    // Looked at again after the read: a file replaced meanwhile is read again next time.
    const auto after = stampOf(file);
    Cached fresh{after && *after == *stamp ? *stamp : Stamp{}, readAt, bytes, parse(bytes)};
    return *files.insert(file, std::move(fresh));
}

// Line breaks inside a value would end the line early and let the rest of the text pose as new
// keys or sections; they are written as spaces.
QString singleLine(const QString& value) {
    QString v = value;
    for (QChar& c : v) {
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return v;
}

QByteArray serialize(const Document& doc) {
    QByteArray out;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        // Lines read keep their own bytes (a CR stays in raw); lines written take the file's break.
        const QByteArray& raw = doc.lines[i].raw;
        out += raw;
        if (i + 1 < doc.lines.size() || doc.endsWithBreak) {
            out += raw.endsWith('\r') ? QByteArray("\n") : doc.newline;
        }
    }
    return out;
}

}  // namespace

QString read(const QString& file, const QString& section, const QString& key) {
    if (section.isEmpty() || key.isEmpty()) return {};
    const QMutexLocker lock(&cacheMutex);
    const Document& doc = current(file).doc;
    const qsizetype header = findSection(doc, section);
    if (header < 0) return {};
    const qsizetype end = sectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& l = doc.lines[i];
        if (l.kind != Line::Entry || !sameName(l.name, key)) continue;
        // Windows fills the buffer and cuts what does not fit; we cut before the first character
        // that would not fit whole (surrogate pairs go together).
        if (encodeText(l.value).size() < kValueBufferBytes) return l.value;
        const QString& value = l.value;
        int used = 0;
        qsizetype cut = 0;
        while (cut < value.size()) {
            const qsizetype n = value[cut].isHighSurrogate() && cut + 1 < value.size() ? 2 : 1;
            const int bytes =
                value[cut].unicode() < 0x80 ? 1 : int(encodeText(value.mid(cut, n)).size());
            if (used + bytes > kValueBufferBytes - 1) break;
            used += bytes;
            cut += n;
        }
        return value.left(cut);
    }
    return {};
}

int readInt(const QString& file, const QString& section, const QString& key) {
    // As Windows does: optional blanks and sign, then the leading decimal digits; "12abc" is 12.
    const QString text = read(file, section, key);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    qint64 n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        n = n * 10 + (text[i].unicode() - u'0');
        if (n > qint64(INT_MAX) + 1) break;
    }
    if (negative) n = -n;
    return int(qBound(qint64(INT_MIN), n, qint64(INT_MAX)));
}

bool write(const QString& file, const QString& section, const QString& key, const QString& value) {
    const QString sec = trimBlanks(section);
    const QString k = trimBlanks(key);
    // A key with '=' or a section with ']' could not be read back as written.
    if (sec.isEmpty() || k.isEmpty() || k.contains(u'=') || sec.contains(u']') ||
        sec.contains(u'\n') || sec.contains(u'\r') || k.contains(u'\n') || k.contains(u'\r') ||
        k.startsWith(u'[') || k.startsWith(u';')) {
        return false;
    }

    const QMutexLocker lock(&cacheMutex);
    const Cached& was = current(file);
    const QByteArray before = was.bytes;
    Document doc = was.doc;
    const QByteArray entry = encodeText(k) + '=' + encodeText(trimBlanks(singleLine(value)));

    const qsizetype header = findSection(doc, sec);
    if (header < 0) {
        doc.endsWithBreak = true;
        doc.lines.append(Line{encodeText(u'[' + sec + u']'), Line::Section, sec, {}});
        doc.lines.append(Line{entry, Line::Entry, k, {}});
    } else {
        const qsizetype end = sectionEnd(doc, header);
        qsizetype existing = -1;
        for (qsizetype i = header + 1; i < end && existing < 0; ++i) {
            if (doc.lines[i].kind == Line::Entry && sameName(doc.lines[i].name, k)) existing = i;
        }
        if (existing >= 0) {
            // The key keeps the spelling it has in the file.
            doc.lines[existing].raw =
                encodeText(doc.lines[existing].name) + '=' + entry.mid(entry.indexOf('=') + 1);
        } else {
            // After the section's last non-blank line, so the blank line before the next section
            // stays where it is.
            qsizetype at = end;
            while (at > header + 1 && doc.lines[at - 1].raw.trimmed().isEmpty()) --at;
            if (at == doc.lines.size()) doc.endsWithBreak = true;
            doc.lines.insert(at, Line{entry, Line::Entry, k, {}});
        }
    }

    const QByteArray out = serialize(doc);

    // A value written again as it is changes nothing: no rewrite, no wait for the disk. The
    // program writes its selections at every exit, mostly unchanged.
    if (out == before && QFileInfo::exists(file)) return true;

    // Replaced only once every byte of the new content is on the disk: on a full disk the old file
    // stays as it was and the write reports failure.
    if (!fs::writeBytes(file, out, /*ownerOnly=*/true)) return false;
    // What was written is what the next read finds, without reading it back.
    if (const auto stamp = stampOf(file)) {
        for (Line& line : doc.lines) line = parseLine(line.raw);
        cache().insert(file, Cached{*stamp, nowNs(), out, std::move(doc)});
    }
    return true;
}

namespace {
constexpr qsizetype kMaxKeptEntries = 256;

bool plainText(const QString& text) {
    for (QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f ||
            c == QChar::ReplacementCharacter)
            return false;
    return true;
}
}  // namespace

QString setAsideIfDamaged(const QString& file) {
    const auto stamp = stampOf(file);
    if (!stamp) return {};
    Document doc;
    {
        const QMutexLocker lock(&cacheMutex);
        // A file far beyond the limit is not read whole: what a sound file could hold is enough to
        // find every entry worth keeping.
        if (stamp->size > kMaxFileBytes) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) doc = parse(f.read(16 * kMaxFileBytes));
        } else {
            doc = current(file).doc;
        }
    }
    bool damaged = stamp->size > kMaxFileBytes;
    // The entries that can be kept: readable, within the limits, the first of each name.
    struct Entry {
        QString section, key, value;
    };
    QList<Entry> kept;
    QSet<QString> seen;
    QString section;
    for (const Line& line : doc.lines) {
        if (line.kind == Line::Section) {
            section = line.name;
            continue;
        }
        if (line.kind != Line::Entry) continue;
        if (encodeText(line.value).size() > kMaxValueBytes) {
            damaged = true;
            continue;
        }
        // Damage shows as control characters; a configuration never holds them, nor hundreds of
        // entries.
        if (section.isEmpty() || encodeText(section).size() > kMaxValueBytes ||
            encodeText(line.name).size() > kMaxValueBytes || !plainText(section) ||
            !plainText(line.name) || !plainText(line.value) || kept.size() >= kMaxKeptEntries)
            continue;
        const QString id = section.toLower() + u'\n' + line.name.toLower();
        if (seen.contains(id)) continue;
        seen.insert(id);
        kept.append({section, line.name, line.value});
    }
    if (!damaged) return {};

    QString aside = file + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = file + QStringLiteral(".damaged-%1").arg(n);
    // The kept entries in one new file, each under its section in the order they came.
    QStringList sections;
    QHash<QString, QByteArray> bodies;
    for (const Entry& e : std::as_const(kept)) {
        const QString id = e.section.toLower();
        if (!bodies.contains(id)) {
            sections << e.section;
            bodies.insert(id, encodeText(u'[' + e.section + u']') + "\r\n");
        }
        bodies[id] += encodeText(e.key) + '=' + encodeText(e.value) + "\r\n";
    }
    QByteArray out;
    for (const QString& section : std::as_const(sections)) out += bodies.value(section.toLower());

    if (!QFile::rename(file, aside)) return {};
    fs::makePrivate(aside);
    if (!out.isEmpty()) fs::writeBytes(file, out, /*ownerOnly=*/true);
    return aside;
}

bool remove(const QString& file, const QString& section, const QString& key) {
    const QMutexLocker lock(&cacheMutex);
    Document doc = current(file).doc;
    const qsizetype header = findSection(doc, trimBlanks(section));
    if (header < 0) return true;
    bool found = false;
    for (qsizetype i = sectionEnd(doc, header) - 1; i > header; --i) {
        if (doc.lines[i].kind == Line::Entry && sameName(doc.lines[i].name, trimBlanks(key))) {
            doc.lines.removeAt(i);
            found = true;
        }
    }
    if (!found) return true;
    const QByteArray out = serialize(doc);
    if (!fs::writeBytes(file, out, /*ownerOnly=*/true)) return false;
    if (const auto stamp = stampOf(file))
        cache().insert(file, Cached{*stamp, nowNs(), out, std::move(doc)});
    return true;
}

}  // namespace profile
