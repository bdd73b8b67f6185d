#pragma once

#include <QString>

// Windows profile files ("[section]", "key=value"), GBK on disk. A missing file, section or key
// reads as empty text. A write keeps every other line in its order and replaces the file
// atomically, so a crash never leaves a truncated configuration file. The files hold the access
// password: they are private to the user (fs::makePrivate).
//
// A file is read from the disk once and kept in memory; it is read again only when it changed on
// the disk (another program, a test), which one look at its size and times tells.
namespace profile {
QString read(const QString& file, const QString& section, const QString& key);
int readInt(const QString& file, const QString& section, const QString& key);  // 0 if not a number
bool write(const QString& file, const QString& section, const QString& key, const QString& value);
// Takes the key's line out of the section (a value that only stands for a moment must not leave an
// empty "key=" behind). True when the key is not there (any more).
bool remove(const QString& file, const QString& section, const QString& key);

// No configuration this program writes comes near these; a file beyond them was damaged (or
// planted) and would slow every start down.
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;
inline constexpr int kMaxValueBytes = 4096;

// A file over kMaxFileBytes, or with a value over kMaxValueBytes, is moved aside to
// "<file>.damaged" (or "<file>.damaged-2", ... when that name is taken) and a new file takes its
// place holding every entry that could be read and is within the limits. Gives the path the damaged
// file was kept at, or empty text when the file is sound or missing.
QString setAsideIfDamaged(const QString& file);
}  // namespace profile
