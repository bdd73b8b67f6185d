/*
 * Answers the calendar questions of the timetable: whether a date has lessons, which season's
 * times apply, which rotation week runs, and what a day's seventeen periods hold after its swaps.
 * Calendar::load reads the holiday and swap tables and the season and rotation settings once, and
 * the Calendar queries then work on that loaded state without touching a file. resolve combines
 * those answers with the week sheets and the schedule into one Day, applying a date's swaps in the
 * order swapsOn gives. The record functions add and remove table entries by 编号, and the settings
 * functions read and write the season rule and rotation, falling back to defaults on anything that
 * does not parse.
 */
#include "calendar/SchoolCalendar.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "base/DateText.h"
#include "base/ProfileFile.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

namespace calendar {

using timetable::kPeriods;
using timetable::Season;

namespace {

const QStringList& weekdayNames() {
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"),
                                   QStringLiteral("星期三"), QStringLiteral("星期四"),
                                   QStringLiteral("星期五"), QStringLiteral("星期六"),
                                   QStringLiteral("星期日")};
    return names;
}

// Indexed by Qt's dayOfWeek, Monday 1 to Sunday 7; any other number gives an empty name rather
// than reading outside the list.
QString weekdayName(int weekday) {
    return weekday >= 1 && weekday <= 7 ? weekdayNames()[weekday - 1] : QString();
}

// Month and day in year y; a day past the month's end is the month's last day.
QDate dayIn(int year, int month, int day) {
    const QDate first(year, month, 1);
    // Clamping to the month's length turns 2月29日 into 2月28日 in a year without it, and 31 into 30
    // in a thirty-day month.
    return QDate(year, month, std::min(day, first.daysInMonth()));
}

// Month-and-day order within a year, for comparisons that ignore the year.
int monthDay(const QDate& d) {
    // Day is always below 100, so the number orders like the date: 3月5日 is 305, 10月15日 is 1015.
    return d.month() * 100 + d.day();
}

QDate mondayOf(const QDate& d) {
    // dayOfWeek is 1 for Monday, so a Wednesday (3) moves back 2 days and a Monday stays put.
    return d.addDays(1 - d.dayOfWeek());
}

}  // namespace

// ---- Calendar ---------------------------------------------------------------------------------

Calendar Calendar::load(const Workspace& ws) {
    Calendar cal;
    // A missing table reads as an empty list, so only a table that exists but fails to read is
    // listed in unreadable.
    if (auto h = readHolidays(ws.holidayTable()))
        cal.holidays = std::move(*h);
    else
        cal.unreadable << ws.holidayTable();
    if (auto s = readSwaps(ws.swapTable()))
        cal.swaps = std::move(*s);
    else
        cal.unreadable << ws.swapTable();
    cal.season = readSeasonRule(ws.configFile());
    cal.rotation = readRotation(ws.configFile());
    return cal;
}

bool Calendar::isHoliday(const QDate& d) const {
    for (const HolidayRange& h : holidays)
        if (h.from <= d && d <= h.to) return true;
    // A no-lessons swap counts as a holiday even on a day outside every holiday range.
    for (const Swap& s : swaps)
        if (s.date == d && s.kind == SwapKind::NoLessons) return true;
    return false;
}

QString Calendar::holidayName(const QDate& d) const {
    // A no-lessons swap is the more particular entry: it names the day as the teacher typed it.
    for (const Swap& s : swaps)
        if (s.date == d && s.kind == SwapKind::NoLessons)
            return s.text.isEmpty() ? QStringLiteral("停课") : s.text;
    // Reached only when no no-lessons swap matched; with overlapping ranges the first in the list
    // names the day.
    for (const HolidayRange& h : holidays)
        if (h.from <= d && d <= h.to) return h.name.isEmpty() ? QStringLiteral("放假") : h.name;
    return {};
}

