#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "store/Store.h"

class Workspace;

// The leave register's rules: what an entry must satisfy, the records it writes and how a record
// is shown in the leave list. No widgets here; the pages read their controls into an Entry.
namespace leave {

inline const QString kTitle = QStringLiteral("提示");
inline const QString kAway = QStringLiteral("请假中...");
inline const QString kExportTitle = QStringLiteral("导出请假数据");

inline const QString kNoStudents = QStringLiteral("请先选择请假学生");
inline const QString kNoReason = QStringLiteral("请先填写请假事由");
inline const QString kBadPeriod = QStringLiteral("请修改请假时间");
inline const QString kNoContact = QStringLiteral("请选择联系家长的方式");
inline const QString kAlreadyReturned = QStringLiteral("已经销假不可以再次销假！");
inline const QString kNoRow = QStringLiteral("请先选中一行！");
inline const QString kCloseFirst = QStringLiteral("请先关闭文件：");

// Fields of the leave schema, in schema order.
enum Field {
    Number,       // 序号
    Student,      // 请假学生
    Reason,       // 请假事由
    StartDate,    // 请假时间
    StartHour,    // 请假_时
    StartMinute,  // 请假_分
    EndDate,      // 结束时间
    EndHour,      // 结束_时
    EndMinute,    // 结束_分
    Contact,      // 联系家长
    Returned,     // 销假时间
    Remarks,      // 备注
    kFieldCount
};

// The four ways the parents were told, in the order the contact text lists them.
struct Contacts {
    bool office = false;        // 办公室电话
    bool teacher = false;       // 班主任电话
    bool wechat = false;        // 家长微信
    bool studentPhone = false;  // 学生电话
    bool any() const { return office || teacher || wechat || studentPhone; }
};

// What the leave page holds when "请  假" is pressed.
struct Entry {
    QStringList students;  // the chosen-students list, top to bottom
    QString reason;
    QDate startDate;
    QString startHour, startMinute;  // as typed
    QDate endDate;
    QString endHour, endMinute;
    Contacts contacts;
    QString remarks;
};

// "+办公室电话联系+班主任电话联系+家长微信联系+学生的电话联系", each part only when ticked.
QString contactText(const Contacts& contacts);

// The message of the first check the entry fails, in the order the page checks them (students,
// reason, period, contact ways), or empty text. The period is refused when start and end are the
// same texts on the same day, when an hour or minute is not a whole number of its range (0-23,
// 0-59), or when the end lies before the start. A value longer than its field is refused last,
// with a message naming the field.
QString check(const Entry& entry);

// One record per chosen student, numbered on from `countBefore`, still away.
QList<Record> records(const Entry& entry, int countBefore);

// "3月5日8时30分": month and day of `date` without the year, then the hour and minute texts as
// stored.
QString periodText(const QDate& date, const QString& hour, const QString& minute);
// The text of column `column` (0..7) of the leave list's row for record `position` (1-based).
QString cellText(int position, const Record& record, int column);
// The eight texts of that row.
QStringList listRow(int position, const Record& record);

// The leave list's columns: titles and widths in pixels.
const QStringList& listTitles();
const QList<int>& listWidths();

// <班级管理_目录>/请假管理/S/S请假管理.xlsx: the semester's copy of the leave template.
QString workbookPath(const Workspace& workspace, const QString& semester);
// <program folder>/class/请假管理.xlsx.
QString templatePath(const Workspace& workspace);

}  // namespace leave
