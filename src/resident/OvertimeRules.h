#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "store/Store.h"

// The texts an overtime entry is stored with and the rows the overtime list shows. No widgets.
namespace overtime {

// Field positions in an overtime record (schemas::overtime()).
enum FieldIndex {
    Count = 0,
    Day = 1,
    Weekday = 2,
    Kind = 3,
    Periods = 4,
    Students = 5,
    Remark = 6,
    Month = 7
};

inline constexpr int kPeriodCount = 12;
// The check boxes' captions in their fixed order: 第一节 … 第八节, 晚一 … 晚四.
QStringList periodCaptions();
QStringList kindEntries();  // 课后服务, 优生弱科

// "1、2、晚二、" for the ticked periods, in the fixed order whatever order they were ticked in.
QString periodsText(const std::array<bool, kPeriodCount>& ticked);
// "星期日" … "星期六".
QString weekdayText(const QDate& day);

Record make(const QDate& day, const QString& kind, const std::array<bool, kPeriodCount>& ticked,
            const QString& students, const QString& remark);

// 序号, 日期, 星期, 学生, 加班类型, 上课节次, 节数, 备注.
QStringList listTitles();
QStringList listRow(int number, const Record& entry);

// Positions (0-based) of the entries whose month is `month`.
QList<int> ofMonth(const QList<Record>& entries, int month);

}  // namespace overtime