bool Calendar::isSchoolDay(const QDate& d) const {
    // The holiday test comes first, so a weekend 调休 day that also falls in a holiday range has no
    // lessons.
    if (!d.isValid() || isHoliday(d)) return false;
    if (d.dayOfWeek() <= 5) return true;
    for (const Swap& s : swaps)
        if (s.date == d && s.kind == SwapKind::TakeWeekday) return true;
    return false;
}

bool Calendar::manualSeasonHolds(const QDate& d) const {
    // A hand choice counts only while the date rule is on; manualUntil is exclusive, so on that
    // day the date decides again.
    return season.byDate && season.manual && season.manualUntil.isValid() && d < season.manualUntil;
}

Season Calendar::seasonOn(const QDate& d, Season stored) const {
    if (!season.byDate) return stored;
    if (manualSeasonHolds(d)) return *season.manual;
    return seasonByDate(season, d);
}

int Calendar::weekOf(const QDate& d) const {
    // The stored count is clamped again here, so a Rotation built outside readRotation cannot give
    // week 0 or a division by zero.
    const int weeks = std::clamp(rotation.weeks, 1, kMaxWeeks);
    if (weeks == 1 || !rotation.week1Start.isValid() || !d.isValid()) return 1;
    // Both ends are moved to their Mondays, so days is always a multiple of 7 and the division is
    // exact.
    const qint64 days = mondayOf(rotation.week1Start).daysTo(mondayOf(d));
    const qint64 n = days / 7;  // whole weeks, Monday to Monday
    // Adding weeks before the second modulo keeps dates before week 1 in range: nine weeks earlier
    // with two weeks gives n = -9, -9 % 2 = -1, (-1 + 2) % 2 = 1, so week 2.
    return static_cast<int>(((n % weeks) + weeks) % weeks) + 1;
}

QList<Swap> Calendar::swapsOn(const QDate& d) const {
    QList<Swap> on;
    for (const Swap& s : swaps)
        if (s.date == d) on << s;
    // 调休 entries sort first because they replace the whole day's lessons; an exchange or
    // replacement sorted after them then changes the borrowed weekday's lessons instead of being
    // overwritten.
    std::stable_sort(on.begin(), on.end(), [](const Swap& a, const Swap& b) {
        const bool ta = a.kind == SwapKind::TakeWeekday, tb = b.kind == SwapKind::TakeWeekday;
        if (ta != tb) return ta;
        return a.id < b.id;
    });
    return on;
}

// ---- Day --------------------------------------------------------------------------------------

Day resolve(const Calendar& cal, const QList<timetable::LessonTexts>& variants,
            const timetable::ScheduleTexts& schedule, Season stored, const QDate& d) {
    Day day;
    day.date = d;
    day.season = cal.seasonOn(d, stored);
    day.bounds = timetable::computeBounds(schedule, day.season);
    day.weeks = std::clamp(cal.rotation.weeks, 1, kMaxWeeks);
    day.week = cal.weekOf(d);
    // An invalid date still gets weekday 1 and returns before any lessons are read, so callers
    // never index with dayOfWeek 0.
    day.lessonsOfWeekday = d.isValid() ? d.dayOfWeek() : 1;
    if (!d.isValid()) return day;
    if (cal.isHoliday(d)) {
        day.holiday = cal.holidayName(d);
        return day;
    }
    // With no week sheets the day keeps empty lessons and hasLessons stays false.
    if (variants.isEmpty()) return day;
    // A rotation longer than the workbook repeats its sheets: four weeks over two sheets, week 3
    // gives index (3 - 1) % 2 = 0, the first sheet.
    const timetable::LessonTexts& sheet = variants[(day.week - 1) % variants.size()];

    // The date's own column is kept aside so that after all swaps each period can be compared with
    // what it would have been.
    std::array<QString, kPeriods> own;
    for (int k = 0; k < kPeriods; ++k) own[k] = sheet[k][d.dayOfWeek() - 1];
    day.lessons = own;
    for (const Swap& s : cal.swapsOn(d)) {
        switch (s.kind) {
            case SwapKind::TakeWeekday:
                if (s.weekday < 1 || s.weekday > 7) break;
                // With several 调休 entries on one date, the one with the higher 编号 runs last and
                // its weekday wins.
                day.lessonsOfWeekday = s.weekday;
                for (int k = 0; k < kPeriods; ++k) day.lessons[k] = sheet[k][s.weekday - 1];
                break;
            case SwapKind::ExchangePeriods:
                if (s.periodA < 1 || s.periodA > kPeriods || s.periodB < 1 || s.periodB > kPeriods)
                    break;
                std::swap(day.lessons[s.periodA - 1], day.lessons[s.periodB - 1]);
                break;
            case SwapKind::ReplaceLesson:
                if (s.periodA < 1 || s.periodA > kPeriods) break;
                day.lessons[s.periodA - 1] = s.text;
                break;
            case SwapKind::NoLessons:
                break;  // taken as a holiday above
        }
    }
    for (int k = 0; k < kPeriods; ++k) {
        // Only a changed text marks a swap: exchanging two periods that hold the same lesson marks
        // neither, while a Sunday taking Friday's lessons marks every non-empty period.
        if (day.lessons[k] != own[k]) {
            day.swapped[k] = true;
            day.original[k] = own[k];
        }
        // A period of only spaces does not count as a lesson.
        if (!day.lessons[k].trimmed().isEmpty()) day.hasLessons = true;
    }
    return day;
}

