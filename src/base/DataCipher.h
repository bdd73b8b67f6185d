#pragma once

#include <QByteArray>
#include <optional>

// The data cipher of stored secrets in configuration values: DES (Nettle), CBC with a zero IV and
// PKCS#7 padding. The 8-byte key is the key text's bytes, zero-padded (longer texts folded in by
// XOR), with DES parity set. Deterministic on purpose: the same text always gives the same value.
namespace platform {
QByteArray desEncipher(const QByteArray& plain, const QByteArray& keyText);
// Empty optional when the length or the padding is wrong (a damaged value or another key).
std::optional<QByteArray> desDecipher(const QByteArray& cipher, const QByteArray& keyText);
}  // namespace platform
