/*
 * Packs a style sheet into the stored skin block and reads one back, returning an empty string for
 * any block whose magic, version, length, checksum or text does not hold up.
 */
#include "appearance/SkinFormat.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {
constexpr char kMagic[4] = {'.', 'S', 'H', 'E'};
constexpr char kVersion = 1;
constexpr qsizetype kHeaderSize = 12;
}  // namespace

namespace skinformat {

QByteArray pack(const QString& styleSheet) {
    const QByteArray sheet = styleSheet.toUtf8();
    // The header starts as twelve zero bytes, which leaves byte 5 at zero; a three-byte sheet
    // gives a 15-byte block with the length field 03 00 00 00.
    QByteArray bytes(kHeaderSize, '\0');
    char* h = bytes.data();
    std::copy(std::begin(kMagic), std::end(kMagic), h);
    h[4] = kVersion;
    qToLittleEndian<quint16>(qChecksum(sheet), h + 6);
    qToLittleEndian<quint32>(quint32(sheet.size()), h + 8);
    return bytes + sheet;
}

QString unpack(const QByteArray& bytes) {
    // A block of exactly twelve bytes is refused as well: it carries no sheet at all.
    if (bytes.size() <= kHeaderSize || !bytes.startsWith(QByteArrayView(kMagic, 4)) ||
        bytes[4] != kVersion)
        return {};
    const char* h = bytes.constData();
    const quint32 length = qFromLittleEndian<quint32>(h + 8);
    // The stored length must match the bytes after the header exactly, so a block cut short or
    // with extra bytes appended is refused.
    if (length != quint32(bytes.size() - kHeaderSize)) return {};
    const QByteArrayView sheet(h + kHeaderSize, length);
    if (qChecksum(sheet) != qFromLittleEndian<quint16>(h + 6)) return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(sheet);
    // Text that is not valid UTF-8, or holds only white space, counts as no skin.
    if (utf8.hasError() || text.trimmed().isEmpty()) return {};
    return text;
}

}  // namespace skinformat
