#include <QTest>
#include <optional>

#include "TimetableFixtures.h"
#include "base/ProfileFile.h"
#include "resident/ReminderRules.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"

using namespace reminder;
using timetable::Season;

namespace {

// 2024-03-15 is a Friday.
const QDate kFriday(2024, 3, 15);

// The rules read the wall clock's date and time only; UTC spares the whole days of ticks below
// the time-zone look-ups of local time.
QDateTime at(int h, int m, int s = 0, const QDate& date = kFriday) {
    return QDateTime(date, QTime(h, m, s), Qt::UTC);
}

int seconds(int h, int m) {
    return h * 3600 + m * 60;
}

// A school day with the fixture's times: 早读 7:00, 第一节 (period 2) 8:00-8:45, 第二节 8:55,
// 第三节 10:00, 第四节 10:55-11:40, ..., 小题 18:30-19:00, 晚一 19:10.
calendar::Day makeSchoolDay(Season season, const QDate& date) {
    calendar::Day day;
    day.date = date;
    day.hasLessons = true;
    day.lessonsOfWeekday = date.dayOfWeek();
    day.season = season;
    day.bounds = timetable::computeBounds(fixtures::scheduleTexts(), season);
    const QStringList lessons{"英语早读", "数学\n302", "语文", "物理（实验室）", "数学", "午休",
                              "阅读",     "化学",      "生物", "体育",           "班会", "",
                              "数学小题", "自习",      "自习", "自习",           "自习"};
    for (int k = 0; k < timetable::kPeriods; ++k) day.lessons[k] = lessons[k];
    return day;
}

// Made once: a test ticks through whole days.
calendar::Day schoolDay(Season season = Season::Summer, const QDate& date = kFriday) {
    static const calendar::Day summer = makeSchoolDay(Season::Summer, kFriday);
    static const calendar::Day winter = makeSchoolDay(Season::Winter, kFriday);
    if (date != kFriday) return makeSchoolDay(season, date);
    return season == Season::Summer ? summer : winter;
}

Settings mathTeacher() {
    Settings s;
    s.enabled = true;
    s.leadMinutes = 5;
    s.subjects = {QStringLiteral("数学")};
    s.evening = false;
    s.lessonEnd = false;
    return s;
}

struct Shown {
    QDateTime when;
    Reminder reminder;
};

// Ticks once a second from `from` to `to` (inclusive), as the resident window does, asking
// `dayAt` for the day each tick (the timetable may change under way).
QList<Shown> run(Tracker& tracker, const Settings& settings, const QDateTime& from,
                 const QDateTime& to, const std::function<calendar::Day(const QDateTime&)>& dayAt) {
    QList<Shown> shown;
    TestClock clock(from);
    std::optional<calendar::Day> planned;
    QList<Reminder> plan;
    for (; clock.now() <= to; clock.advance(1)) {
        // Planned again when the day changes, as the page does.
        const calendar::Day day = dayAt(clock.now());
        if (!planned || planned->date != day.date || planned->hasLessons != day.hasLessons ||
            planned->lessons != day.lessons || planned->season != day.season) {
            plan = planDay(day, settings);
            planned = day;
        }
        for (const Reminder& r : tracker.tick(plan, clock.now())) shown << Shown{clock.now(), r};
    }
    return shown;
}

QStringList describe(const QList<Shown>& shown) {
    QStringList out;
    for (const Shown& s : shown)
        out << s.when.toString(QStringLiteral("HH:mm:ss ")) + title(s.reminder) + u' ' +
                   headline(s.reminder, s.when);
    return out;
}

}  // namespace

class ReminderRulesTest : public QObject {
    Q_OBJECT
private slots:
    void cellsNameTheirRoom_data();
    void cellsNameTheirRoom();
    void subjectsAreParsedAsTyped();
    void settingsSurviveTheFileAndBadValues();
    void whichPeriodsAreReminded_data();
    void whichPeriodsAreReminded();
    void noRemindersOnDaysWithoutLessons();
    void aDayOfTicksRemindsOnceAtEachTime();
    void aScheduleChangeMovesTheReminders();
    void aSwapChangesWhichLessonsAreReminded();
    void aSleepLongerThanTheLeadDropsTheReminder_data();
    void aSleepLongerThanTheLeadDropsTheReminder();
    void aClockSetBackDoesNotRemindTwice();
};

