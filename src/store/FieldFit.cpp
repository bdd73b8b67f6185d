/*
 * Checks typed text against the GBK byte limits of text fields before it is written, and widens
 * the text fields of a stored table to the limits of the current schema.
 */
#include "store/FieldFit.h"

#include "base/GbkText.h"

namespace fieldfit {

int bytesOf(const Field& field, const QString& text) {
    return field.type == FieldType::Text ? gbk::byteLength(text) : 0;
}

bool fits(const Field& field, const QString& text) {
    // Fields that are not text have no byte limit. For text, 8 UTF-16 units in a 20-byte field
    // give 16 ≤ 20 and pass without any encoding. 12 units give 24, so the text is encoded and its
    // GBK bytes are counted.
    if (field.type != FieldType::Text) return true;
    // No UTF-16 unit takes more than two GBK bytes: most values need no encoding at all.
    return text.size() * 2 <= field.maxLength || bytesOf(field, text) <= field.maxLength;
}

QString message(const Field& field, const QString& text) {
    return QStringLiteral("“%1”最长%2个字节（一个汉字占2个字节），现在是%3个字节，请缩短。")
        .arg(field.name)
        .arg(field.maxLength)
        .arg(bytesOf(field, text));
}

int firstOverLimit(const Schema& schema, const Record& values, QString* msg) {
    // Stops at the shorter of the schema and the record, and skips fields that are not text.
    for (int i = 0; i < schema.size() && i < values.size(); ++i) {
        const Field& field = schema.at(i);
        if (field.type != FieldType::Text) continue;
        const QString text = values.at(i).toString();
        if (!fits(field, text)) {
            if (msg) *msg = message(field, text);
            return i;
        }
    }
    return -1;
}

bool widenTo(Table& table, const Schema& wanted) {
    const Schema have = table.schema();
    // A field is widened only if both sides are text, the names match exactly at the same
    // position, and the wanted limit is larger. Nothing is ever narrowed. The first failure stops
    // the loop, and fields widened before it stay widened.
    for (int i = 0; i < int(wanted.size()) && i < int(have.size()); ++i) {
        if (have[i].type != FieldType::Text || wanted[i].type != FieldType::Text ||
            have[i].name != wanted[i].name || have[i].maxLength >= wanted[i].maxLength)
            continue;
        if (!table.widenText(i, wanted[i].maxLength)) return false;
    }
    return true;
}

}  // namespace fieldfit
