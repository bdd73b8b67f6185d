// Number formats of both readers: which cells are dates and times, and the text a spreadsheet
// shows for them. Only the date and time parts of a format code are rendered; every other number
// keeps its general-format text, which is what an import of names and numbers needs.

#include <QDate>
#include <QString>
#include <cmath>
#include <vector>

#include "workbook/WorkbookInternal.h"

namespace workbook::detail {
namespace {

// One piece of a format code: literal text, or a date or time part whose letter count picks how it
// is shown (mm against mmmm); elapsed parts count from day zero instead of wrapping.
struct Token {
    enum Kind { Literal, Year, Month, Minute, Day, Hour, Second, Fraction, AmPm, Weekday };
    Kind kind;
    int length = 0;        // letters in the run; AmPm: 0 "AM/PM", 1 "A/P", 2 "上午/下午"
    bool elapsed = false;  // [h], [mm], [ss]
    QString text;
};

// Near the end of s, mid() returns fewer characters than what has, so the compare fails instead of
// reading past the end.
bool startsWithCi(QStringView s, qsizetype at, QLatin1String what) {
    return s.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Compares each character lowercased, so "YYYY" and "yyyy" both give 4; lower must already be
// lower case.
qsizetype runOf(QStringView s, qsizetype at, char16_t lower) {
    qsizetype n = 0;
    while (at + n < s.size() && s[at + n].toLower().unicode() == lower) ++n;
    return n;
}

// The tokens of the first section of a format code. *digits is set when the code has number
// placeholders (0 # ?) or "General" outside quotes: such a code formats a number, not a date.
std::vector<Token> tokenize(QStringView code, bool* digits) {
    std::vector<Token> tokens;
    *digits = false;
    // Joins literal text to a Literal just before it, so neighbouring literals become one token.
    auto literal = [&](QString text) {
        if (!tokens.empty() && tokens.back().kind == Token::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({Token::Literal, 0, false, std::move(text)});
    };
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = code[i];
        const char16_t c = ch.toLower().unicode();
        // Only the first section is read: in "h:mm;@" everything after the semicolon is ignored.
        if (c == u';') break;
        if (c == u'"') {
            // A quote with no closing quote takes the rest of the code as literal text; i then
            // lands past the end and the loop stops.
            const qsizetype end = code.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            literal(code.mid(i + 1, stop - i - 1).toString());
            i = stop + 1;
        } else if (c == u'\\') {
            // A backslash shows the next character as itself; a trailing backslash is dropped.
            if (i + 1 < n) literal(QString(code[i + 1]));
            i += 2;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            const QString inside = code.mid(i + 1, stop - i - 1).toString().toLower();
            // True when the bracket holds one letter repeated, as in [hh]; for h, m or s this
            // makes an elapsed part whose length is that letter count.
            const bool same = !inside.isEmpty() && inside.count(inside[0]) == inside.size();
            if (same && inside[0] == u'h')
                tokens.push_back({Token::Hour, int(inside.size()), true, {}});
            else if (same && inside[0] == u'm')
                tokens.push_back({Token::Minute, int(inside.size()), true, {}});
            else if (same && inside[0] == u's')
                tokens.push_back({Token::Second, int(inside.size()), true, {}});
            // [$-804], [DBNum1], [Red], [<100]: locale, numerals, colour, condition.
            i = stop + 1;
        } else if (c == u'_' || c == u'*') {
            // "_x" becomes one space and "*x" nothing; both skip the character after the sign.
            if (c == u'_') literal(QStringLiteral(" "));
            i += 2;
        } else if (startsWithCi(code, i, QLatin1String("am/pm"))) {
            // Matched before the letter runs below, so the m of AM/PM never becomes a month or
            // minute.
            tokens.push_back({Token::AmPm, 0, false, {}});
            i += 5;
        } else if (startsWithCi(code, i, QLatin1String("a/p"))) {
            tokens.push_back({Token::AmPm, 1, false, {}});
            i += 3;
        } else if (code.mid(i).startsWith(u"上午/下午")) {
            tokens.push_back({Token::AmPm, 2, false, {}});
            i += 5;
        } else if (startsWithCi(code, i, QLatin1String("general"))) {
            *digits = true;
            i += 7;
        } else if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's') {
            // Each run of one letter is one token of that length: "yyyy" gives Year 4, "mmm" Month
            // 3. Every m starts as a Month; the pass after the loop picks out minutes.
            const qsizetype run = runOf(code, i, c);
            const Token::Kind kind = c == u'y'   ? Token::Year
                                     : c == u'm' ? Token::Month
                                     : c == u'd' ? Token::Day
                                     : c == u'h' ? Token::Hour
                                                 : Token::Second;
            tokens.push_back({kind, int(run), false, {}});
            i += run;
        } else if (c == u'a' && runOf(code, i, u'a') >= 3) {
            // Three or more a's make a weekday part; one or two a's, apart from a/p and am/pm
            // caught above, fall through to plain literal text.
            const qsizetype run = runOf(code, i, u'a');
            tokens.push_back({Token::Weekday, int(run), false, {}});
            i += run;
        } else if (c == u'.' && i + 1 < n && code[i + 1] == u'0' && !tokens.empty() &&
                   tokens.back().kind == Token::Second) {
            // "ss.000" gives Fraction 3; zeros beyond three are consumed but not shown. These
            // zeros do not count as digit placeholders, so "mm:ss.0" stays a date format.
            const qsizetype run = runOf(code, i + 1, u'0');
            tokens.push_back({Token::Fraction, int(std::min<qsizetype>(run, 3)), false, {}});
            i += 1 + run;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            *digits = true;
            ++i;
        } else if (c == u'@') {
            // The text placeholder counts as neither a digit nor a date part.
            ++i;
        } else {
            // Any other character, such as /, :, - or a space, is shown as itself.
            literal(QString(ch));
            ++i;
        }
    }
    // m and mm are minutes right after an hour or right before a second.
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        // Only m and mm can be minutes; mmm and longer stay months.
        if (tokens[k].kind != Token::Month || tokens[k].length > 2) continue;
        bool minute = false;
        // Looks back to the nearest non-literal token: in "h:mm" mm becomes a minute, in "d/mm"
        // Day is found first and it stays a month.
        for (std::size_t b = k; b-- > 0;) {
            if (tokens[b].kind == Token::Literal) continue;
            minute = tokens[b].kind == Token::Hour;
            break;
        }
        // Runs only when no hour came before; in "mm:ss" the following Second makes mm a minute.
        for (std::size_t a = k + 1; !minute && a < tokens.size(); ++a) {
            if (tokens[a].kind == Token::Literal) continue;
            minute = tokens[a].kind == Token::Second;
            break;
        }
        if (minute) tokens[k].kind = Token::Minute;
    }
    return tokens;
}

// A Fraction only follows a Second, so this asks whether any non-literal part exists; an AM/PM
// marker alone counts too.
bool hasDateParts(const std::vector<Token>& tokens) {
    for (const Token& t : tokens)
        if (t.kind != Token::Literal && t.kind != Token::Fraction) return true;
    return false;
}

// Length two or more pads to two digits (5 gives "05"); larger values, such as 125 elapsed
// minutes, keep all their digits.
QString padded(qint64 v, int length) {
    return length >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')) : QString::number(v);
}

// Index 0 is January and Monday; the weekday index used below is QDate::dayOfWeek() minus one.
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                             "Friday", "Saturday", "Sunday"};
const char16_t* const kChineseDays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};

}  // namespace

