#include "base/TextCodec.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace textcodec {

#ifdef Q_OS_WIN

namespace {
// Windows has held GB18030 as code page 54936 since XP; a system without it (Wine, for one) gets
// GBK, which holds every character the program's own texts use.
bool hasGb18030() {
    static const bool has = [] {
        const wchar_t probe[] = L"a";
        return WideCharToMultiByte(54936, 0, probe, 1, nullptr, 0, nullptr, nullptr) > 0;
    }();
    return has;
}
UINT codePage(Charset charset) {
    return charset == Charset::Gbk || !hasGb18030() ? 936 : 54936;
}
}  // namespace

QByteArray encode(Charset charset, QStringView text) {
    if (text.isEmpty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int wideLen = int(text.size());
    const UINT cp = codePage(charset);
    // Code page 54936 takes no default character; it holds every character anyway.
    const char fallback = '?';
    const char* defaultChar = cp == 936 ? &fallback : nullptr;
    const int n = WideCharToMultiByte(cp, 0, wide, wideLen, nullptr, 0, defaultChar, nullptr);
    if (n <= 0) return {};
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(cp, 0, wide, wideLen, out.data(), n, defaultChar, nullptr);
    return out;
}

QString decode(Charset charset, QByteArrayView bytes, bool* ok) {
    if (ok) *ok = true;
    if (bytes.isEmpty()) return {};
    const UINT cp = codePage(charset);
    const int len = int(bytes.size());
    int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), len, nullptr, 0);
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (n <= 0) {
        if (ok) *ok = false;
        flags = 0;
        n = MultiByteToWideChar(cp, 0, bytes.data(), len, nullptr, 0);
        if (n <= 0) return {};
    }
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(cp, flags, bytes.data(), len, reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

#else

namespace {
const char* name(Charset charset) { return charset == Charset::Gbk ? "GBK" : "GB18030"; }

// Making a converter is far dearer than using one; keep one of each per thread.
QStringEncoder& encoder(Charset charset) {
    thread_local QStringEncoder gbk(name(Charset::Gbk), QStringEncoder::Flag::Stateless);
    thread_local QStringEncoder gb18030(name(Charset::Gb18030), QStringEncoder::Flag::Stateless);
    return charset == Charset::Gbk ? gbk : gb18030;
}
}  // namespace

QByteArray encode(Charset charset, QStringView text) {
    QStringEncoder& enc = encoder(charset);
    if (!enc.isValid()) return text.toLocal8Bit();
    return enc.encode(text);
}

QString decode(Charset charset, QByteArrayView bytes, bool* ok) {
    QStringDecoder dec(name(charset), QStringDecoder::Flag::Stateless);
    if (!dec.isValid()) {
        if (ok) *ok = false;
        return QString::fromLocal8Bit(bytes);
    }
    QString text = dec.decode(bytes);
    if (ok) *ok = !dec.hasError();
    return text;
}

#endif

}  // namespace textcodec
