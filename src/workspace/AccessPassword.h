#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The access password is kept in the main configuration file, section "初始化", key "数据": its
// GBK bytes enciphered with the data cipher under the access key, then Base64 on one line.
//
// The access key is a setting of its own (section "初始化", key "密钥"), created with its first
// value when missing. Keep in mind that it sits in the same file as the value it hides: the stored
// form keeps the password from being read at a glance, nothing more. The vault's contents are
// protected by the vault table's own encryption, whose password this is.
namespace vault {

inline const QString kInitSection = QStringLiteral("初始化");
inline const QString kPasswordKey = QStringLiteral("数据");
inline const QString kAccessKeyKey = QStringLiteral("密钥");
// The initial access password and the recovery code are settings of the same section too, created
// with these values when missing, so that an installation can have its own.
inline const QString kInitialPasswordKey = QStringLiteral("初始密码");
inline const QString kRecoveryCodeKey = QStringLiteral("恢复码");
inline const QString kInitialAccessPassword = QStringLiteral("246813");
inline const QString kRecoveryCode = QStringLiteral("19283746501");
// A new password on its way into the vault table and the configuration (stored form as "数据").
inline const QString kPendingPasswordKey = QStringLiteral("待生效数据");

// Base64 with the standard alphabet and '=' padding, no line breaks.
QString base64Encode(const QByteArray& bytes);
// Spaces and CR LF pairs are ignored; each group of four ends at its first character outside the
// alphabet (padding or the end of the text), and a short last group shortens the output.
QByteArray base64Decode(const QString& text);

QString encodeStoredPassword(const QString& password, const QString& keyText);
// Empty optional when the value is missing or damaged, or was made under another key.
std::optional<QString> decodeStoredPassword(const QString& stored, const QString& keyText);

// The key text from the configuration file; written there with its first value when missing.
QString accessKey(const QString& configFile);
// Empty optional when the value is missing or cannot be deciphered: then no typed text matches.
std::optional<QString> readAccessPassword(const QString& configFile);
// False for a password that is not storable(), and when the file cannot be written.
bool writeAccessPassword(const QString& configFile, const QString& password);

// The settings above, each written with its first value when missing. An initial password that is
// not storable() gives the built-in one.
QString initialAccessPassword(const QString& configFile);
QString recoveryCode(const QString& configFile);

// Exactly, character for character: the vault's key is made from the text itself, so two texts
// that only look alike in GBK (where an emoji becomes '?') are different passwords.
bool samePassword(const QString& a, const QString& b);
// GBK has no bytes for some characters; a password with one of them could not be given back, so
// it is refused wherever a password is set.
bool storable(const QString& password);

// "核对密码": the typed text is the access password, the recovery code, or neither.
enum class Check { AccessPassword, RecoveryCode, Neither };
Check checkTyped(const QString& configFile, const QString& typed);

}  // namespace vault
