/*
 * Implements the roster's rules: titles from the schema, length checks measured in GBK bytes, the
 * editor's save order, the conversion of box texts into stored records, and the list's display
 * texts. check is the one place the per-field rules live; saveCheck runs it in a fixed order and
 * the record editor runs it box by box. storedValue and recordFromBoxes turn the editor's texts
 * into the values that fitCheck measures and the table stores.
 */
#include "classes/RosterRules.h"

#include <algorithm>
#include <limits>

#include "base/DateText.h"
#include "base/GbkText.h"
#include "store/FieldFit.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

namespace roster {

const QStringList& titles() {
    // The list's column titles are the roster table's field names, in schema order.
    static const QStringList t = [] {
        QStringList names;
        for (const Field& f : schemas::roster()) names << f.name;
        return names;
    }();
    return t;
}

const QList<int>& columnWidths() {
    // Fifteen widths, one per Column in order.
    static const QList<int> w{40, 50, 40, 200, 85, 85, 130, 150, 45, 45, 40, 70, 80, 80, 80};
    return w;
}

namespace {
// A mobile number has 11 digits. A landline carries its area code, and perhaps an extension,
// behind a separator: 028-12345678, (028)12345678, 028-12345678转801, up to the field's 20 bytes.
bool isPhoneText(const QString& text, int length) {
    // Any 11-byte text passes without its characters being looked at. Other lengths from 7 to 20
    // bytes need only digits plus at least one of - ( ) + 转: 028-12345678 (12 bytes, with a
    // hyphen) passes, while 12345678 has no separator and fails.
    if (length == 11) return true;
    if (length < 7 || length > 20) return false;
    bool separated = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') continue;
        if (u != u'-' && u != u'(' && u != u')' && u != u'+' && u != u'转') return false;
        separated = true;
    }
    return separated;
}
}  // namespace

QString check(Rule rule, const QString& text) {
    // Lengths are GBK bytes, so a Chinese character counts 2: 李 alone is 2 bytes and passes the
    // name rule, while a single ASCII letter (1 byte) fails it.
    const int length = gbk::byteLength(text);
    switch (rule) {
        case Rule::Name:
            return (text.isEmpty() || length == 1 || length > 20) ? kBadName : QString();
        case Rule::Gender:
            return (text == QStringLiteral("男") || text == QStringLiteral("女")) ? QString()
                                                                                  : kBadGender;
        case Rule::Phone1:
            return (!text.isEmpty() && !isPhoneText(text, length)) ? kBadPhone1 : QString();
        case Rule::Phone2:
            return (!text.isEmpty() && !isPhoneText(text, length)) ? kBadPhone2 : QString();
        case Rule::IdNumberRaw:
            // IdNumberRaw counts full-width digits as typed, 2 bytes each, so a full-width number
            // fails here even though it can pass IdNumberHalf.
            return (!text.isEmpty() && length != 18) ? kBadIdNumber : QString();
        case Rule::IdNumberHalf:
            return (!text.isEmpty() && gbk::byteLength(gbk::toHalfWidth(text)) != 18) ? kBadIdNumber
                                                                                      : QString();
        case Rule::StudentNumber:
            return (!text.isEmpty() && gbk::byteLength(gbk::toHalfWidth(text)) != 19)
                       ? kBadStudentNumber
                       : QString();
    }
    // Reached only for a value outside the enum.
    return {};
}

// Only the identity number step differs by mode: raw when adding, after half-width conversion when
// modifying. boxes.value gives an empty text for a missing field.
QString saveCheck(const QStringList& boxes, EditMode mode) {
    const struct {
        Column field;
        Rule rule;
    } order[] = {
        {Name, Rule::Name},
        {Gender, Rule::Gender},
        {Phone1, Rule::Phone1},
        {Phone2, Rule::Phone2},
        {IdNumber, mode == EditMode::Add ? Rule::IdNumberRaw : Rule::IdNumberHalf},
        {StudentNumber, Rule::StudentNumber},
    };
    for (const auto& step : order) {
        const QString message = check(step.rule, boxes.value(step.field));
        if (!message.isEmpty()) return message;
    }
    return {};
}

QString storedValue(int field, const QString& text) {
    // Address and remark keep every space. All other fields lose every ASCII space, inner ones
    // too, so 张 三 is stored as 张三; full-width spaces are not removed.
    if (field == Address || field == Remark) return text;
    // The two numbers are checked in half-width form, and their fields hold exactly that many
    // bytes: stored full-width, an accepted number would be cut in half.
    QString value = (field == IdNumber || field == StudentNumber) ? gbk::toHalfWidth(text) : text;
    value.remove(u' ');
    return value;
}

Record recordFromBoxes(int number, const QStringList& boxes) {
    Record record;
    record.reserve(kFieldCount);
    record << number;
    for (int field = Name; field < kFieldCount; ++field)
        record << storedValue(field, boxes.value(field));
    return record;
}

QString fitCheck(const Record& record) {
    QString message;
    fieldfit::firstOverLimit(schemas::roster(), record, &message);
    return message;
}

int fittedColumnWidth(int setWidth, int contentWidth, int cap) {
    // For example, set width 80 with a cap of 360: content 120 gives 120, content 500 gives 360,
    // and content 50 gives 80.
    return std::max(setWidth, std::min(contentWidth, cap));
}

int toInteger(const QString& text) {
    // Only spaces and tabs are skipped, and the digits end at the first non-digit. The value is
    // capped at INT_MAX while it is built, so "99999999999" gives 2147483647 and "-99999999999"
    // gives -2147483647.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

QString displayName(const QString& name) {
    if (gbk::byteLength(name) != 4) return name;
    // Split after the first two bytes, but only where a character ends there: "李四" and "ab李"
    // are spaced, "a李b" is left alone rather than shown with half a character.
    int bytes = 0;
    // Bytes are summed one character at a time: "ab李" reaches 2 after b and becomes "ab  李", while
    // "a李b" goes from 1 to 3 and breaks out unchanged.
    for (qsizetype i = 0; i < name.size(); ++i) {
        bytes += gbk::byteLength(name.mid(i, 1));
        if (bytes == 2) return name.left(i + 1) + QStringLiteral("  ") + name.mid(i + 1);
        if (bytes > 2) break;
    }
    return name;
}

QList<QStringList> listRows(const QList<Record>& records, Numbering numbering) {
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (qsizetype k = 0; k < records.size(); ++k) {
        const Record& record = records[k];
        QStringList row;
        row.reserve(kFieldCount);
        // Position numbering counts from 1 in list order whatever the stored 序号 is; Stored shows
        // the stored value as an integer.
        row << (numbering == Numbering::Position ? QString::number(k + 1)
                                                 : QString::number(record.value(Number).toInt()));
        row << displayName(record.value(Name).toString());
        for (int field = Gender; field < kFieldCount; ++field)
            row << record.value(field).toString();
        rows << row;
    }
    return rows;
}

QStringList names(const QList<Record>& records) {
    QStringList result;
    result.reserve(records.size());
    for (const Record& record : records) result << record.value(Name).toString();
    return result;
}

QString semesterFolder(const Workspace& ws, const QString& semester) {
    return ws.classArea() + QStringLiteral("/花名册/") + semester;
}

QString workbookPath(const Workspace& ws, const QString& semester) {
    return semesterFolder(ws, semester) + u'/' + semester + QStringLiteral("花名册.xlsx");
}

QString templateDownloadName(const QDate& date) {
    return dateText(date) + QStringLiteral("花名册模板.xlsx");
}

}  // namespace roster
