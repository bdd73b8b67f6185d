#pragma once

#include <QByteArray>
#include <QString>

// Text lengths and limits count bytes of the GBK form, so a Chinese character counts 2.
namespace gbk {
QByteArray encode(const QString& text);   // characters GBK lacks become '?'
QString decode(const QByteArray& bytes);  // invalid sequences become U+FFFD, never a crash
bool isValid(const QByteArray& bytes);
int byteLength(const QString& text);
// The longest prefix of whole characters that fits in maxBytes GBK bytes.
QString truncate(const QString& text, int maxBytes);
// Full-width letters, digits and signs to ASCII; the ideographic space to a space.
QString toHalfWidth(const QString& text);
}  // namespace gbk