// Date and time format codes for built-in number format ids; several ids share one code, and every
// other id gives an empty string.
QString builtinDateFormat(int id) {
    switch (id) {
        case 14:
            return QStringLiteral("yyyy/m/d");
        case 15:
            return QStringLiteral("d-mmm-yy");
        case 16:
            return QStringLiteral("d-mmm");
        case 17:
            return QStringLiteral("mmm-yy");
        case 18:
            return QStringLiteral("h:mm AM/PM");
        case 19:
            return QStringLiteral("h:mm:ss AM/PM");
        case 20:
            return QStringLiteral("h:mm");
        case 21:
            return QStringLiteral("h:mm:ss");
        case 22:
            return QStringLiteral("yyyy/m/d h:mm");
        case 27:
        case 36:
        case 50:
        case 52:
        case 57:
            return QStringLiteral("yyyy\"年\"m\"月\"");
        case 28:
        case 29:
        case 51:
        case 53:
        case 54:
        case 58:
            return QStringLiteral("m\"月\"d\"日\"");
        case 30:
            return QStringLiteral("m-d-yy");
        case 31:
            return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
        case 32:
            return QStringLiteral("h\"时\"mm\"分\"");
        case 33:
            return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
        case 34:
        case 55:
            return QStringLiteral("上午/下午h\"时\"mm\"分\"");
        case 35:
        case 56:
            return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
        case 45:
            return QStringLiteral("mm:ss");
        case 46:
            return QStringLiteral("[h]:mm:ss");
        case 47:
            return QStringLiteral("mm:ss.0");
        default:
            return {};
    }
}

// "yyyy/m/d" is a date format; "0.00", "@" and an empty code are not.
bool isDateFormat(QStringView code) {
    bool digits = false;
    const std::vector<Token> tokens = tokenize(code, &digits);
    return !digits && hasDateParts(tokens);
}