// ---- Season rule ------------------------------------------------------------------------------

Season seasonByDate(const SeasonRule& rule, const QDate& d) {
    // The untouched month-day numbers decide whether the range wraps over the year end; the
    // clamped ones below are what d is compared with.
    const int from = rule.summerFromMonth * 100 + rule.summerFromDay;
    const int to = rule.summerToMonth * 100 + rule.summerToDay;
    // Compare against the days as they fall in d's year (2月29日 in another year is 2月28日).
    const int md = monthDay(d);
    const int f = monthDay(dayIn(d.year(), rule.summerFromMonth, rule.summerFromDay));
    const int t = monthDay(dayIn(d.year(), rule.summerToMonth, rule.summerToDay));
    // With the default 5-1 to 9-30, 10月15日 gives 1015, outside 501..930, so winter; with 11-1 to
    // 3-31 (from 1101 > to 331) a 15 January gives 115 <= 331, so summer.
    const bool summer = from <= to ? (f <= md && md <= t) : (md >= f || md <= t);
    return summer ? Season::Summer : Season::Winter;
}

QDate nextBoundary(const SeasonRule& rule, const QDate& d) {
    // Candidates in d's year and the next: each summer start and each day after a summer end.
    QDate best;
    // Looking at this year and the next is enough, since every boundary recurs yearly: with 5-1 to
    // 9-30 and a day in June, this year's 5月1日 is past, and the day after 9月30日 this year is the
    // earliest later candidate.
    for (int y = d.year(); y <= d.year() + 1; ++y) {
        const QDate start = dayIn(y, rule.summerFromMonth, rule.summerFromDay);
        // A summer ending on 12月31日 gives 1月1日 of the following year here, which is still compared
        // like any other candidate.
        const QDate afterEnd = dayIn(y, rule.summerToMonth, rule.summerToDay).addDays(1);
        for (const QDate& c : {start, afterEnd})
            if (c > d && (!best.isValid() || c < best)) best = c;
    }
    return best;
}

bool isValidRange(int fromMonth, int fromDay, int toMonth, int toDay) {
    // Any leap year checks that the day exists in its month at all.
    if (!QDate::isValid(2000, fromMonth, fromDay) || !QDate::isValid(2000, toMonth, toDay))
        return false;
    // Year 2000 is a leap year, so 2-29 passes; 5-1 to 4-30 fails because 4-30 plus one day is
    // 5-1, and 1-1 to 12-31 needs its own test because the day after 12-31 falls in 2001.
    const QDate from(2000, fromMonth, fromDay), to(2000, toMonth, toDay);
    // A range ending the day before it starts would be the whole year: no winter at all.
    return to.addDays(1) != from &&
           !(to.month() == 12 && to.day() == 31 && from == QDate(2000, 1, 1));
}

