// The four workbooks the program carries: made once per run with libxlsxwriter, kept in memory and
// written out when their file is missing.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <mutex>

#include "workbook/WorkbookInternal.h"
#include "workbook/XlsxFiles.h"
#include "workbook/XlsxWriterLib.h"

namespace workbook {
namespace {

// Row labels shared by the schedule and timetable sheets; their count sets how many period rows
// those sheets have and which lesson rows writeTimetableWeeks copies.
const char* const kPeriods[] = {"早读",   "第一节", "第二节", "第三节", "第四节", "午休",
                                "午读课", "第五节", "第六节", "第七节", "第八节", "休息",
                                "小题",   "晚一",   "晚二",   "晚三",   "晚四"};
constexpr int kPeriodCount = int(sizeof kPeriods / sizeof kPeriods[0]);

// Formats a sheet builder uses; each addStyles call adds three new formats to the workbook, which
// owns them.
struct Styles {
    lxw_format* header;  // bold, shaded, bordered, centred
    lxw_format* text;    // "@": what the teacher types stays as typed (ID and phone numbers)
    lxw_format* label;   // bold, centred
};

Styles addStyles(const xlsxlib::Functions& lxw, lxw_workbook* wb) {
    Styles s{};
    s.header = lxw.workbook_add_format(wb);
    lxw.format_set_bold(s.header);
    lxw.format_set_bg_color(s.header, 0xDDEBF7);
    lxw.format_set_border(s.header, LXW_BORDER_THIN);
    lxw.format_set_align(s.header, LXW_ALIGN_CENTER);
    lxw.format_set_align(s.header, LXW_ALIGN_VERTICAL_CENTER);
    s.text = lxw.workbook_add_format(wb);
    lxw.format_set_num_format_index(s.text, 49);  // "@"
    s.label = lxw.workbook_add_format(wb);
    lxw.format_set_bold(s.label);
    lxw.format_set_align(s.label, LXW_ALIGN_CENTER);
    lxw.format_set_align(s.label, LXW_ALIGN_VERTICAL_CENTER);
    return s;
}

// Writes the titles left to right along one row, starting at column first, all in format f.
void headerRow(const xlsxlib::Functions& lxw, lxw_worksheet* ws, lxw_row_t row, lxw_col_t first,
               std::initializer_list<const char*> titles, lxw_format* f) {
    lxw_col_t c = first;
    for (const char* t : titles) lxw.worksheet_write_string(ws, row, c++, t, f);
}

// A sheet of column titles over empty rows: bold titles, text format on the data columns (so
// identity and phone numbers typed in stay as typed), the title row frozen.
void listSheet(const xlsxlib::Functions& lxw, lxw_workbook* wb, const char* name,
               std::initializer_list<const char*> titles, std::initializer_list<double> widths) {
    lxw_worksheet* ws = lxw.workbook_add_worksheet(wb, name);
    const Styles s = addStyles(lxw, wb);
    headerRow(lxw, ws, 0, 0, titles, s.header);
    lxw_col_t c = 0;
    for (double w : widths) {
        // Column A (序号) keeps the default format; each later column with a width becomes text.
        lxw.worksheet_set_column(ws, c, c, w, c == 0 ? nullptr : s.text);
        ++c;
    }
    // Title row height 20; freezing at row 1 keeps the title row in view while scrolling.
    lxw.worksheet_set_row(ws, 0, 20, nullptr);
    lxw.worksheet_freeze_panes(ws, 1, 0);
}

void roster(const xlsxlib::Functions& lxw, lxw_workbook* wb) {
    listSheet(lxw, wb, "学生花名册",
              {"序号", "姓名", "性别", "家庭住址", "联系电话1", "联系电话2", "身份证号", "学籍号",
               "父亲", "母亲", "语种", "特长", "职务", "是否住校", "备注"},
              {6, 10, 6, 30, 14, 14, 21, 20, 10, 10, 8, 12, 10, 10, 20});
}

void leave(const xlsxlib::Functions& lxw, lxw_workbook* wb) {
    listSheet(
        lxw, wb, "请假管理",
        {"序号", "请假学生", "请假事由", "联系家长", "请假时间", "结束时间", "销假时间", "备注"},
        {6, 12, 16, 14, 22, 22, 22, 20});
}

void schedule(const xlsxlib::Functions& lxw, lxw_workbook* wb) {
    lxw_worksheet* ws = lxw.workbook_add_worksheet(wb, "作息时间");
    const Styles s = addStyles(lxw, wb);
    // The season labels span their four columns; the value stays in B1 and G1 where it is read.
    lxw.worksheet_merge_range(ws, 0, 1, 0, 4, "夏季", s.label);
    lxw.worksheet_merge_range(ws, 0, 6, 0, 9, "冬季", s.label);
    // Row 2 holds the column titles under each season, and column A the period names from row 3
    // down.
    lxw.worksheet_write_string(ws, 1, 0, "节次", s.header);
    headerRow(lxw, ws, 1, 1, {"上课小时", "上课分钟", "下课小时", "下课分钟"}, s.header);
    headerRow(lxw, ws, 1, 6, {"上课小时", "上课分钟", "下课小时", "下课分钟"}, s.header);
    for (int k = 0; k < kPeriodCount; ++k)
        lxw.worksheet_write_string(ws, lxw_row_t(2 + k), 0, kPeriods[k], s.label);
    lxw.worksheet_set_column(ws, 0, 0, 10, nullptr);
    lxw.worksheet_set_column(ws, 1, 4, 10, nullptr);
    // Column F, between the summer and winter blocks, is a narrow spacer.
    lxw.worksheet_set_column(ws, 5, 5, 3, nullptr);
    lxw.worksheet_set_column(ws, 6, 9, 10, nullptr);
    // Freezes the two title rows and the period column.
    lxw.worksheet_freeze_panes(ws, 2, 1);
}

lxw_worksheet* timetable(const xlsxlib::Functions& lxw, lxw_workbook* wb,
                         const char* sheetName = "课表") {
    lxw_worksheet* ws = lxw.workbook_add_worksheet(wb, sheetName);
    const Styles s = addStyles(lxw, wb);
    headerRow(lxw, ws, 0, 0,
              {"节次", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日",
               "课后表一", "课后表二", "课后表三"},
              s.header);
    for (int k = 0; k < kPeriodCount; ++k)
        lxw.worksheet_write_string(ws, lxw_row_t(1 + k), 0, kPeriods[k], s.label);
    lxw_format* note = lxw.workbook_add_format(wb);
    lxw.format_set_bold(note);
    lxw.format_set_font_color(note, LXW_COLOR_RED);
    lxw.format_set_align(note, LXW_ALIGN_CENTER);
    lxw.format_set_align(note, LXW_ALIGN_VERTICAL_CENTER);
    // The warning fills row 19 across columns A to K, just below the period rows.
    lxw.worksheet_merge_range(ws, 18, 0, 18, 10,
                              "请勿修改本表格的结构，如修改会引起课表加载出错！！！", note);
    lxw.worksheet_set_row(ws, 18, 24, nullptr);
    lxw.worksheet_set_column(ws, 0, 0, 10, nullptr);
    // Columns B to K use the text format, so lessons typed in are kept as text.
    lxw.worksheet_set_column(ws, 1, 10, 11, s.text);
    return ws;
}

// Empty when the workbook cannot be made; *reason then says why.
QByteArray generate(Embedded which, QString* reason) {
    // A null result means the library could not be loaded; reason is handed on for its message.
    const xlsxlib::Functions* loaded = xlsxlib::functions(reason);
    if (!loaded) return {};
    const xlsxlib::Functions& lxw = *loaded;
    // The folder, and the workbook made in it, are removed when dir goes out of scope, after the
    // bytes have been read.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *reason = QStringLiteral("无法创建临时文件夹（%1）").arg(dir.errorString());
        return {};
    }
    const QString path = dir.filePath(QStringLiteral("template.xlsx"));
    lxw_workbook_options options{};
    const QByteArray tmpdir = detail::cLibraryPath(dir.path());
    // options.tmpdir points into tmpdir, which stays alive until this function returns, past
    // workbook_close.
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    // The folder exists and so has a short name wherever one is needed; the file does not yet.
    const QByteArray native = tmpdir + QDir::separator().toLatin1() + "template.xlsx";
    // The library gets the byte path from cLibraryPath; the file is read back below through the Qt
    // path of the same file.
    lxw_workbook* wb = lxw.workbook_new_opt(native.constData(), &options);
    if (!wb) {
        *reason = QStringLiteral("无法创建临时文件");
        return {};
    }
    // One sheet builder runs per workbook, chosen by which.
    switch (which) {
        case Embedded::RosterTemplate:
            roster(lxw, wb);
            break;
        case Embedded::LeaveTemplate:
            leave(lxw, wb);
            break;
        case Embedded::Schedule:
            schedule(lxw, wb);
            break;
        case Embedded::DefaultTimetable:
            timetable(lxw, wb);
            break;
    }
    // workbook_close writes the file and frees wb, so wb is not touched after it, even when it
    // fails.
    const lxw_error closed = lxw.workbook_close(wb);
    if (closed != LXW_NO_ERROR) {
        *reason =
            QStringLiteral("生成模板失败（%1）").arg(QString::fromUtf8(lxw.lxw_strerror(closed)));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("生成模板失败（%1）").arg(file.errorString());
        return {};
    }
    return file.readAll();
}

}  // namespace

