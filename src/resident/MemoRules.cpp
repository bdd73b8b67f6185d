#include "resident/MemoRules.h"

#include <QFile>
#include <QFileInfo>

#include "base/DateText.h"
#include "base/FsHelpers.h"
#include "base/GbkText.h"

namespace memo {

QStringList subjectEntries() {
    return {QStringLiteral("巡河巡塘"), QStringLiteral("班主任会"), QStringLiteral("学校点评会"),
            QStringLiteral("考务会")};
}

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
        if (value > 1000000) break;  // two typed characters at most; anything larger is absurd
    }
    return int(negative ? -value : value);
}

int dueSeconds(const Record& memo) {
    return wholeNumber(memo.value(Hour).toString()) * 3600 +
           wholeNumber(memo.value(Minute).toString()) * 60;
}

Record make(const QString& subject, const QDate& day, const QString& hour, const QString& minute,
            const QString& content) {
    return {subject, QDateTime(day, QTime(0, 0)), hour, minute, content};
}

QString timeText(const Record& memo) {
    return dateTimeText(memo.value(Day).toDateTime()) + memo.value(Hour).toString() +
           QStringLiteral("时") + memo.value(Minute).toString() + QStringLiteral("分");
}

QStringList listTitles() {
    return {QStringLiteral("序号"), QStringLiteral("主题"), QStringLiteral("时间"),
            QStringLiteral("备忘内容")};
}

QStringList listRow(int number, const Record& memo) {
    return {QString::number(number), memo.value(Subject).toString(), timeText(memo),
            memo.value(Content).toString()};
}

QString logLine(Banner banner, const Record& memo) {
    const QString head = banner == Banner::Reminded
                             ? QStringLiteral("▁▂▃▄▅▆▇█◤㊣正常提醒◥█▇▆▅▄▃▂▁主题：")
                             : QStringLiteral("▁▂▃▄▅▆▇█◤非正常提醒删除◥█▇▆▅▄▃▂▁主题：");
    return head + memo.value(Subject).toString() + QStringLiteral("   日期时间：") +
           timeText(memo) + QStringLiteral("   备忘内容：") + memo.value(Content).toString() +
           QStringLiteral("\r\n");
}

Pass plan(const QList<Record>& memos, const QDateTime& now, const QSet<int>& reminded) {
    Pass pass;
    const QDate today = now.date();
    const int nowMinute = now.time().hour() * 60 + now.time().minute();
    for (int i = 0; i < memos.size(); ++i) {
        if (reminded.contains(i)) continue;
        const Record& memo = memos.at(i);
        const QDateTime day = memo.value(Day).toDateTime();
        // A memo without a day can never fall due; it stays until the user deletes it.
        if (!day.isValid()) continue;
        if (day.date() < today) {
            pass.missed << i;
            continue;
        }
        // Only a day at midnight is today; a time of day makes it a day that has not ended yet.
        if (day.date() != today || day.time() != QTime(0, 0)) continue;
        const int hour = wholeNumber(memo.value(Hour).toString());
        const int minute = wholeNumber(memo.value(Minute).toString());
        if (nowMinute >= hour * 60 + minute) {
            pass.missed << i;
            continue;
        }
        const int t = hour * 3600 + minute * 60;
        if (pass.nextDue == -1 || t < pass.nextDue) {
            pass.nextDue = t;
            pass.nextDueIndex = i;
        }
    }
    return pass;
}

qint64 stamp(const QDateTime& t) {
    return t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
}

bool reminderPointPassed(qint64 due, qint64 last, qint64 now) {
    for (int lead : kReminderLeads) {
        const qint64 point = due - lead;
        if (last < point && point <= now) return true;
    }
    return false;
}

bool ensureLog(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    return fs::writeBytes(path, gbk::encode(QStringLiteral("开始：")), /*ownerOnly=*/true);
}

bool appendToLog(const QString& path, const QString& line) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = gbk::encode(line);
    if (file.write(bytes) != bytes.size() || !file.flush()) return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

}  // namespace memo
