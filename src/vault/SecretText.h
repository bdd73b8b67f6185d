#pragma once

#include <QString>

// Secrets in QStrings: Qt frees a string's characters without overwriting them, so what leaves
// the vault is overwritten where it lies first.
namespace secret {

// Overwrites the characters of `text` in place: every QString sharing them (the text a widget
// holds and the copy it handed out) then holds zeros. Text in read-only memory (literals) is
// left alone.
inline void wipe(const QString& text) {
    auto& data = const_cast<QString&>(text).data_ptr();
    if (!data.d_ptr() || data.size == 0) return;
    volatile char16_t* p = data.data();
    for (qsizetype i = 0; i < data.size; ++i) p[i] = 0;
}

// A copy with characters of its own, for a secret kept while the one it came from is wiped.
inline QString copy(const QString& text) {
    return QString(text.constData(), text.size());
}

}  // namespace secret