// ---- Swaps ------------------------------------------------------------------------------------

QString kindWord(SwapKind kind) {
    switch (kind) {
        case SwapKind::TakeWeekday:
            return QStringLiteral("调休");
        case SwapKind::ExchangePeriods:
            return QStringLiteral("对调");
        case SwapKind::ReplaceLesson:
            return QStringLiteral("替换");
        case SwapKind::NoLessons:
            return QStringLiteral("停课");
    }
    return {};
}

std::optional<SwapKind> kindFromWord(const QString& word) {
    // The stored word is trimmed first, so spaces around it in a table cell still match.
    for (SwapKind k : {SwapKind::TakeWeekday, SwapKind::ExchangePeriods, SwapKind::ReplaceLesson,
                       SwapKind::NoLessons})
        if (kindWord(k) == word.trimmed()) return k;
    return std::nullopt;
}

namespace {
QString dayText(const QDate& d) {
    return dateText(d) + QStringLiteral("（") + weekdayName(d.dayOfWeek()) + QStringLiteral("）");
}
QString periodName(int k) {
    // A period outside 1..kPeriods shows as its bare number instead of reading outside the name
    // list.
    return k >= 1 && k <= kPeriods ? timetable::periodNames()[k - 1] : QString::number(k);
}
}  // namespace

QString describe(const Swap& s) {
    QString what;
    switch (s.kind) {
        case SwapKind::TakeWeekday:
            what = QStringLiteral("调休：按%1上课").arg(weekdayName(s.weekday));
            break;
        case SwapKind::ExchangePeriods:
            what = QStringLiteral("对调：%1与%2").arg(periodName(s.periodA), periodName(s.periodB));
            break;
        case SwapKind::ReplaceLesson:
            what = QStringLiteral("替换：%1改为“%2”").arg(periodName(s.periodA), s.text);
            break;
        case SwapKind::NoLessons:
            // The name after the colon is added only when one was typed, so an unnamed entry reads
            // just 停课.
            what = QStringLiteral("停课") +
                   (s.text.isEmpty() ? QString() : QStringLiteral("：") + s.text);
            break;
    }
    return dayText(s.date) + u' ' + what;
}

QString describe(const HolidayRange& h) {
    const QString name = h.name.isEmpty() ? QStringLiteral("放假") : h.name;
    // A one-day holiday shows like a swap line, with its weekday; longer ranges show the inclusive
    // length, three days having daysTo 2 and showing 3天.
    if (h.from == h.to) return dayText(h.from) + u' ' + name;
    return QStringLiteral("%1 至 %2 %3（%4天）")
        .arg(dateText(h.from), dateText(h.to), name)
        .arg(h.from.daysTo(h.to) + 1);
}

QString swapProblem(const Swap& s) {
    if (!s.date.isValid()) return QStringLiteral("请选择调课的日期。");
    switch (s.kind) {
        case SwapKind::TakeWeekday:
            if (s.weekday < 1 || s.weekday > 7) return QStringLiteral("请选择要上哪一天的课。");
            // Taking the date's own weekday would change nothing, so it is refused rather than
            // stored.
            if (s.weekday == s.date.dayOfWeek())
                return QStringLiteral("%1本来就上%2的课，不必调休。")
                    .arg(dateText(s.date), weekdayName(s.weekday));
            break;
        case SwapKind::ExchangePeriods:
            if (s.periodA < 1 || s.periodA > kPeriods || s.periodB < 1 || s.periodB > kPeriods)
                return QStringLiteral("请选择要对调的两个节次。");
            if (s.periodA == s.periodB) return QStringLiteral("对调的两个节次不能相同。");
            break;
        case SwapKind::ReplaceLesson:
            if (s.periodA < 1 || s.periodA > kPeriods)
                return QStringLiteral("请选择要替换的节次。");
            if (s.text.trimmed().isEmpty()) return QStringLiteral("请输入替换后的课程。");
            break;
        // A no-lessons day needs only its date; its text is optional.
        case SwapKind::NoLessons:
            break;
    }
    return {};
}

