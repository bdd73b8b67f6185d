#include "report/PdfExport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

namespace report {
namespace {
// Device units per inch: fine enough for hairlines, with no cost (a PDF is vector).
constexpr int kResolution = 720;

// Every character the pages show.
QSet<char16_t> drawnCharacters(const LaidOut& laid) {
    QString all =
        laid.document().title + laid.document().subtitle + QStringLiteral("第页，共0123456789");
    for (const Block& block : laid.document().blocks) {
        if (const auto* t = std::get_if<Table>(&block)) {
            all += t->headers.join(QString());
            for (const QStringList& row : t->rows) all += row.join(QString());
        } else if (const auto* h = std::get_if<Heading>(&block)) {
            all += h->text;
        } else if (const auto* p = std::get_if<Paragraph>(&block)) {
            all += p->text;
        } else if (const auto* c = std::get_if<BarChart>(&block)) {
            all += c->title + c->labels.join(QString()) + c->unit;
        } else if (const auto* g = std::get_if<Signature>(&block)) {
            all += g->captions.join(QString());
        }
    }
    QSet<char16_t> chars;
    for (const QChar c : all) chars.insert(c.unicode());
    return chars;
}

// Qt names each glyph of an embedded font after the lowest character the font maps to it, and
// the Chinese fonts draw the Kangxi radicals (U+2E80 to U+2FDF) with the glyphs of the ideographs
// they stand for: copied, searched or read-aloud text would say ⾼ (U+2FBC) where the page shows
// 高. The radicals that share a glyph with a character the pages drew are that character.
QHash<char16_t, char16_t> radicalsDrawnAs(const QSet<char16_t>& drawn) {
    const QRawFont font = QRawFont::fromFont(documentFont(9));
    QHash<quint32, char16_t> radicalOfGlyph;
    for (char16_t r = 0x2E80; r <= 0x2FDF; ++r) {
        const QList<quint32> glyph = font.glyphIndexesForString(QString(QChar(r)));
        if (!glyph.isEmpty() && glyph.first() != 0 && !radicalOfGlyph.contains(glyph.first()))
            radicalOfGlyph.insert(glyph.first(), r);
    }
    QHash<char16_t, char16_t> fix;
    for (const char16_t c : drawn) {
        if (c < 0x3000) continue;
        const QList<quint32> glyph = font.glyphIndexesForString(QString(QChar(c)));
        if (glyph.isEmpty()) continue;
        const auto radical = radicalOfGlyph.constFind(glyph.first());
        if (radical != radicalOfGlyph.constEnd() && !drawn.contains(*radical))
            fix.insert(*radical, c);
    }
    return fix;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Rewrites the characters of the ToUnicode maps in place: "<2FBC>" becomes "<9AD8>", the same
// number of bytes, so no offset of the file's cross-reference table moves.
void restoreIdeographs(QByteArray& pdf, const QHash<char16_t, char16_t>& fix) {
    if (fix.isEmpty()) return;
    auto rewrite = [&pdf, &fix](qsizetype at) {  // at: the '<' of a four-digit token
        int value = 0;
        for (int i = 1; i <= 4; ++i) value = value * 16 + hexValue(pdf.at(at + i));
        const auto to = fix.constFind(char16_t(value));
        if (to == fix.constEnd()) return;
        const QByteArray hex = QByteArray::number(int(*to), 16).toUpper().rightJustified(4, '0');
        for (int i = 0; i < 4; ++i) pdf[at + 1 + i] = hex.at(i);
    };
    // A token "<hhhh>" at `at`, or -1.
    auto token = [&pdf](qsizetype from, qsizetype end, qsizetype* next) -> qsizetype {
        qsizetype i = from;
        while (i < end && pdf.at(i) != '<' && pdf.at(i) != '[') ++i;
        if (i >= end) return *next = end, -1;
        if (pdf.at(i) == '[') return *next = i + 1, -2;
        qsizetype close = pdf.indexOf('>', i);
        if (close < 0 || close > end) return *next = end, -1;
        *next = close + 1;
        return close - i == 5 ? i : -3;  // -3: a token of another length (not rewritten)
    };
    for (const QByteArray section : {QByteArray("beginbfrange"), QByteArray("beginbfchar")}) {
        const bool range = section == "beginbfrange";
        const QByteArray endWord = range ? "endbfrange" : "endbfchar";
        for (qsizetype begin = pdf.indexOf(section); begin >= 0;
             begin = pdf.indexOf(section, begin + 1)) {
            const qsizetype end = pdf.indexOf(endWord, begin);
            if (end < 0) break;
            qsizetype at = begin + section.size();
            while (at < end) {
                // bfrange: <first> <last> then <unicode> or [<unicode> ...]; bfchar: <cid>
                // <unicode>
                qsizetype next = at;
                const qsizetype first = token(at, end, &next);
                if (first == -1) break;
                if (!range) {
                    const qsizetype uni = token(next, end, &next);
                    if (uni >= 0) rewrite(uni);
                    at = next;
                    continue;
                }
                qsizetype last = token(next, end, &next);
                const qsizetype what = token(next, end, &next);
                if (what == -2) {  // an array: one character per code
                    while (next < end && pdf.at(next) != ']') {
                        const qsizetype uni = token(next, end, &next);
                        if (uni >= 0)
                            rewrite(uni);
                        else if (uni == -1)
                            break;
                        while (next < end && (pdf.at(next) == ' ' || pdf.at(next) == '\n')) ++next;
                    }
                    ++next;
                } else if (what >= 0 && first >= 0 && last >= 0 &&
                           pdf.mid(first, 6) == pdf.mid(last, 6)) {
                    rewrite(what);  // a single code; a run of codes stays as it is
                }
                at = next;
            }
        }
    }
}
}  // namespace

QString writePdf(const LaidOut& laid, const QString& path, const Progress& progress) {
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件“%1”：%2").arg(shown, file.errorString());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("Zevrin2.1"));
        writer.setTitle(laid.document().title);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         laid.orientation() == Orientation::Landscape
                                             ? QPageLayout::Landscape
                                             : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return QStringLiteral("无法生成PDF文件“%1”。").arg(shown);
        }
        const QRectF page(0, 0, writer.width(), writer.height());
        for (int i = 0; i < laid.pageCount(); ++i) {
            if (i > 0) writer.newPage();
            laid.paint(painter, i, page);
            if (progress) progress(i + 1, laid.pageCount());
        }
        painter.end();
    }
    QByteArray pdf = buffer.buffer();
    restoreIdeographs(pdf, radicalsDrawnAs(drawnCharacters(laid)));
    file.write(pdf);
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        const QStorageInfo volume(QFileInfo(path).absolutePath());
        if (volume.isValid() && volume.bytesAvailable() < 1024 * 1024)
            return QStringLiteral("磁盘已满，PDF文件“%1”没有保存。").arg(shown);
        return QStringLiteral("PDF文件“%1”没有保存：%2").arg(shown, file.errorString());
    }
    return {};
}

}  // namespace report
