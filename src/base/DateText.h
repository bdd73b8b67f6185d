#pragma once

#include <QDateTime>
#include <QString>

// "%d年%d月%d日" without leading zeros.
QString dateText(const QDate& date);
// The date text followed by "%d时%d分%d秒" when the seconds are not zero, else "%d时%d分" when the
// minutes are not zero, else "%d时" when the hour is not zero.
QString dateTimeText(const QDateTime& dateTime);