void ReminderRulesTest::cellsNameTheirRoom_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("lesson");
    QTest::addColumn<QString>("room");
    QTest::newRow("plain") << "数学"
                           << "数学"
                           << "";
    QTest::newRow("line") << "数学\n302"
                          << "数学"
                          << "302";
    QTest::newRow("crlf, blank lines") << " 数学 \r\n\r\n 302 \n 二楼"
                                       << "数学"
                                       << "302 二楼";
    QTest::newRow("full-width brackets") << "物理（实验室）"
                                         << "物理"
                                         << "实验室";
    QTest::newRow("ascii brackets") << "信息 (机房)"
                                    << "信息"
                                    << "机房";
    QTest::newRow("square brackets") << "化学【实验楼】"
                                     << "化学"
                                     << "实验楼";
    QTest::newRow("bracket not at the end") << "数学（一）复习"
                                            << "数学（一）复习"
                                            << "";
    QTest::newRow("brackets only") << "（空）"
                                   << "（空）"
                                   << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void ReminderRulesTest::cellsNameTheirRoom() {
    QFETCH(QString, cell);
    const CellText split = splitCell(cell);
    QTEST(split.lesson, "lesson");
    QTEST(split.room, "room");
}

void ReminderRulesTest::subjectsAreParsedAsTyped() {
    QCOMPARE(parseSubjects(QStringLiteral(" 数学、物理，化学, 生物 ；数学  英语/信息")),
             (QStringList{"数学", "物理", "化学", "生物", "英语", "信息"}));
    QCOMPARE(parseSubjects(QStringLiteral("  ")), QStringList());
    QCOMPARE(subjectsText({"数学", "物理"}), QStringLiteral("数学、物理"));
}

void ReminderRulesTest::settingsSurviveTheFileAndBadValues() {
    TempWorkspace tw;
    const QString ini = tw.programDir() + QStringLiteral("/初始化.ini");
    // Nothing stored: off, so no window pops up before the teacher asks for one.
    QCOMPARE(load(ini), Settings{});
    QVERIFY(!Settings{}.enabled);

    Settings s;
    s.enabled = true;
    s.leadMinutes = 3;
    s.subjects = {"数学", "物理"};
    s.evening = false;
    s.lessonEnd = true;
    s.sound = false;
    QVERIFY(save(ini, s));
    QCOMPARE(load(ini), s);
    QCOMPARE(profile::read(ini, kSection, kEnabledKey), QStringLiteral("是"));
    QCOMPARE(profile::read(ini, kSection, kSubjectsKey), QStringLiteral("数学、物理"));

    // Hand-edited values: a lead out of range is brought into it, text that is no number and an
    // unknown flag keep the defaults.
    const struct {
        const char* lead;
        int expected;
    } leads[] = {
        {"0", kMinLead}, {"999", kMaxLead}, {"-4", kMinLead}, {"abc", kDefaultLead}, {" 7 ", 7}};
    for (const auto& l : leads) {
        QVERIFY(profile::write(ini, kSection, kLeadKey, QString::fromUtf8(l.lead)));
        QCOMPARE(load(ini).leadMinutes, l.expected);
    }
    QVERIFY(profile::write(ini, kSection, kEveningKey, QStringLiteral("也许")));
    QCOMPARE(load(ini).evening, Settings{}.evening);
}

void ReminderRulesTest::whichPeriodsAreReminded_data() {
    QTest::addColumn<QString>("subjects");
    QTest::addColumn<bool>("evening");
    QTest::addColumn<bool>("lessonEnd");
    QTest::addColumn<QStringList>("plan");  // "h:mm kind period"

    QTest::newRow("数学, lead 5") << "数学" << false << false
                                  << QStringList{"7:55 前 2", "10:50 前 5", "18:25 前 13"};
    QTest::newRow("数学 with the end of lessons")
        << "数学" << false << true << QStringList{"7:55 前 2",  "8:45 下 2",   "10:50 前 5",
                                                  "11:40 下 5", "18:25 前 13", "19:00 下 13"};
    QTest::newRow("evening study")
        << "物理" << true << false << QStringList{"9:55 前 4", "19:05 晚 14"};
    QTest::newRow("evening study that is the teacher's own")
        << "自习" << true << false
        << QStringList{"19:05 前 14", "19:55 前 15", "20:45 前 16", "21:35 前 17"};
    QTest::newRow("two subjects") << "物理 英语" << false << false
                                  << QStringList{"6:55 前 1", "9:55 前 4"};
    // Every lesson, but not the breaks 午休 and 休息 (empty here anyway).
    QTest::newRow("every lesson") << "" << false << false
                                  << QStringList{"6:55 前 1",   "7:55 前 2",   "8:50 前 3",
                                                 "9:55 前 4",   "10:50 前 5",  "13:35 前 7",
                                                 "14:05 前 8",  "15:00 前 9",  "15:55 前 10",
                                                 "16:50 前 11", "18:25 前 13", "19:05 前 14",
                                                 "19:55 前 15", "20:45 前 16", "21:35 前 17"};
}

