/*
 * Builds the texts an overtime record is stored with and the rows the list shows, with no widgets
 * involved. make() fills a Record in the storage order of FieldIndex, listRow() rearranges those
 * fields into the display order of listTitles(), and ofMonth() selects records by their stored
 * month text.
 */
#include "resident/OvertimeRules.h"

#include <algorithm>

#include "base/DateText.h"

namespace overtime {

QStringList periodCaptions() {
    return {QStringLiteral("第一节"), QStringLiteral("第二节"), QStringLiteral("第三节"),
            QStringLiteral("第四节"), QStringLiteral("第五节"), QStringLiteral("第六节"),
            QStringLiteral("第七节"), QStringLiteral("第八节"), QStringLiteral("晚一"),
            QStringLiteral("晚二"),   QStringLiteral("晚三"),   QStringLiteral("晚四")};
}

QStringList kindEntries() {
    return {QStringLiteral("课后服务"), QStringLiteral("优生弱科")};
}

// Each box is looked up by its position in this fixed table, so the text follows period order
// whatever order the boxes were ticked in. For example, ticking boxes 0, 1 and 9 gives "1、2、晚二、"
// with the trailing separator kept. No ticks gives an empty string.
QString periodsText(const std::array<bool, kPeriodCount>& ticked) {
    static const QStringList texts = {
        QStringLiteral("1、"),    QStringLiteral("2、"),    QStringLiteral("3、"),
        QStringLiteral("4、"),    QStringLiteral("5、"),    QStringLiteral("6、"),
        QStringLiteral("7、"),    QStringLiteral("8、"),    QStringLiteral("晚一、"),
        QStringLiteral("晚二、"), QStringLiteral("晚三、"), QStringLiteral("晚四、")};
    QString text;
    for (int i = 0; i < kPeriodCount; ++i)
        if (ticked[i]) text += texts.at(i);
    return text;
}

QString weekdayText(const QDate& day) {
    static const QString names[] = {QStringLiteral("星期一"), QStringLiteral("星期二"),
                                    QStringLiteral("星期三"), QStringLiteral("星期四"),
                                    QStringLiteral("星期五"), QStringLiteral("星期六"),
                                    QStringLiteral("星期日")};
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one. An invalid date
    // gives an empty string rather than indexing out of range.
    return day.isValid() ? names[day.dayOfWeek() - 1] : QString();
}

Record make(const QDate& day, const QString& kind, const std::array<bool, kPeriodCount>& ticked,
            const QString& students, const QString& remark) {
    // The period count is simply the number of ticked boxes, stored as text: three ticks store
    // "3".
    const int count = int(std::count(ticked.begin(), ticked.end(), true));
    // The braces must follow FieldIndex exactly (Count, Day, Weekday, Kind, Periods, Students,
    // Remark, Month). The month is stored as a bare number with no year.
    return {QString::number(count), dateText(day), weekdayText(day), kind,
            periodsText(ticked),    students,      remark,           QString::number(day.month())};
}

QStringList listTitles() {
    return {QStringLiteral("序号"), QStringLiteral("日期"),     QStringLiteral("星期"),
            QStringLiteral("学生"), QStringLiteral("加班类型"), QStringLiteral("上课节次"),
            QStringLiteral("节数"), QStringLiteral("备注")};
}

QStringList listRow(int number, const Record& entry) {
    auto text = [&entry](int field) { return entry.value(field).toString(); };
    // Display order differs from storage: students come before kind, and the count comes after the
    // periods. `number` is the caller's sequence number, not a stored field.
    return {QString::number(number), text(Day),   text(Weekday), text(Students), text(Kind),
            text(Periods),           text(Count), text(Remark)};
}

QList<int> ofMonth(const QList<Record>& entries, int month) {
    // The match is on text, so month 3 picks up March entries of every year alike.
    const QString wanted = QString::number(month);
    QList<int> rows;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).value(Month).toString() == wanted) rows << i;
    return rows;
}

}  // namespace overtime