// The lock is held through generation, so concurrent callers wait and then share the made bytes;
// the cache slot is picked by the enum's value.
QByteArray embeddedBytes(Embedded which, QString* error) {
    static std::mutex mutex;
    static std::array<QByteArray, 4> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    QByteArray& bytes = cache[std::size_t(which)];
    // Only a made workbook is kept; a failure is tried again at the next call.
    QString reason;
    if (bytes.isEmpty()) bytes = generate(which, &reason);
    // After a cached or newly made workbook reason is empty, so *error is cleared.
    if (error) *error = reason;
    return bytes;
}

bool writeEmbedded(Embedded which, const QString& xlsxPath, QString* error) {
    QString ignored;
    QString& err = error ? *error : ignored;
    err.clear();
    const QFileInfo info(xlsxPath);
    // An existing file is left untouched and counts as success; its contents are not checked.
    if (info.exists()) {
        if (info.isFile()) return true;
        err = detail::writeFailure(xlsxPath, QStringLiteral("已有同名的文件夹"));
        return false;
    }
    // The bytes first, so a template that cannot be made leaves no folders behind either.
    QString reason;
    const QByteArray bytes = embeddedBytes(which, &reason);
    if (bytes.isEmpty()) {
        err = detail::writeFailure(xlsxPath, reason);
        return false;
    }
    // Creates every missing parent folder; an existing folder passes.
    if (!QDir().mkpath(info.absolutePath())) {
        err =
            detail::writeFailure(xlsxPath, QStringLiteral("无法创建文件夹“%1”")
                                               .arg(QDir::toNativeSeparators(info.absolutePath())));
        return false;
    }
    // The bytes go to a temporary file beside the target and are then committed; a failed commit
    // that reports an existing target is handled below.
    detail::TempBeside temp(xlsxPath);
    if (!temp.reserve(&reason) || !temp.write(bytes, &reason)) {
        err = detail::writeFailure(xlsxPath, reason);
        return false;
    }
    bool targetExists = false;
    if (temp.commitIfMissing(&reason, &targetExists)) return true;
    // Another writer placed it meanwhile: it exists, which is all that was asked.
    if (targetExists && QFileInfo(xlsxPath).isFile()) return true;
    err = detail::writeFailure(xlsxPath, reason);
    return false;
}