QString holidayProblem(const HolidayRange& h) {
    if (!h.from.isValid() || !h.to.isValid()) return QStringLiteral("请选择放假的日期。");
    // The 366-day limit below lets a range span at most 367 days inclusive.
    if (h.to < h.from) return QStringLiteral("结束日期不能早于开始日期。");
    // A year is the longest break a school has; more is a typing error in the year.
    if (h.from.daysTo(h.to) > 366) return QStringLiteral("放假时间超过一年，请检查日期。");
    return {};
}

QList<Swap> upcomingSwaps(const QList<Swap>& swaps, const QDate& today) {
    QList<Swap> out;
    for (const Swap& s : swaps)
        if (s.date >= today) out << s;
    std::stable_sort(out.begin(), out.end(), [](const Swap& a, const Swap& b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
    return out;
}

QList<HolidayRange> upcomingHolidays(const QList<HolidayRange>& holidays, const QDate& today) {
    QList<HolidayRange> out;
    // A holiday still running today stays in the list, since only its end date is tested.
    for (const HolidayRange& h : holidays)
        if (h.to >= today) out << h;
    std::stable_sort(out.begin(), out.end(), [](const HolidayRange& a, const HolidayRange& b) {
        return a.from != b.from ? a.from < b.from : a.id < b.id;
    });
    return out;
}

// ---- Records ----------------------------------------------------------------------------------

namespace {

std::optional<QList<Record>> readRecords(const QString& path) {
    // A missing file is an empty table, not a failure, so readHolidays and readSwaps give an empty
    // list for it.
    if (!QFileInfo::exists(path)) return QList<Record>{};
    const auto table = Table::open(path);
    return table ? table->readAll() : std::nullopt;
}

QDate dateOf(const QVariant& v) {
    return v.toDateTime().date();
}

QDateTime stored(const QDate& d) {
    return QDateTime(d, QTime(0, 0));
}

// Opens the table, making it (and its folder) first when it is missing.
std::unique_ptr<Table> openOrCreate(const QString& path, const Schema& schema, QString* error) {
    if (!QFileInfo::exists(path)) {
        // The folder is made first because creating the table inside a missing folder would fail.
        QDir().mkpath(QFileInfo(path).path());
        if (!Table::create(path, schema, error)) return nullptr;
    }
    return Table::open(path, {}, error);
}

int append(const QString& path, const Schema& schema, Record values, QString* error) {
    auto table = openOrCreate(path, schema, error);
    // A failed open or create and a failed read both end here, and the message below replaces
    // whatever openOrCreate left in *error.
    const auto records = table ? table->readAll() : std::nullopt;
    if (!records) {
        if (error) *error = Table::unreadableMessage(path);
        return 0;
    }
    int id = 0;
    // The first column holds the 编号; the new one is one past the highest, so an empty table starts
    // at 1 and removed numbers are not reused.
    for (const Record& r : *records) id = std::max(id, r.value(0).toInt());
    // The 编号 goes in front so the caller's values fill the columns after it.
    values.prepend(id + 1);
    if (!table->append(values)) {
        if (error) *error = QStringLiteral("无法写入“%1”，请检查磁盘空间。").arg(path);
        return 0;
    }
    return id + 1;
}

bool removeId(const QString& path, int id, QString* error) {
    const auto table = Table::open(path, {}, error);
    const auto records = table ? table->readAll() : std::nullopt;
    if (!records) {
        if (error) *error = Table::unreadableMessage(path);
        return false;
    }
    for (int i = 0; i < records->size(); ++i) {
        // Only the first record with this 编号 is removed; record i of readAll is passed to remove
        // as i + 1.
        if ((*records)[i].value(0).toInt() != id) continue;
        if (table->remove(i + 1)) return true;
        if (error) *error = QStringLiteral("无法写入“%1”，请检查磁盘空间。").arg(path);
        return false;
    }
    // Reached when no record carries the 编号, for example when it was already removed.
    if (error) *error = QStringLiteral("这一项已经不在了。");
    return false;
}

}  // namespace

std::optional<QList<HolidayRange>> readHolidays(const QString& path) {
    const auto records = readRecords(path);
    if (!records) return std::nullopt;
    QList<HolidayRange> out;
    for (const Record& r : *records) {
        HolidayRange h;
        h.id = r.value(0).toInt();
        h.name = r.value(1).toString();
        h.from = dateOf(r.value(2));
        h.to = dateOf(r.value(3));
        // An entry with no end date is a single day.
        if (!h.to.isValid()) h.to = h.from;
        // Entries with no start or ending before they start are dropped when read, so every loaded
        // range has from <= to.
        if (!h.from.isValid() || h.to < h.from) continue;
        out << h;
    }
    return out;
}

std::optional<QList<Swap>> readSwaps(const QString& path) {
    const auto records = readRecords(path);
    if (!records) return std::nullopt;
    QList<Swap> out;
    for (const Record& r : *records) {
        const auto kind = kindFromWord(r.value(2).toString());
        Swap s;
        s.id = r.value(0).toInt();
        s.date = dateOf(r.value(1));
        // A record with an unknown kind word or no date is skipped; the number fields are read as
        // they stand and checked only where resolve and swapProblem use them.
        if (!kind || !s.date.isValid()) continue;
        s.kind = *kind;
        s.weekday = r.value(3).toInt();
        s.periodA = r.value(4).toInt();
        s.periodB = r.value(5).toInt();
        s.text = r.value(6).toString();
        out << s;
    }
    return out;
}

int addHoliday(const QString& path, const HolidayRange& h, QString* error) {
    // Dates are stored as midnight date-times; dateOf reads back only their date part.
    return append(path, schemas::holiday(), {h.name, stored(h.from), stored(h.to)}, error);
}

int addSwap(const QString& path, const Swap& s, QString* error) {
    return append(path, schemas::swap(),
                  {stored(s.date), kindWord(s.kind), s.weekday, s.periodA, s.periodB, s.text},
                  error);
}

bool removeHoliday(const QString& path, int id, QString* error) {
    return removeId(path, id, error);
}

bool removeSwap(const QString& path, int id, QString* error) {
    return removeId(path, id, error);
}

// ---- Settings ---------------------------------------------------------------------------------

namespace {
bool parseMonthDay(const QString& text, int* month, int* day) {
    // "5-1" gives 5 and 1; "5-1-2", "5" and non-numbers fail, and on failure month and day are
    // left untouched.
    const QStringList parts = text.trimmed().split(u'-');
    if (parts.size() != 2) return false;
    bool okM = false, okD = false;
    const int m = parts[0].toInt(&okM), d = parts[1].toInt(&okD);
    // Checked in year 2000, a leap year, so 2-29 is accepted here.
    if (!okM || !okD || !QDate::isValid(2000, m, d)) return false;
    *month = m;
    *day = d;
    return true;
}
QDate parseDate(const QString& text) {
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}
}  // namespace

SeasonRule readSeasonRule(const QString& file) {
    SeasonRule rule;
    // Only the exact word 是 turns the date rule on; anything else, including a missing key, leaves
    // it off.
    rule.byDate = profile::read(file, kSection, kByDateKey) == QStringLiteral("是");
    int fm = 0, fd = 0, tm = 0, td = 0;
    // Both ends must parse and form a valid range together; otherwise the defaults 5-1 to 9-30
    // stay, never one end from the file with one default.
    if (parseMonthDay(profile::read(file, kSection, kSummerFromKey), &fm, &fd) &&
        parseMonthDay(profile::read(file, kSection, kSummerToKey), &tm, &td) &&
        isValidRange(fm, fd, tm, td)) {
        rule.summerFromMonth = fm;
        rule.summerFromDay = fd;
        rule.summerToMonth = tm;
        rule.summerToDay = td;
    }
    const QString manual = profile::read(file, kSection, kManualKey);
    const QDate until = parseDate(profile::read(file, kSection, kManualUntilKey));
    // A hand choice without a valid end date is ignored, so it can never hold forever.
    if (!manual.isEmpty() && until.isValid()) {
        rule.manual = timetable::seasonFromSetting(manual);
        rule.manualUntil = until;
    }
    return rule;
}

bool writeSeasonRule(const QString& file, const SeasonRule& rule) {
    bool ok = profile::write(file, kSection, kByDateKey,
                             rule.byDate ? QStringLiteral("是") : QStringLiteral("否"));
    // Each write is called before `&& ok`, so a failed earlier write does not skip the later ones;
    // ok only records that one failed.
    ok =
        profile::write(file, kSection, kSummerFromKey,
                       QStringLiteral("%1-%2").arg(rule.summerFromMonth).arg(rule.summerFromDay)) &&
        ok;
    ok = profile::write(file, kSection, kSummerToKey,
                        QStringLiteral("%1-%2").arg(rule.summerToMonth).arg(rule.summerToDay)) &&
         ok;
    if (rule.manual && rule.manualUntil.isValid()) {
        ok = profile::write(file, kSection, kManualKey, timetable::seasonSetting(*rule.manual)) &&
             ok;
        ok = profile::write(file, kSection, kManualUntilKey,
                            rule.manualUntil.toString(Qt::ISODate)) &&
             ok;
    } else {
        // Without a complete hand choice both keys are removed, so readSeasonRule cannot later
        // find one half of a stale choice.
        ok = profile::remove(file, kSection, kManualKey) && ok;
        ok = profile::remove(file, kSection, kManualUntilKey) && ok;
    }
    return ok;
}

Rotation readRotation(const QString& file) {
    Rotation r;
    const int weeks = profile::readInt(file, kSection, kWeeksKey);
    // A missing, non-numeric or out-of-range count gives a one-week timetable.
    r.weeks = weeks >= 1 && weeks <= kMaxWeeks ? weeks : 1;
    r.week1Start = parseDate(profile::read(file, kSection, kWeek1Key));
    return r;
}

bool writeRotation(const QString& file, const Rotation& r) {
    bool ok = profile::write(file, kSection, kWeeksKey,
                             QString::number(std::clamp(r.weeks, 1, kMaxWeeks)));
    // An invalid week 1 date is written as empty text, which parseDate reads back as invalid, so
    // weekOf then gives week 1.
    ok = profile::write(file, kSection, kWeek1Key,
                        r.week1Start.isValid() ? r.week1Start.toString(Qt::ISODate) : QString()) &&
         ok;
    return ok;
}

QString weekTitle(int week, int weeks) {
    // A one-week timetable shows no title, so the page shows no week line for it.
    if (weeks <= 1) return {};
    return QStringLiteral("第%1周（共%2周）").arg(week).arg(weeks);
}

QString seasonText(const Calendar& cal, const QDate& d, Season stored) {
    const Season s = cal.seasonOn(d, stored);
    const QString name = timetable::seasonSetting(s) + QStringLiteral("作息");
    if (!cal.season.byDate) return name;
    // The hand choice is named with its end day, the first day the date rule decides again.
    if (cal.manualSeasonHolds(d))
        return name + QStringLiteral("（手动，至%1月%2日）")
                          .arg(cal.season.manualUntil.month())
                          .arg(cal.season.manualUntil.day());
    return name + QStringLiteral("（按日期）");
}

QString weekSheetName(int week) {
    return QStringLiteral("第%1周").arg(week);
}

}  // namespace calendar
