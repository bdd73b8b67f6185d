/*
 * Rules behind the memo page that work on memo records and plain times, with no widgets. make
 * stores the day as a QDateTime at midnight, and only such records can fall due. plan sorts a
 * table into missed memos and today's next due one, while stamp, reminderPointPassed and
 * dueBetween find the memos whose reminder points a tick stepped over. wholeNumber reads the hour
 * and minute text for all of these, and timeRefusal checks that text strictly before a memo is
 * added. The expired log is GBK text: ensureLog starts it, appendToLog grows it one logLine at a
 * time, and readLog reads it back newest first.
 */
#include "resident/MemoRules.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "base/DateText.h"
#include "base/FsHelpers.h"
#include "base/GbkText.h"

namespace memo {

QStringList subjectEntries() {
    return {QStringLiteral("巡河巡塘"), QStringLiteral("班主任会"), QStringLiteral("学校点评会"),
            QStringLiteral("考务会")};
}

// Skips leading whitespace and one sign, then reads digits up to the first non-digit: " -7x" gives
// -7, and "abc" or "" give 0.
int wholeNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Stopping once past a million keeps the later int conversion from overflowing; such a
        // value lies outside 0–23 and 0–59, so dueBetween drops it.
        if (value > 1000000) break;  // two typed characters at most; anything larger is absurd
    }
    return int(negative ? -value : value);
}

// Hour "14" and minute "30" give 14 × 3600 + 30 × 60 = 52200; text that reads as no number counts
// as 0.
int dueSeconds(const Record& memo) {
    return wholeNumber(memo.value(Hour).toString()) * 3600 +
           wholeNumber(memo.value(Minute).toString()) * 60;
}

Record make(const QString& subject, const QDate& day, const QString& hour, const QString& minute,
            const QString& content) {
    // The time part is always midnight, because plan and dueBetween only let a midnight day fall
    // due and take its time from the hour and minute text.
    return {subject, QDateTime(day, QTime(0, 0)), hour, minute, content};
}

// Each break character (CR, LF, U+2028, U+2029, NEL, VT, FF) becomes a space, and a run of them
// gives one space, so "a\r\n\nb" becomes "a b".
QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        const bool isBreak = c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029) ||
                             c == QChar(0x85) || c == u'\v' || c == u'\f';
        if (isBreak) {
            // inBreak records that the previous character was a break, so only the first one of a
            // run adds the space.
            if (!inBreak) out += u' ';
        } else {
            out += c;
        }
        inBreak = isBreak;
    }
    return out;
}

QString timeRefusal(const QDate& day, const QString& hour, const QString& minute,
                    const QDateTime& now) {
    // Digits only: the boxes hold at most two characters, so a value cannot overflow.
    auto number = [](const QString& text, int max) {
        // Unlike wholeNumber, this refuses spaces, signs, empty text, more than two characters and
        // any value above max, so hour "24" or minute "7a" gives -1.
        if (text.isEmpty() || text.size() > 2) return -1;
        int value = 0;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value <= max ? value : -1;
    };
    const int h = number(hour, 23);
    const int m = number(minute, 59);
    if (h < 0 || m < 0) return kTimeOutOfRange;
    // The test is <=, so a minute equal to now is refused as well, both at 14:30:00 and at
    // 14:30:20 for a memo at 14:30.
    if (QDateTime(day, QTime(h, m)) <= now) return kTimePassed;
    // Empty text means the time is accepted.
    return {};
}

QString timeText(const Record& memo) {
    return dateTimeText(memo.value(Day).toDateTime()) + memo.value(Hour).toString() +
           QStringLiteral("时") + memo.value(Minute).toString() + QStringLiteral("分");
}

QStringList listTitles() {
    return {QStringLiteral("序号"), QStringLiteral("主题"), QStringLiteral("时间"),
            QStringLiteral("备忘内容")};
}

QString logLine(Banner banner, const Record& memo) {
    // The closing CR LF is what readLog splits on and chops, so each appended line reads back as
    // exactly one entry.
    const QString head = banner == Banner::Reminded
                             ? QStringLiteral("▁▂▃▄▅▆▇█◤㊣正常提醒◥█▇▆▅▄▃▂▁主题：")
                             : QStringLiteral("▁▂▃▄▅▆▇█◤非正常提醒删除◥█▇▆▅▄▃▂▁主题：");
    // Memos stored before line breaks were taken out must not split their entry either.
    return head + oneLine(memo.value(Subject).toString()) + QStringLiteral("   日期时间：") +
           oneLine(timeText(memo)) + QStringLiteral("   备忘内容：") +
           oneLine(memo.value(Content).toString()) + QStringLiteral("\r\n");
}

