#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "store/Store.h"

class Workspace;

// The student roster of a semester: the fifteen fields, the record editor's checks, the list's
// texts. A student is addressed by position: record k is list row k-1.
namespace roster {

inline constexpr int kFieldCount = 15;

// Field positions in the roster schema, also the list's columns and the import's sheet columns.
enum Column {
    Number = 0,  // 序号
    Name,
    Gender,
    Address,
    Phone1,
    Phone2,
    IdNumber,
    StudentNumber,
    Father,
    Mother,
    Language,
    Talent,
    Post,
    Boarding,
    Remark,
};

// 序号 … 备注: the list's column titles and the header an imported sheet must carry.
const QStringList& titles();
// The list's column widths in pixels.
const QList<int>& columnWidths();

// Messages of the roster (every one shown with the default title).
inline const QString kBadName = QStringLiteral("请输入正确的姓名！");
inline const QString kBadGender = QStringLiteral("请输入正确的性别！");
inline const QString kBadPhone1 = QStringLiteral("请输入正确的手机号码1！长度不对！");
inline const QString kBadPhone2 = QStringLiteral("请输入正确的手机号码2！长度不对！");
inline const QString kBadFather = QStringLiteral("父亲姓名不正确！");
inline const QString kBadMother = QStringLiteral("母亲姓名不正确！");
inline const QString kBadIdNumber = QStringLiteral("请输入正确的身份证号码！长度不对！");
inline const QString kBadStudentNumber = QStringLiteral("请输入正确的学籍号！长度不对！");
inline const QString kNoSelection = QStringLiteral("请先选中一名学生！");
inline const QString kTemplateCopied = QStringLiteral("模版已经复制到桌面：");

enum class Rule {
    Name,    // not empty, not 1 byte, at most 20 bytes
    Gender,  // 男 or 女
    Phone1,  // empty, 11 bytes, or a landline with a separator (7 to 20 bytes)
    Phone2,
    IdNumberRaw,    // empty or 18 bytes as typed
    IdNumberHalf,   // empty or 18 bytes after half-width conversion
    StudentNumber,  // empty or 19 bytes after half-width conversion
};

// Empty when the text passes, else the message to show. Only lengths (GBK bytes) and the two
// gender words are checked.
QString check(Rule rule, const QString& text);

enum class EditMode { Add, Modify };

// The checks made when the editor saves, in order; the first failure's message, or empty.
// `boxes` holds the editor's fifteen texts in field order.
QString saveCheck(const QStringList& boxes, EditMode mode);

// What is stored for a box: the text without spaces, except the address and the remark. The
// identity and student numbers are stored in half-width form.
QString storedValue(int field, const QString& text);
// A full record from the editor's boxes with `number` as 序号.
Record recordFromBoxes(int number, const QStringList& boxes);
// Empty when every value of the record fits its field; else the message naming the first field
// that does not and its limit (nothing is ever cut to fit).
QString fitCheck(const Record& record);

// The list's width for a column whose set width is `setWidth` and whose title and widest value
// need `contentWidth` pixels: never below the set width, wide enough for the content up to `cap`
// (a long remark does not push every other column off the screen).
inline constexpr int kMaxColumnWidth = 360;
int fittedColumnWidth(int setWidth, int contentWidth, int cap = kMaxColumnWidth);

// Text to integer the lenient way: leading blanks, an optional sign and the digits that follow;
// text that does not start with a number gives 0 ("12abc" gives 12, "3.7" gives 3).
int toInteger(const QString& text);

// Two-character names (exactly 4 GBK bytes) get two spaces in the middle so they line up with
// three-character ones in the list. Other names are shown as stored.
QString displayName(const QString& name);

// Column 0 of the list: the position (after start-up and every change) or the stored 序号 (when
// the user picks a semester).
enum class Numbering { Position, Stored };
QList<QStringList> listRows(const QList<Record>& records, Numbering numbering);
QStringList names(const QList<Record>& records);

// <班级管理_目录>/花名册/<semester> and the roster workbook path inside it.
QString semesterFolder(const Workspace& ws, const QString& semester);
QString workbookPath(const Workspace& ws, const QString& semester);
// The downloaded template's file name for a date: 2024年3月5日花名册模板.xlsx.
QString templateDownloadName(const QDate& date);

}  // namespace roster
