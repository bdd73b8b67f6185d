#pragma once

#include <QString>

#include "store/Store.h"

// Typed text never gets cut silently: a value longer than its field is refused with a message that
// names the field and its limit. Every page that writes typed text into a table asks here first.
namespace fieldfit {

// GBK bytes the text would take in the field; 0 for a field that is not text.
int bytesOf(const Field& field, const QString& text);
bool fits(const Field& field, const QString& text);

// The message for a value that does not fit, e.g.
// "“姓名”最长8个字节（一个汉字占2个字节），现在是10个字节，请缩短。"
QString message(const Field& field, const QString& text);

// The first text value of `values` (in schema order) that does not fit: its field index, or -1
// when every value fits. `message` gets the text to show.
int firstOverLimit(const Schema& schema, const Record& values, QString* message = nullptr);

// Widens every text field of `table` that `wanted` (its schema today) holds wider under the same
// name and position: a table made before its schema widened a field catches up before typed text
// of the new width is written, values untouched. False when the table cannot be written.
bool widenTo(Table& table, const Schema& wanted);

}  // namespace fieldfit