void ReminderRulesTest::whichPeriodsAreReminded() {
    QFETCH(QString, subjects);
    QFETCH(bool, evening);
    QFETCH(bool, lessonEnd);
    Settings s = mathTeacher();
    s.subjects = parseSubjects(subjects);
    s.evening = evening;
    s.lessonEnd = lessonEnd;
    QStringList plan;
    for (const Reminder& r : planDay(schoolDay(), s)) {
        const QString kind = r.kind == Kind::BeforeLesson    ? QStringLiteral("前")
                             : r.kind == Kind::BeforeEvening ? QStringLiteral("晚")
                                                             : QStringLiteral("下");
        plan << QStringLiteral("%1:%2 %3 %4")
                    .arg(r.at / 3600)
                    .arg(r.at / 60 % 60, 2, 10, QChar(u'0'))
                    .arg(kind)
                    .arg(r.period);
    }
    QTEST(plan, "plan");
}

void ReminderRulesTest::noRemindersOnDaysWithoutLessons() {
    Settings s = mathTeacher();
    s.evening = s.lessonEnd = true;
    QVERIFY(!planDay(schoolDay(), s).isEmpty());

    calendar::Day holiday = schoolDay();
    holiday.hasLessons = false;  // the calendar keeps the cells, but nothing runs
    holiday.holiday = QStringLiteral("清明节");
    QVERIFY(planDay(holiday, s).isEmpty());

    // A day whose periods have no times (an empty schedule) has nothing to remind of.
    calendar::Day untimed = schoolDay();
    untimed.bounds = {};
    QVERIFY(planDay(untimed, s).isEmpty());

    s.enabled = false;
    QVERIFY(planDay(schoolDay(), s).isEmpty());

    // A whole holiday ticked through: not one reminder.
    Tracker tracker;
    QVERIFY(run(tracker, mathTeacher(), at(6, 0), at(23, 0), [&](const QDateTime&) {
                return holiday;
            }).isEmpty());
}

void ReminderRulesTest::aDayOfTicksRemindsOnceAtEachTime() {
    Settings s = mathTeacher();
    s.lessonEnd = true;
    Tracker tracker;
    const QList<Shown> shown =
        run(tracker, s, at(0, 0), at(23, 59, 59), [](const QDateTime&) { return schoolDay(); });
    QCOMPARE(describe(shown), (QStringList{
                                  "07:55:00 第一节 数学 还有 5 分钟上课",
                                  "08:45:00 第一节 数学 已下课",
                                  "10:50:00 第四节 数学 还有 5 分钟上课",
                                  "11:40:00 第四节 数学 已下课",
                                  "18:25:00 小题 数学小题 还有 5 分钟上课",
                                  "19:00:00 小题 数学小题 已下课",
                              }));
    // The room comes from the cell, not into the lesson.
    QCOMPARE(shown.first().reminder.lesson, QStringLiteral("数学"));
    QCOMPARE(shown.first().reminder.room, QStringLiteral("302"));
    // The minutes left count down with the clock, rounded up.
    QCOMPARE(minutesLeft(shown.first().reminder, at(7, 57, 1)), 3);
    QCOMPARE(headline(shown.first().reminder, at(8, 0)), QStringLiteral("上课了"));

    // The next day starts afresh: its reminders come again.
    const QDate saturday = kFriday.addDays(1);
    const QList<Shown> next =
        run(tracker, s, at(7, 54, 0, saturday), at(7, 56, 0, saturday),
            [&](const QDateTime&) { return schoolDay(Season::Summer, saturday); });
    QCOMPARE(describe(next), QStringList{"07:55:00 第一节 数学 还有 5 分钟上课"});
}

void ReminderRulesTest::aScheduleChangeMovesTheReminders() {
    // At 7:30 the teacher switches to winter: every period starts half an hour later, so 第一节's
    // reminder moves from 7:55 to 8:25. At 10:00 it goes back to summer: 第四节 (11:20 in winter)
    // is reminded of at 10:50 again.
    Tracker tracker;
    const QList<Shown> shown =
        run(tracker, mathTeacher(), at(7, 0), at(11, 30), [](const QDateTime& now) {
            const bool winter = now >= at(7, 30) && now < at(10, 0);
            return schoolDay(winter ? Season::Winter : Season::Summer);
        });
    QCOMPARE(describe(shown), (QStringList{"08:25:00 第一节 数学 还有 5 分钟上课",
                                           "10:50:00 第四节 数学 还有 5 分钟上课"}));

    // A later start set after the reminder was shown does not show it again.
    Tracker early;
    const QList<Shown> once =
        run(early, mathTeacher(), at(7, 50), at(8, 40), [](const QDateTime& now) {
            return schoolDay(now < at(7, 58) ? Season::Summer : Season::Winter);
        });
    QCOMPARE(describe(once), QStringList{"07:55:00 第一节 数学 还有 5 分钟上课"});
}