QString formattedNumber(double value, QStringView code, bool date1904) {
    if (code.isEmpty() || !std::isfinite(value)) return numberText(value);
    bool digits = false;
    const std::vector<Token> tokens = tokenize(code, &digits);
    // Out of the date range a spreadsheet shows ####; the number itself says more.
    if (digits || !hasDateParts(tokens) || value < 0 || value >= 2958466) return numberText(value);

    int fractionDigits = 0;
    bool twelveHour = false;
    for (const Token& t : tokens) {
        if (t.kind == Token::Fraction) fractionDigits = t.length;
        if (t.kind == Token::AmPm) twelveHour = true;
    }
    // With "ss.00" unit is 100 and ticks count hundredths of a second; without a fraction unit is
    // 1 and ticks are seconds.
    qint64 unit = 1;
    for (int k = 0; k < fractionDigits; ++k) unit *= 10;
    qint64 days = qint64(std::floor(value));
    // The time of day is rounded once, at the precision shown: 0.6 of a second past noon gives
    // 43201 ticks, 12:00:01.
    qint64 ticks = std::llround((value - double(days)) * 86400.0 * double(unit));
    // A time that rounds up to a whole day moves to the next day at 00:00:00: 0.9999999 gives
    // 86400 ticks, so days becomes 1 and ticks 0.
    if (ticks >= 86400 * unit) {
        ++days;
        ticks -= 86400 * unit;
    }
    // For example 45296 seconds give hour 12, minute 34, second 56.
    const qint64 fraction = ticks % unit;
    const qint64 secondsOfDay = ticks / unit;
    const int hour = int(secondsOfDay / 3600);
    const int minute = int(secondsOfDay / 60 % 60);
    const int second = int(secondsOfDay % 60);

    // Day 60 of the 1900 system is 29 February 1900, a day that never was but that spreadsheets
    // count; day 0 shows as 1900/1/0.
    int year = 0, month = 0, day = 0, weekday = 0;  // weekday 0 = Monday
    if (date1904) {
        const QDate d = QDate(1904, 1, 1).addDays(days);
        year = d.year(), month = d.month(), day = d.day(), weekday = d.dayOfWeek() - 1;
    } else if (days == 0 || days == 60) {
        // QDate has neither day, so date and weekday are set by hand: in the Monday-first
        // numbering 5 is Saturday and 2 Wednesday.
        year = 1900, month = days == 0 ? 1 : 2, day = days == 0 ? 0 : 29;
        weekday = days == 0 ? 5 : 2;
    } else {
        // Below 60 the base makes day 1 fall on 1 January 1900; from 61 on it is one day earlier
        // to absorb the counted 29 February, so day 61 is 1 March 1900.
        const QDate d = (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(days);
        year = d.year(), month = d.month(), day = d.day(), weekday = d.dayOfWeek() - 1;
    }

    QString out;
    for (const Token& t : tokens) {
        switch (t.kind) {
            case Token::Literal:
                out += t.text;
                break;
            case Token::Year:
                // One or two y's give the last two digits (2024 shows "24", 2005 "05"); three or
                // more give the whole year.
                out += t.length <= 2 ? QStringLiteral("%1").arg(year % 100, 2, 10, QChar(u'0'))
                                     : QString::number(year);
                break;
            // m and mm give the month number, mmm three letters of its name, mmmm the whole name,
            // five or more its first letter.
            case Token::Month:
                if (t.length <= 2)
                    out += padded(month, t.length);
                else if (t.length == 3)
                    out += QString::fromLatin1(kMonths[month - 1]).left(3);
                else if (t.length == 4)
                    out += QString::fromLatin1(kMonths[month - 1]);
                else
                    out += QString::fromLatin1(kMonths[month - 1]).left(1);
                break;
            // d and dd give the day of the month; ddd gives the weekday name cut to three letters,
            // longer runs the whole name.
            case Token::Day:
                if (t.length <= 2)
                    out += padded(day, t.length);
                else if (t.length == 3)
                    out += QString::fromLatin1(kDays[weekday]).left(3);
                else
                    out += QString::fromLatin1(kDays[weekday]);
                break;
            // aaa gives the Chinese weekday character alone; aaaa and longer put 星期 before it.
            case Token::Weekday:
                out += (t.length >= 4 ? QStringLiteral("星期") : QString()) +
                       QString::fromUtf16(kChineseDays[weekday]);
                break;
            case Token::Hour: {
                // An elapsed hour adds 24 per whole day, so [h] for value 1.5 shows 36; elapsed
                // hours are never turned to 12-hour form.
                qint64 h = t.elapsed ? days * 24 + hour : hour;
                // With an AM/PM marker anywhere in the code, hour 0 shows as 12 and 13 as 1.
                if (twelveHour && !t.elapsed) h = (h % 12 == 0) ? 12 : h % 12;
                out += padded(h, t.length);
                break;
            }
            case Token::Minute:
                // [mm] for value 1.5 gives 2160; a plain minute stays within 0 to 59.
                out += padded(t.elapsed ? (days * 24 + hour) * 60 + minute : minute, t.length);
                break;
            case Token::Second:
                out += padded(t.elapsed ? ((days * 24 + hour) * 60 + minute) * 60 + second : second,
                              t.length);
                break;
            case Token::Fraction:
                // fraction is below unit, ten to the power of the length, so padding gives exactly
                // that many digits: 5 hundredths with ".00" shows ".05".
                out += u'.' + QStringLiteral("%1").arg(fraction, t.length, 10, QChar(u'0'));
                break;
            case Token::AmPm: {
                // Follows the hour of the day before 12-hour conversion, so 12:xx is PM and 0:xx
                // AM.
                const bool pm = hour >= 12;
                if (t.length == 0)
                    out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                else if (t.length == 1)
                    out += pm ? QStringLiteral("P") : QStringLiteral("A");
                else
                    out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
                break;
            }
        }
    }
    return out;
}

}  // namespace workbook::detail
