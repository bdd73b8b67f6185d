/*
 * Wraps the shared text codec with the GBK charset for encoding, decoding and validity checks, and
 * builds GBK byte counting, byte-limited truncation and full-width to half-width mapping on top of
 * it.
 */
#include "base/GbkText.h"

#include "base/TextCodec.h"

namespace gbk {

using textcodec::Charset;

QByteArray encode(const QString& text) { return textcodec::encode(Charset::Gbk, text); }

QString decode(const QByteArray& bytes) { return textcodec::decode(Charset::Gbk, bytes); }

bool isValid(const QByteArray& bytes) {
    bool ok = false;
    // Only the success flag from decoding is used; the decoded text is thrown away.
    textcodec::decode(Charset::Gbk, bytes, &ok);
    return ok;
}

int byteLength(const QString& text) {
    // ASCII is one byte in GBK; only the rest needs the encoder.
    int n = 0;
    bool allAscii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            allAscii = false;
            break;
        }
        ++n;
    }
    return allAscii ? n : int(encode(text).size());
}

QString truncate(const QString& text, int maxBytes) {
    if (maxBytes <= 0) return {};
    // The size test can accept short text without encoding it at all.
    if (text.size() * 4 <= maxBytes || byteLength(text) <= maxBytes) return text;
    // Walk whole characters (surrogate pairs together) and stop before the one that would not fit.
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        // A high surrogate in the last position has no partner, so it is taken alone.
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int bytes = text.at(i).unicode() < 0x80 ? 1 : int(encode(text.mid(i, len)).size());
        if (used + bytes > maxBytes) break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

QString toHalfWidth(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == 0x3000) {
            c = QChar(u' ');
        } else if (u >= 0xFF01 && u <= 0xFF5E) {
            // Subtracting 0xFEE0 maps U+FF01..U+FF5E onto ASCII U+0021..U+007E, so U+FF21 becomes
            // 0x41, 'A'.
            c = QChar(char16_t(u - 0xFEE0));
        }
    }
    return out;
}

}  // namespace gbk
