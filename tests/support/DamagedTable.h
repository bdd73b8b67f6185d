#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Damages, in place, the record of a table file that holds `value` as the whole value of a text
// field: the record's header then claims more bytes for that field than the record has, as a torn
// write or a bad sector leaves it. The file still opens; reading the records fails. False when the
// value is not in the file exactly once.
inline bool damageRecordHolding(const QString& tablePath, const QString& value) {
    const QByteArray text = value.toUtf8();
    QFile f(tablePath);
    if (text.isEmpty() || text.size() > 8000 || !f.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(text);
    if (at < 0 || bytes.indexOf(text, at + 1) >= 0) return false;
    // The field's type (13 + 2 * length, a variable-length integer) sits in the record's header,
    // in front of the values.
    const int type = 13 + 2 * int(text.size());
    QByteArray code;
    if (type >= 0x80) code.append(char(0x80 | (type >> 7)));
    code.append(char(type & 0x7F));
    const qsizetype typeAt = bytes.lastIndexOf(code, at - 1);
    if (typeAt < 0 || at - typeAt > 2048) return false;
    // The same number of bytes, a far larger length.
    if (code.size() == 1)
        bytes[typeAt] = char(0x7F);
    else
        bytes[typeAt] = char(0xFF);
    return f.seek(0) && f.write(bytes) == bytes.size();
}
