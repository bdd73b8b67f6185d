#include "store/Store.h"

// The field names are the ones stored in every table file and used by every caller; they are
// written here once.
namespace schemas {
namespace {

Field integer(const char* name) {
    return {QString::fromUtf8(name), FieldType::Integer, 0};
}
Field text(const char* name, int max) {
    return {QString::fromUtf8(name), FieldType::Text, max};
}
Field dateTime(const char* name) {
    return {QString::fromUtf8(name), FieldType::DateTime, 0};
}
Field blob(const char* name) {
    return {QString::fromUtf8(name), FieldType::Blob, 0};
}

const Schema& tool() {
    static const Schema s{integer("序号"), text("一级", 255), text("二级", 255),
                          text("列表名称", 255)};
    return s;
}

}  // namespace

const Schema& toolTabs() {
    return tool();
}
const Schema& toolItems() {
    return tool();
}

const Schema& outline() {
    static const Schema s{text("一级", 64), text("二级", 64), text("三级", 64), text("四级", 255)};
    return s;
}

const Schema& roster() {
    // 姓名, 父亲 and 母亲 hold what the record editor's name check accepts (20 bytes), the phone
    // fields a landline with its area code and extension (20 bytes). Tables made with the earlier
    // 8 and 11 bytes are widened when the roster next reads or writes them.
    static const Schema s{integer("序号"),       text("姓名", 20),      text("性别", 2),
                          text("家庭住址", 255), text("联系电话1", 20), text("联系电话2", 20),
                          text("身份证号", 18),  text("学籍号", 19),    text("父亲", 20),
                          text("母亲", 20),      text("语种", 4),       text("特长", 12),
                          text("职务", 50),      text("是否住校", 2),   text("备注", 1024)};
    return s;
}

const Schema& leave() {
    static const Schema s{integer("序号"),       text("请假学生", 24), text("请假事由", 64),
                          dateTime("请假时间"),  text("请假_时", 4),   text("请假_分", 4),
                          dateTime("结束时间"),  text("结束_时", 4),   text("结束_分", 4),
                          text("联系家长", 128), text("销假时间", 64), text("备注", 255)};
    return s;
}

const Schema& memo() {
    static const Schema s{text("主题", 64), dateTime("日期"), text("备忘时", 2), text("备忘分", 2),
                          text("备忘内容", 255)};
    return s;
}

const Schema& overtime() {
    static const Schema s{text("节数", 8),      text("加班日期", 56),  text("星期", 50),
                          text("加班类型", 50), text("上课节次", 128), text("学生", 128),
                          text("备注", 255),    text("月份", 8)};
    return s;
}

const Schema& holiday() {
    // 编号 stays with a record for its life (positions move when one before it is removed).
    static const Schema s{integer("编号"), text("名称", 64), dateTime("开始日期"),
                          dateTime("结束日期")};
    return s;
}

const Schema& swap() {
    // 类型: "调休" (take 星期's lessons), "对调" (exchange 节次一 and 节次二), "替换" (节次一
    // becomes 内容), "停课" (no lessons, 内容 names the day).
    static const Schema s{integer("编号"),   dateTime("日期"),  text("类型", 8),  integer("星期"),
                          integer("节次一"), integer("节次二"), text("内容", 128)};
    return s;
}

const Schema& vault() {
    // 绑定手机号 holds a landline with its area code and extension (20 bytes), as the roster's phone
    // fields do; vaults made with the earlier 11 bytes are widened at their next write.
    static const Schema s{text("网站应用", 255), text("帐号", 24),       text("登陆密码", 50),
                          text("支付密码", 50),  text("绑定手机号", 20), text("备注", 255)};
    return s;
}

const Schema& skin() {
    static const Schema s{text("皮肤名", 256), blob("皮肤字节集")};
    return s;
}

const Schema& dutyRota() {
    // One record per member in turn order; an empty group is a record without a name. Every
    // record carries the rota's start, so the table alone gives the group of any date.
    static const Schema s{integer("组号"), text("姓名", 20), dateTime("开始日期")};
    return s;
}

const Schema& pickHistory() {
    static const Schema s{dateTime("点名时间"), text("学生", 20), integer("轮次")};
    return s;
}

}  // namespace schemas
