/*
 * Dates are formatted for display, and an invalid date or date-time gives an empty string.
 */
#include "base/DateText.h"

QString dateText(const QDate& date) {
    if (!date.isValid()) return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString dateTimeText(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return {};
    QString text = dateText(dateTime.date());
    const QTime t = dateTime.time();
    // 08:00:05 gives 8时0分5秒, keeping the zero minute. Midnight adds no time at all.
    if (t.second() != 0) {
        text += QStringLiteral("%1时%2分%3秒").arg(t.hour()).arg(t.minute()).arg(t.second());
    } else if (t.minute() != 0) {
        text += QStringLiteral("%1时%2分").arg(t.hour()).arg(t.minute());
    } else if (t.hour() != 0) {
        text += QStringLiteral("%1时").arg(t.hour());
    }
    return text;
}
