/*
 * Implements the leave rules behind the page and the list. check tests an Entry in a fixed order,
 * records turns it into one Record per student, and cellText, listRow, listTitles and listWidths
 * give the list's eight columns. Hours and minutes stay as typed text in the records; only the
 * period test parses them, through wholeNumber and moment.
 */
#include "classes/LeaveRules.h"

#include <QDateTime>
#include <optional>

#include "store/FieldFit.h"
#include "workspace/Workspace.h"

namespace leave {
namespace {

// A whole number of 0..max written in ASCII digits only ("08" is 8; " 8", "8.5", "-1" are not).
std::optional<int> wholeNumber(const QString& text, int max) {
    if (text.isEmpty()) return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // Stopping as soon as the value passes max also stops long digit strings from overflowing:
        // for max 23, "0012" gives 12, while "24" fails on its second digit.
        value = value * 10 + (c.unicode() - u'0');
        if (value > max) return std::nullopt;
    }
    return value;
}

// The moment the date and the typed hour and minute name, or nothing when one is not usable.
std::optional<QDateTime> moment(const QDate& date, const QString& hour, const QString& minute) {
    const auto h = wholeNumber(hour, 23);
    const auto m = wholeNumber(minute, 59);
    if (!date.isValid() || !h || !m) return std::nullopt;
    // QTime is valid here because h and m were already kept to 0..23 and 0..59.
    return QDateTime(date, QTime(*h, *m));
}

bool periodAccepted(const Entry& e) {
    // The same texts on the same day is no period at all. Only the exact texts count here: "5"
    // and "05" differ, so such an entry passes this test.
    if (e.startDate == e.endDate && e.startHour == e.endHour && e.startMinute == e.endMinute)
        return false;
    const auto start = moment(e.startDate, e.startHour, e.startMinute);
    const auto end = moment(e.endDate, e.endHour, e.endMinute);
    // Example on one day: start "8","30" and end "8","05" gives start after end, refused; start
    // "8","30" and end "08","30" passes the text test and gives equal moments, which are accepted.
    return start && end && *start <= *end;
}

}  // namespace

QString contactText(const Contacts& c) {
    QString text;
    // Parts are appended in a fixed order, each with a leading "+"; with nothing ticked the text
    // is empty.
    if (c.office) text += QStringLiteral("+办公室电话联系");
    if (c.teacher) text += QStringLiteral("+班主任电话联系");
    if (c.wechat) text += QStringLiteral("+家长微信联系");
    if (c.studentPhone) text += QStringLiteral("+学生的电话联系");
    return text;
}

QString check(const Entry& entry) {
    if (entry.students.isEmpty()) return kNoStudents;
    // Blanks alone (ASCII or the ideographic space) are no reason either.
    if (entry.reason.trimmed().isEmpty()) return kNoReason;
    if (!periodAccepted(entry)) return kBadPeriod;
    if (!entry.contacts.any()) return kNoContact;
    // Typed text is never cut: a value longer than its field is named with its limit.
    QString message;
    // The records are built with countBefore 0 just for the length test, so each student's record,
    // and with it each name, is checked.
    for (const Record& r : records(entry, 0))
        if (fieldfit::firstOverLimit(schemas::leave(), r, &message) >= 0) return message;
    return {};
}

QList<Record> records(const Entry& e, int countBefore) {
    const QString contact = contactText(e.contacts);
    // Dates are stored at midnight; the time of day lives only in the hour and minute text fields.
    const QDateTime start(e.startDate, QTime(0, 0));
    const QDateTime end(e.endDate, QTime(0, 0));
    QList<Record> out;
    out.reserve(e.students.size());
    for (int j = 0; j < e.students.size(); ++j) {
        Record r(kFieldCount);
        // Numbers continue from countBefore: 5 before and three students give 6, 7 and 8.
        r[Number] = countBefore + j + 1;
        r[Student] = e.students.at(j);
        r[Reason] = e.reason;
        r[StartDate] = start;
        r[StartHour] = e.startHour;
        r[StartMinute] = e.startMinute;
        r[EndDate] = end;
        r[EndHour] = e.endHour;
        r[EndMinute] = e.endMinute;
        r[Contact] = contact;
        // Every new record starts as kAway, the text LeaveSummary reads as not yet back.
        r[Returned] = kAway;
        r[Remarks] = e.remarks;
        out << r;
    }
    return out;
}

QString periodText(const QDate& date, const QString& hour, const QString& minute) {
    QString text;
    // An invalid date leaves only the time part, such as "8时30分".
    if (date.isValid())
        text = QString::number(date.month()) + u'月' + QString::number(date.day()) + u'日';
    return text + hour + u'时' + minute + u'分';
}

QString cellText(int position, const Record& r, int column) {
    auto text = [&r](int field) { return r.value(field).toString(); };
    auto date = [&r](int field) { return r.value(field).toDateTime().date(); };
    switch (column) {
        case 0:
            // Column 0 is the position passed in, not the stored Number field.
            return QString::number(position);
        case 1:
            return text(Student);
        case 2:
            return text(Reason);
        case 3:
            return text(Contact);
        case 4:
            return periodText(date(StartDate), text(StartHour), text(StartMinute));
        case 5:
            return periodText(date(EndDate), text(EndHour), text(EndMinute));
        case 6:
            return text(Returned);
        case 7:
            return text(Remarks);
    }
    // Any column outside 0..7 gives empty text.
    return {};
}

QStringList listRow(int position, const Record& r) {
    QStringList row;
    for (int c = 0; c < listTitles().size(); ++c) row << cellText(position, r, c);
    return row;
}

const QStringList& listTitles() {
    // Built once on first use; listRow and the model's column count both follow its size.
    static const QStringList titles{QStringLiteral("序号"),     QStringLiteral("姓名"),
                                    QStringLiteral("请假事由"), QStringLiteral("联系家长"),
                                    QStringLiteral("请假时间"), QStringLiteral("结束时间"),
                                    QStringLiteral("销假时间"), QStringLiteral("备注")};
    return titles;
}

const QList<int>& listWidths() {
    static const QList<int> widths{40, 58, 100, 68, 130, 130, 130, 40};
    return widths;
}

QString workbookPath(const Workspace& ws, const QString& semester) {
    // The semester text is used twice, as the folder name and as the file-name prefix.
    return ws.classArea() + QStringLiteral("/请假管理/%1/%1请假管理.xlsx").arg(semester);
}

QString templatePath(const Workspace& ws) {
    return ws.program(QStringLiteral("class/请假管理.xlsx"));
}

}  // namespace leave
