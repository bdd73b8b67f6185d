#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The Chinese code pages the program's files use, converted the same way on every system: through
// ICU (Qt's named codecs) on Linux, through the system's code pages 936 and 54936 on Windows,
// where Qt has no named codecs.
namespace textcodec {

enum class Charset { Gbk, Gb18030 };

// Characters the charset lacks become '?'.
QByteArray encode(Charset charset, QStringView text);
// Invalid sequences become U+FFFD; `ok`, when given, says whether there were none.
QString decode(Charset charset, QByteArrayView bytes, bool* ok = nullptr);

}  // namespace textcodec
