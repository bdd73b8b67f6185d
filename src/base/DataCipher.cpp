/*
 * Both directions build a DES context from the key text through makeKey and run Nettle's CBC in
 * place over a copy of the data. desDecipher checks the length before deciphering and the padding
 * after.
 */
#include "base/DataCipher.h"

#include <nettle/cbc.h>
#include <nettle/des.h>

#include <array>
#include <cstring>

namespace platform {

namespace {

des_ctx makeKey(const QByteArray& keyText) {
    std::array<uint8_t, DES_KEY_SIZE> key{};
    // Byte i is folded into key[i % 8]: a 10-byte text XORs its bytes 8 and 9 into key[0] and
    // key[1].
    for (qsizetype i = 0; i < keyText.size(); ++i) key[i % DES_KEY_SIZE] ^= uint8_t(keyText[i]);
    des_fix_parity(key.size(), key.data(), key.data());
    des_ctx ctx;
    // A weak key still enciphers; the key is a fixed setting, not a secret worth refusing over.
    des_set_key(&ctx, key.data());
    return ctx;
}

}  // namespace

QByteArray desEncipher(const QByteArray& plain, const QByteArray& keyText) {
    const des_ctx ctx = makeKey(keyText);
    // pad runs from 1 to 8, never 0. A 13-byte text gets three bytes of value 3, and a 16-byte
    // text gets a whole block of 8s.
    const int pad = DES_BLOCK_SIZE - int(plain.size() % DES_BLOCK_SIZE);
    QByteArray data = plain + QByteArray(pad, char(pad));
    // Nettle advances the IV as it works, so each call starts from its own zeroed copy.
    std::array<uint8_t, DES_BLOCK_SIZE> iv{};
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv.data(),
                size_t(data.size()), bytes, bytes);
    return data;
}

std::optional<QByteArray> desDecipher(const QByteArray& cipher, const QByteArray& keyText) {
    // desEncipher always emits at least one whole block.
    if (cipher.isEmpty() || cipher.size() % DES_BLOCK_SIZE != 0) return std::nullopt;
    const des_ctx ctx = makeKey(keyText);
    QByteArray data = cipher;
    std::array<uint8_t, DES_BLOCK_SIZE> iv{};
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, iv.data(),
                size_t(data.size()), bytes, bytes);
    const int pad = uint8_t(data.back());
    if (pad < 1 || pad > DES_BLOCK_SIZE) return std::nullopt;
    // Every padding byte must equal the count, not only the last one.
    for (qsizetype i = data.size() - pad; i < data.size(); ++i) {
        if (uint8_t(data[i]) != pad) return std::nullopt;
    }
    data.chop(pad);
    return data;
}

}  // namespace platform
