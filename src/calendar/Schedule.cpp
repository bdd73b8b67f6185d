/*
 * Reads the period schedule and the timetable out of workbook grids, and checks that column A
 * still lists the periods in order. It turns schedule cells into clock texts and into
 * second-of-day bounds, and tracks which period is running or awaited. readSchedule feeds
 * computeBounds, whose bounds feed trackPeriod, and the resulting state drives cellStyle for each
 * cell of the repaint. Season picks the four summer or the four winter schedule columns
 * throughout. The name helpers vet timetable names and list timetable files in a stable order.
 */
#include "calendar/Schedule.h"

#include <algorithm>
#include <cmath>

#include "base/FsHelpers.h"
#include "workbook/Workbook.h"

namespace timetable {

// The period names in row order; periodRowProblem checks column A against them.
const QStringList& periodNames() {
    static const QStringList names{
        QStringLiteral("早读"),   QStringLiteral("第一节"), QStringLiteral("第二节"),
        QStringLiteral("第三节"), QStringLiteral("第四节"), QStringLiteral("午休"),
        QStringLiteral("午读课"), QStringLiteral("第五节"), QStringLiteral("第六节"),
        QStringLiteral("第七节"), QStringLiteral("第八节"), QStringLiteral("休息"),
        QStringLiteral("小题"),   QStringLiteral("晚一"),   QStringLiteral("晚二"),
        QStringLiteral("晚三"),   QStringLiteral("晚四")};
    return names;
}

const QStringList& headerTexts() {
    // An empty first entry, then the time/weekday label, then Monday to Sunday, so Monday sits at
    // index 2, where todayColumn(1) points.
    static const QStringList texts{QString(),
                                   QStringLiteral("时间/星期"),
                                   QStringLiteral("星期一"),
                                   QStringLiteral("星期二"),
                                   QStringLiteral("星期三"),
                                   QStringLiteral("星期四"),
                                   QStringLiteral("星期五"),
                                   QStringLiteral("星期六"),
                                   QStringLiteral("星期日")};
    return texts;
}

ScheduleTexts readSchedule(const workbook::Grid& sheet) {
    // B, C, D, E (summer) and G, H, I, J (winter).
    static constexpr int kSheetColumns[kScheduleColumns] = {2, 3, 4, 5, 7, 8, 9, 10};
    ScheduleTexts schedule;
    // Period k is read from sheet row k + 2, so period 1 is on row 3.
    for (int k = 1; k <= kPeriods; ++k)
        for (int c = 0; c < kScheduleColumns; ++c)
            schedule[k - 1][c] = sheet.cell(k + 2, kSheetColumns[c]);
    return schedule;
}

workbook::ReadLimits scheduleLimits() {
    workbook::ReadLimits limits;
    limits.lastRow = kScheduleFirstRow + kPeriods - 1;  // 19
    limits.lastColumn = 10;                             // J
    limits.spreadMerged = true;
    return limits;
}

workbook::ReadLimits timetableLimits() {
    workbook::ReadLimits limits;
    limits.lastRow = kTimetableFirstRow + kPeriods;  // 19, the note under the periods
    limits.lastColumn = 11;                          // K, the after-school columns
    limits.spreadMerged = true;
    return limits;
}

QString periodRowProblem(const workbook::Grid& sheet, int firstRow, const QString& file) {
    const QStringList& names = periodNames();
    for (int k = 1; k <= kPeriods; ++k) {
        const int row = firstRow + k - 1;
        const QString found = sheet.cell(row, 1).trimmed();
        if (found == names[k - 1]) continue;
        // Where the expected period went tells the teacher what happened to the rows.
        int elsewhere = 0;
        // The search also looks a few rows past the block, since inserted rows push periods down;
        // it stops at the first other row with the name.
        for (int r = firstRow; r < firstRow + kPeriods + 3 && !elsewhere; ++r)
            if (r != row && sheet.cell(r, 1).trimmed() == names[k - 1]) elsewhere = r;
        // Only the first mismatching row is reported; no later row is checked once one is wrong.
        QString text = QStringLiteral("《%1》第%2行的A列是“%3”，应是“%4”")
                           .arg(file)
                           .arg(row)
                           .arg(found.isEmpty() ? QStringLiteral("（空）") : found, names[k - 1]);
        if (elsewhere) text += QStringLiteral("（“%1”在第%2行）").arg(names[k - 1]).arg(elsewhere);
        return text + QStringLiteral(
                          "：表格中插入或删除过行，各节次会错位，所以没有加载。\n"
                          "请在表格中把第%1行改回原来的结构（A列依次为早读到晚四）后再加载。")
                          .arg(row);
    }
    return {};
}

LessonTexts readLessons(const workbook::Grid& sheet) {
    LessonTexts lessons;
    // Period k is on row k + 1 and Monday is in column 2, one row above where the schedule's
    // periods sit.
    for (int k = 1; k <= kPeriods; ++k)
        for (int d = 0; d < kWeekdays; ++d) lessons[k - 1][d] = sheet.cell(k + 1, 2 + d);
    return lessons;
}

Season seasonFromSetting(const QString& setting) {
    return setting.isEmpty() || setting == kSummer ? Season::Summer : Season::Winter;
}

QString seasonSetting(Season season) {
    return season == Season::Summer ? kSummer : kWinter;
}

namespace {
int firstColumn(Season season) {
    // Summer uses schedule columns 0..3 (sheet B..E) and winter 4..7 (G..J), each as start hour,
    // start minute, end hour, end minute.
    return season == Season::Summer ? 0 : 4;
}
}  // namespace

namespace {
std::optional<int> numberIn(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Only finite values below a million count as numbers; any other text is shown as it was
    // typed.
    if (!ok || !std::isfinite(value) || std::abs(value) >= 1e6) return std::nullopt;
    return scheduleNumber(text);
}
QString hourText(const QString& cell) {
    const auto n = numberIn(cell);
    return n ? QString::number(*n) : cell.trimmed();
}
QString minuteText(const QString& cell) {
    const auto n = numberIn(cell);
    // Minutes are padded to two digits, so the cells 7, 5, 7, 45 read 7:05-7:45.
    return n ? QStringLiteral("%1").arg(*n, 2, 10, QLatin1Char('0')) : cell.trimmed();
}
bool hasTime(const std::array<QString, kScheduleColumns>& row, int c) {
    for (int i = c; i < c + 4; ++i)
        if (!row[i].trimmed().isEmpty()) return true;
    return false;
}
}  // namespace

QString timeText(const ScheduleTexts& schedule, int period, Season season) {
    const auto& row = schedule[period - 1];
    const int c = firstColumn(season);
    // A period whose four cells are all blank has no time; in a partly filled one, a blank cell
    // shows as empty text.
    if (!hasTime(row, c)) return {};
    return hourText(row[c]) + u':' + minuteText(row[c + 1]) + u'-' + hourText(row[c + 2]) + u':' +
           minuteText(row[c + 3]);
}

int scheduleNumber(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int whole = t.toInt(&ok);
    if (ok) return whole;
    // A cell typed as 7.0 or stored as a float still means hour 7.
    const double real = t.toDouble(&ok);
    if (ok && std::isfinite(real) && std::abs(real) < 1e6) return static_cast<int>(real);
    // Text that is not a number counts as 0 hours or minutes.
    return 0;
}

PeriodBounds computeBounds(const ScheduleTexts& schedule, Season season) {
    PeriodBounds bounds;
    const int c = firstColumn(season);
    for (int k = 0; k < kPeriods; ++k) {
        const auto& row = schedule[k];
        // The bounds are seconds since midnight: 7:05 gives 7 * 3600 + 5 * 60 = 25500.
        bounds[k].start = scheduleNumber(row[c]) * 3600 + scheduleNumber(row[c + 1]) * 60;
        bounds[k].end = scheduleNumber(row[c + 2]) * 3600 + scheduleNumber(row[c + 3]) * 60;
        // An untimed period keeps its computed bounds, but trackPeriod passes over it.
        bounds[k].timed = hasTime(row, c);
    }
    return bounds;
}

PeriodState trackPeriod(const PeriodBounds& bounds, int now, PeriodState state) {
    int timed[kPeriods];
    int count = 0;
    // Only timed periods take part, in period order; an untimed period is never running or
    // awaited.
    for (int k = 1; k <= kPeriods; ++k)
        if (bounds[k - 1].timed) timed[count++] = k;
    if (count == 0) return {};
    // Before the first timed start, that period is awaited. The loop then marks a running period,
    // or the next period during a gap. After the last end, the last period stays awaited. When no
    // case matches, as with bounds out of order, the state passed in comes back unchanged.
    if (now < bounds[timed[0] - 1].start) state = {timed[0], true};
    for (int i = 0; i < count; ++i) {
        const int k = timed[i];
        const Bounds& b = bounds[k - 1];
        // Example: periods at 7:00-7:40 and 7:50-8:30, with now at 7:45, are in a gap, so the
        // second period is awaited.
        if (b.start <= now && now < b.end) state = {k, false};
        if (i + 1 < count && b.end <= now && now < bounds[timed[i + 1] - 1].start)
            state = {timed[i + 1], true};
    }
    if (bounds[timed[count - 1] - 1].end <= now) state = {timed[count - 1], true};
    return state;
}

int todayColumn(int dayOfWeek) {
    return dayOfWeek + 1;
}

CellStyle cellStyle(int row, int column, PeriodState state, int today) {
    // The layers of the repaint, later ones over earlier ones: plain body, today's header, the
    // marked period's name and time, the green cross, and the crossing cell on top.
    CellStyle style;
    // Row 0 is the header and keeps CellStyle's defaults; body rows start white at font height 18.
    if (row >= 1) {
        style.background = kWhite;
        style.fontHeight = 18;
    }
    const bool marked = state.row >= 1;
    const bool todayHeader = row == 0 && column == today;
    const bool periodLabel = marked && row == state.row && column <= 1;
    if (todayHeader || periodLabel) {
        style.text = kWhite;
        style.fontHeight = 22;
        style.background = kBlue;
    }
    // The marked period's row outside the label columns, and today's column below the header, both
    // turn green, making the cross.
    if ((marked && row == state.row && column >= 2) || (column == today && row >= 1))
        style.background = kGreen;
    if (marked && row == state.row && column == today) {
        // The crossing cell is red with black text while the period is awaited, and blue with
        // white text while it runs.
        style.background = state.waiting ? kRed : kBlue;
        style.fontHeight = 22;
        style.text = state.waiting ? kBlack : kWhite;
    }
    return style;
}

namespace {
bool isReservedDeviceName(const QString& name) {
    // Windows resolves these to devices whatever extension follows.
    QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"),
                                   QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (fixed.contains(stem)) return true;
    // Only COM1..COM9 and LPT1..LPT9 are caught; COM0 and COM10 pass.
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return stem[3] >= u'1' && stem[3] <= u'9';
    return false;
}
}  // namespace

bool isValidTimetableName(const QString& name) {
    if (name.trimmed().isEmpty() || !fs::isSafeName(name)) return false;
    if (name.contains(u'/') || name.contains(u'\\') || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    for (QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) return false;
    return !isReservedDeviceName(name);
}

QStringList timetableNames(const QStringList& xlsxFileNames) {
    QStringList names;
    for (const QString& file : xlsxFileNames) {
        // Names starting with "~$" are the lock files Office leaves beside open workbooks, so they
        // are skipped.
        if (file.startsWith(QLatin1String("~$"))) continue;
            // Windows matches the extension in any case; elsewhere "X.XLSX" is not "X.xlsx".
#ifdef Q_OS_WIN
        if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) continue;
#else
        if (!file.endsWith(QLatin1String(".xlsx"))) continue;
#endif
        // The five characters of ".xlsx" are cut off: "高一.xlsx" gives "高一".
        names << file.left(file.size() - 5);
    }
    // Listings come in no particular order on every file system but NTFS; sort as NTFS does, by
    // name regardless of letter case.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names equal except for case fall back to a case-sensitive comparison, so the order is
        // total and the same on every run.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

}  // namespace timetable