void ReminderRulesTest::aSwapChangesWhichLessonsAreReminded() {
    // 调课 for today: 第一节 and 第二节 exchanged (数学 now at 8:55), 第三节 replaced by 数学.
    calendar::Day swapped = schoolDay();
    std::swap(swapped.lessons[1], swapped.lessons[2]);
    swapped.original[1] = swapped.lessons[2];
    swapped.original[2] = swapped.lessons[1];
    swapped.original[3] = swapped.lessons[3];
    swapped.lessons[3] = QStringLiteral("数学");
    Tracker tracker;
    // The swap is entered at 7:00, before any of it was reminded of.
    const QList<Shown> shown =
        run(tracker, mathTeacher(), at(6, 0), at(11, 0),
            [&](const QDateTime& now) { return now < at(7, 0) ? schoolDay() : swapped; });
    QCOMPARE(describe(shown), (QStringList{"08:50:00 第二节 数学 还有 5 分钟上课",
                                           "09:55:00 第三节 数学 还有 5 分钟上课",
                                           "10:50:00 第四节 数学 还有 5 分钟上课"}));
    QCOMPARE(shown.first().reminder.room, QStringLiteral("302"));
}

void ReminderRulesTest::aSleepLongerThanTheLeadDropsTheReminder_data() {
    QTest::addColumn<QDateTime>("asleep");
    QTest::addColumn<QDateTime>("awake");
    QTest::addColumn<QStringList>("shown");  // at waking
    // 第一节 (数学) starts 8:00: reminded of at 7:55.
    QTest::newRow("wakes within the lead")
        << at(7, 50) << at(7, 57, 30) << QStringList{"07:57:30 第一节 数学 还有 3 分钟上课"};
    QTest::newRow("wakes as the lesson starts")
        << at(7, 50) << at(8, 0) << QStringList{"08:00:00 第一节 数学 上课了"};
    QTest::newRow("wakes after the lesson started") << at(7, 50) << at(8, 0, 1) << QStringList{};
    QTest::newRow("asleep all morning") << at(7, 0) << at(12, 0) << QStringList{};
    QTest::newRow("asleep since yesterday") << at(22, 0, 0, kFriday.addDays(-1)) << at(7, 56)
                                            << QStringList{"07:56:00 第一节 数学 还有 4 分钟上课"};
    QTest::newRow("wakes before the reminder") << at(7, 0) << at(7, 54, 59) << QStringList{};
    // Two reminders slept through, the second still ahead of its lesson.
    QTest::newRow("one of two") << at(7, 0) << at(10, 51)
                                << QStringList{"10:51:00 第四节 数学 还有 4 分钟上课"};
}

void ReminderRulesTest::aSleepLongerThanTheLeadDropsTheReminder() {
    QFETCH(QDateTime, asleep);
    QFETCH(QDateTime, awake);
    Settings s = mathTeacher();
    s.lessonEnd = true;
    Tracker tracker;
    QVERIFY(tracker.tick(planDay(schoolDay(Season::Summer, asleep.date()), s), asleep).isEmpty());
    const QList<Reminder> due = tracker.tick(planDay(schoolDay(), s), awake);
    QList<Shown> shown;
    for (const Reminder& r : due) shown << Shown{awake, r};
    QTEST(describe(shown), "shown");
    // The end of a lesson is of use for a minute only.
    Tracker end;
    end.tick(planDay(schoolDay(), s), at(8, 44));
    QCOMPARE(end.tick(planDay(schoolDay(), s), at(8, 46, 1)).size(), 0);
    Tracker endInTime;
    endInTime.tick(planDay(schoolDay(), s), at(8, 44));
    QCOMPARE(endInTime.tick(planDay(schoolDay(), s), at(8, 45, 59)).size(), 1);
}

void ReminderRulesTest::aClockSetBackDoesNotRemindTwice() {
    Tracker tracker;
    const QList<Reminder> plan = planDay(schoolDay(), mathTeacher());
    QVERIFY(tracker.tick(plan, at(7, 54, 59)).isEmpty());
    QCOMPARE(tracker.tick(plan, at(7, 55)).size(), 1);
    QVERIFY(tracker.tick(plan, at(7, 55)).isEmpty());
    // Someone sets the clock back two minutes: 7:55 comes round again, the reminder does not.
    QVERIFY(tracker.tick(plan, at(7, 53)).isEmpty());
    QVERIFY(run(tracker, mathTeacher(), at(7, 53, 1), at(7, 58), [](const QDateTime&) {
                return schoolDay();
            }).isEmpty());
    // The first tick of a program started at 7:57 does not look back to 7:55.
    Tracker fresh;
    QVERIFY(fresh.tick(plan, at(7, 57)).isEmpty());
}

QTEST_GUILESS_MAIN(ReminderRulesTest)
#include "tst_reminder_rules.moc"
