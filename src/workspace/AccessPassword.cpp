/*
 * Keeps the access password in the configuration file and checks typed text against it. Writing
 * encodes the password as GBK, enciphers it under the access key and turns it into Base64; reading
 * reverses those steps. The helper behind the access key, initial password and recovery code
 * returns the file's value, or writes the built-in first value when the file's value is empty. A
 * password that GBK cannot carry is refused before anything is written.
 */
#include "workspace/AccessPassword.h"

#include "base/DataCipher.h"
#include "base/GbkText.h"
#include "base/ProfileFile.h"

namespace vault {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The key every installation started with; the setting is created with it so that values written
// before the setting existed stay readable.
const QString kFirstAccessKey = QStringLiteral("Q7RZ2K");

// Gives a Base64 character's 6-bit value, or -1 for anything outside the alphabet, '=' included.
int sextet(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return u - u'A';
    if (u >= u'a' && u <= u'z') return u - u'a' + 26;
    if (u >= u'0' && u <= u'9') return u - u'0' + 52;
    if (u == u'+') return 62;
    if (u == u'/') return 63;
    return -1;
}

}  // namespace

QString base64Encode(const QByteArray& bytes) {
    QString out;
    // Each group of up to three bytes becomes four characters: 4 bytes reserve (4+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype n = std::min<qsizetype>(3, bytes.size() - i);
        // The uint8_t cast keeps bytes above 0x7F from sign-extending into the upper bits.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (n > 1) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (n > 2) v |= uint32_t(uint8_t(bytes[i + 2]));
        out += QChar(kAlphabet[(v >> 18) & 63]);
        out += QChar(kAlphabet[(v >> 12) & 63]);
        // For the single byte 0x4D, v is 0x4D0000 and the output is "TQ==".
        out += n > 1 ? QChar(kAlphabet[(v >> 6) & 63]) : QChar(u'=');
        out += n > 2 ? QChar(kAlphabet[v & 63]) : QChar(u'=');
    }
    return out;
}

QByteArray base64Decode(const QString& text) {
    // A value copied by hand may come with spaces or broken across lines.
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') clean += c;
    }
    QByteArray out;
    out.reserve(clean.size() / 4 * 3 + 3);
    for (qsizetype i = 0; i < clean.size(); i += 4) {
        uint32_t v = 0;
        int k = 0;
        // A group ends at its first character outside the alphabet, but i still advances by four,
        // so the rest of that group is skipped.
        while (k < 4 && i + k < clean.size()) {
            const int s = sextet(clean[i + k]);
            if (s < 0) break;
            v |= uint32_t(s) << (18 - 6 * k);
            ++k;
        }
        // k characters carry k - 1 whole bytes (6k bits).
        if (k >= 2) out += char((v >> 16) & 0xFF);
        // "TQ==" stops at k = 2 and gives back the one byte 0x4D.
        if (k >= 3) out += char((v >> 8) & 0xFF);
        if (k >= 4) out += char(v & 0xFF);
    }
    return out;
}

QString encodeStoredPassword(const QString& password, const QString& keyText) {
    // Enciphering works on the GBK bytes of both password and key, so decoding must use the same
    // key text.
    return base64Encode(platform::desEncipher(gbk::encode(password), gbk::encode(keyText)));
}

std::optional<QString> decodeStoredPassword(const QString& stored, const QString& keyText) {
    const auto plain = platform::desDecipher(base64Decode(stored), gbk::encode(keyText));
    // A failed decipher is passed on as an empty optional rather than as empty text.
    if (!plain) return std::nullopt;
    return gbk::decode(*plain);
}

namespace {
QString setting(const QString& configFile, const QString& key, const QString& first) {
    const QString value = profile::read(configFile, kInitSection, key);
    // An empty value counts as missing and is overwritten with the first value.
    if (!value.isEmpty()) return value;
    profile::write(configFile, kInitSection, key, first);
    return first;
}
}  // namespace

QString accessKey(const QString& configFile) {
    return setting(configFile, kAccessKeyKey, kFirstAccessKey);
}

QString initialAccessPassword(const QString& configFile) {
    // A value edited into the file that the stored form cannot hold would give a vault whose
    // password no typed text matches.
    const QString configured = setting(configFile, kInitialPasswordKey, kInitialAccessPassword);
    // The built-in initial password is returned, but the unstorable value stays in the file.
    return storable(configured) ? configured : kInitialAccessPassword;
}

QString recoveryCode(const QString& configFile) {
    return setting(configFile, kRecoveryCodeKey, kRecoveryCode);
}

bool samePassword(const QString& a, const QString& b) {
    return a == b;
}

bool storable(const QString& password) {
    // A character that GBK lacks comes back changed after the round trip, so the comparison fails.
    return gbk::decode(gbk::encode(password)) == password;
}

Check checkTyped(const QString& configFile, const QString& typed) {
    const std::optional<QString> password = readAccessPassword(configFile);
    // The access password is tried first, so text equal to both counts as the access password.
    // When the stored password cannot be read, only the recovery code can match.
    if (password && samePassword(typed, *password)) return Check::AccessPassword;
    if (samePassword(typed, recoveryCode(configFile))) return Check::RecoveryCode;
    return Check::Neither;
}

std::optional<QString> readAccessPassword(const QString& configFile) {
    const QString stored = profile::read(configFile, kInitSection, kPasswordKey);
    if (stored.isEmpty()) return std::nullopt;
    return decodeStoredPassword(stored, accessKey(configFile));
}

bool writeAccessPassword(const QString& configFile, const QString& password) {
    // The check comes before the write, so a refused password leaves the stored value untouched.
    if (!storable(password)) return false;
    return profile::write(configFile, kInitSection, kPasswordKey,
                          encodeStoredPassword(password, accessKey(configFile)));
}

}  // namespace vault
