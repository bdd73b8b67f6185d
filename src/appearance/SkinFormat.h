#pragma once

#include <QByteArray>
#include <QString>

// A skin as stored in the skin table: a small header and a Qt style sheet.
//
//   bytes 0..3   ".SHE"
//   byte  4      format version (1)
//   byte  5      0
//   bytes 6..7   CRC-16 of the style sheet (qChecksum, ISO 3309), little endian
//   bytes 8..11  length of the style sheet in bytes, little endian
//   bytes 12..   the style sheet, UTF-8
//
// The header lets the engine refuse a block that is empty, cut short or not a skin at all, so such
// data leaves the normal look instead of half a style.
namespace skinformat {
QByteArray pack(const QString& styleSheet);
// The style sheet, or an empty string when the block is not a usable skin.
QString unpack(const QByteArray& bytes);
}  // namespace skinformat