Pass plan(const QList<Record>& memos, const QDateTime& now, const QSet<int>& reminded) {
    Pass pass;
    const QDate today = now.date();
    // Counts whole minutes since midnight and ignores seconds, so a memo at 14:30 counts as missed
    // from 14:30:00 on.
    const int nowMinute = now.time().hour() * 60 + now.time().minute();
    for (int i = 0; i < memos.size(); ++i) {
        // Reminded memos are left out of both results: they are neither put in missed nor chosen
        // as next due.
        if (reminded.contains(i)) continue;
        const Record& memo = memos.at(i);
        const QDateTime day = memo.value(Day).toDateTime();
        // A memo without a day can never fall due; it stays until the user deletes it.
        if (!day.isValid()) continue;
        // Any earlier day is missed, whatever its time part; a later day, or today with a time
        // other than midnight, is passed over just below.
        if (day.date() < today) {
            pass.missed << i;
            continue;
        }
        // Only a day at midnight is today; a time of day makes it a day that has not ended yet.
        if (day.date() != today || day.time() != QTime(0, 0)) continue;
        const int hour = wholeNumber(memo.value(Hour).toString());
        const int minute = wholeNumber(memo.value(Minute).toString());
        // Reaching the memo's minute already counts as missed: at 14:30 a memo at 14:30 goes to
        // missed, while one at 14:31 stays due.
        if (nowMinute >= hour * 60 + minute) {
            pass.missed << i;
            continue;
        }
        const int t = hour * 3600 + minute * 60;
        // Because the test is strict <, the first memo in table order is kept when two share a
        // time.
        if (pass.nextDue == -1 || t < pass.nextDue) {
            pass.nextDue = t;
            pass.nextDueIndex = i;
        }
    }
    return pass;
}

qint64 stamp(const QDateTime& t) {
    // Julian day × 86400 plus the whole seconds of the day, so 23:59:55 and 00:00:05 of the next
    // day are 10 apart; milliseconds are dropped.
    return t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
}

bool reminderPointPassed(qint64 due, qint64 last, qint64 now) {
    for (int lead : kReminderLeads) {
        const qint64 point = due - lead;
        // The interval is open at last, so a point equal to last was found by the previous check
        // and is not found again. For example, with due D, last D−605 and now D−590, point D−600
        // lies inside and the result is true.
        if (last < point && point <= now) return true;
    }
    return false;
}

QList<int> dueBetween(const QList<Record>& memos, qint64 last, qint64 now,
                      const QSet<int>& reminded) {
    QList<std::pair<qint64, int>> found;
    for (int i = 0; i < memos.size(); ++i) {
        if (reminded.contains(i)) continue;
        const QDateTime day = memos.at(i).value(Day).toDateTime();
        // Only a day at midnight ever falls due, and only at a time of that day.
        if (!day.isValid() || day.time() != QTime(0, 0)) continue;
        const int hour = wholeNumber(memos.at(i).value(Hour).toString());
        const int minute = wholeNumber(memos.at(i).value(Minute).toString());
        // Hour or minute text out of range, such as "-7" or "99", is dropped here, which also
        // keeps due inside the day it names.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59) continue;
        // Uses the same scale as stamp, so due compares directly with last and now; memos of any
        // day are found, not only today's.
        const qint64 due = day.date().toJulianDay() * 86400 + hour * 3600 + minute * 60;
        if (reminderPointPassed(due, last, now)) found.append({due, i});
    }
    // stable_sort keeps table order among memos that share a due time.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<int> order;
    order.reserve(found.size());
    for (const auto& f : std::as_const(found)) order << f.second;
    return order;
}

bool ensureLog(const QString& path) {
    // An existing log is left as it is; only a missing one is written.
    if (QFileInfo::exists(path)) return true;
    // The start text has no line break, so the first appended entry shares its line, and readLog
    // strips the text from there.
    return fs::writeBytes(path, gbk::encode(QStringLiteral("开始：")), /*ownerOnly=*/true);
}

bool appendToLog(const QString& path, const QString& line) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = gbk::encode(line);
    // A short write or a failed flush counts as failure.
    if (file.write(bytes) != bytes.size() || !file.flush()) return false;
    file.close();
    // Closing can still fail; error() after close reports that.
    return file.error() == QFileDevice::NoError;
}

QStringList readLog(const QString& path, bool* cut, qint64 maxBytes) {
    bool wasCut = false;
    // Reset first, so a log that cannot be opened reports no cut.
    if (cut) *cut = false;
    QFile file(path);
    // A log that cannot be opened reads as no entries, the same as an empty one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    QByteArray bytes;
    if (size > maxBytes) {
        // Only the last maxBytes are read, which is 8 MiB by default.
        file.seek(size - maxBytes);
        bytes = file.read(maxBytes);
        // Start at a whole line: the first, partial one may begin inside a character.
        const qsizetype lineEnd = bytes.indexOf('\n');
        // When the tail holds no LF at all, the whole tail is dropped and no entries come back.
        bytes.remove(0, lineEnd < 0 ? bytes.size() : lineEnd + 1);
        wasCut = true;
    } else {
        bytes = file.readAll();
    }
    // Splits on LF only; each line's CR is chopped in the loop below.
    QStringList lines = gbk::decode(bytes).split(u'\n');
    QStringList entries;
    entries.reserve(lines.size());
    const QString start = QStringLiteral("开始：");
    // Walking from the last line to the first gives the entries newest first.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r')) line.chop(1);
        // Only the first line of a whole file starts with the start text; a cut tail begins after
        // it.
        if (i == 0 && !wasCut && line.startsWith(start)) line.remove(0, start.size());
        // Blank lines, such as the empty piece after the final CR LF, are skipped.
        if (!line.trimmed().isEmpty()) entries << line;
    }
    if (cut) *cut = wasCut;
    return entries;
}

}  // namespace memo