// Writes one sheet per week, named 第1周 to 第N周, each a timetable carrying the same lessons; an
// existing file at path is not replaced.
bool writeTimetableWeeks(const QString& path, const Grid& lessons, int weeks, QString* error) {
    QString ignored;
    QString& err = error ? *error : ignored;
    err.clear();
    QString reason;
    const xlsxlib::Functions* loaded = xlsxlib::functions(&reason);
    if (!loaded) {
        err = detail::writeFailure(path, reason);
        return false;
    }
    const xlsxlib::Functions& lxw = *loaded;
    detail::TempBeside temp(path);
    // The temporary file is reserved before the workbook, so the library writes straight into it.
    if (!temp.reserve(&reason)) {
        err = detail::writeFailure(path, reason);
        return false;
    }
    QTemporaryDir dir;
    lxw_workbook_options options{};
    const QByteArray tmpdir = detail::cLibraryPath(dir.path());
    // Without a usable temporary folder the library gets a null tmpdir and uses its own default.
    options.tmpdir = dir.isValid() ? const_cast<char*>(tmpdir.constData()) : nullptr;
    const QByteArray native = temp.nativeName();
    lxw_workbook* wb = lxw.workbook_new_opt(native.constData(), &options);
    if (!wb) {
        err = detail::writeFailure(path, QStringLiteral("无法创建文件"));
        return false;
    }
    for (int week = 1; week <= weeks; ++week) {
        const QByteArray name = QStringLiteral("第%1周").arg(week).toUtf8();
        lxw_worksheet* ws = timetable(lxw, wb, name.constData());
        // The template's lessons, notes and after-school columns (B2 to K18) on every week.
        const Styles s = addStyles(lxw, wb);
        // lessons is read 1-based: r 2 to 18 and c 2 to 11 map to sheet rows 1 to 17 and columns 1
        // to 10; empty cells are skipped and stay blank.
        for (int r = 2; r <= 1 + kPeriodCount; ++r) {
            for (int c = 2; c <= 11; ++c) {
                const QByteArray text = lessons.cell(r, c).toUtf8();
                if (!text.isEmpty())
                    lxw.worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1),
                                               text.constData(), s.text);
            }
        }
    }
    const lxw_error closed = lxw.workbook_close(wb);
    if (closed != LXW_NO_ERROR) {
        err = detail::writeFailure(path, QString::fromUtf8(lxw.lxw_strerror(closed)));
        return false;
    }
    bool exists = false;
    if (!temp.commitIfMissing(&reason, &exists)) {
        // When the commit fails because a file of that name already exists, that is the error
        // given instead of the commit's own reason.
        err = detail::writeFailure(path, exists ? QStringLiteral("已有同名的文件") : reason);
        return false;
    }
    return true;
}

}  // namespace workbook
