#pragma once

#include <QString>

// Windows profile files ("[section]", "key=value"), GBK on disk. A missing file, section or key
// reads as empty text. A write keeps every other line in its order and replaces the file
// atomically, so a crash never leaves a truncated configuration file.
namespace profile {
QString read(const QString& file, const QString& section, const QString& key);
int readInt(const QString& file, const QString& section, const QString& key);  // 0 if not a number
bool write(const QString& file, const QString& section, const QString& key, const QString& value);
}  // namespace profile
