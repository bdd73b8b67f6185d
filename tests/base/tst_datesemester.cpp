/*
 * Data-driven checks of the Chinese date texts and of the semester lists offered for rosters and
 * for leave. Each dateTimeText row also checks dateText against the same expectation cut after 日,
 * so both formatters must agree on the date part. Each semesters row checks the roster list, the
 * leave list and both selections, and currentSemester must pick the same label as both offers.
 */
#include <QtTest>

#include "base/DateText.h"
#include "base/Semester.h"

class DateSemesterTest : public QObject {
    Q_OBJECT
private slots:
    // Zero parts are dropped from the right: 14:30:00 gives 14时30分, 09:00 gives 9时, and midnight
    // gives the date alone. An inner zero stays when something follows it, so 00:05 gives 0时5分. No
    // part is padded.
    void dateTimeText_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        const QDate d(2024, 3, 5);
        QTest::newRow("midnight: date only")
            << QDateTime(d, QTime(0, 0)) << QStringLiteral("2024年3月5日");
        QTest::newRow("seconds") << QDateTime(d, QTime(14, 30, 12))
                                 << QStringLiteral("2024年3月5日14时30分12秒");
        QTest::newRow("minutes") << QDateTime(d, QTime(14, 30))
                                 << QStringLiteral("2024年3月5日14时30分");
        QTest::newRow("hour") << QDateTime(d, QTime(9, 0)) << QStringLiteral("2024年3月5日9时");
        QTest::newRow("zero hour, minutes")
            << QDateTime(d, QTime(0, 5)) << QStringLiteral("2024年3月5日0时5分");
        QTest::newRow("zero hour and minute, seconds")
            << QDateTime(d, QTime(0, 0, 7)) << QStringLiteral("2024年3月5日0时0分7秒");
        QTest::newRow("two-digit parts") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))
                                         << QStringLiteral("2024年12月31日23时59分59秒");
    }
    void dateTimeText() {
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(::dateTimeText(when), expected);
        // indexOf finds the first 日, so "2024年3月5日14时30分" is cut to "2024年3月5日", and a date-only
        // expectation stays whole.
        QCOMPARE(::dateText(when.date()), expected.left(expected.indexOf(u'日') + 1));
    }

    void semesters_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("roster");
        QTest::addColumn<QStringList>("leave");
        QTest::addColumn<QString>("selected");
        // From March to August, the roster offers the five semesters ending with that year's 上期,
        // and leave offers that one alone. From September, 2024下期 is added to both lists and
        // selected.
        const QStringList spring2024 = {"2022上期", "2022下期", "2023上期", "2023下期", "2024上期"};
        QTest::newRow("March") << QDate(2024, 3, 1) << spring2024 << QStringList{"2024上期"}
                               << QStringLiteral("2024上期");
        QTest::newRow("August") << QDate(2024, 8, 31) << spring2024 << QStringList{"2024上期"}
                                << QStringLiteral("2024上期");
        QTest::newRow("September")
            << QDate(2024, 9, 1) << spring2024 + QStringList{"2024下期"}
            << QStringList{"2024上期", "2024下期"} << QStringLiteral("2024下期");
        QTest::newRow("December") << QDate(2024, 12, 31) << spring2024 + QStringList{"2024下期"}
                                  << QStringList{"2024上期", "2024下期"}
                                  << QStringLiteral("2024下期");
        // The autumn semester of 2024 is still running in January and February 2025.
        const QStringList winter2025 = {"2023上期", "2023下期", "2024上期", "2024下期", "2025上期"};
        // In January and February the next 上期 is already listed in both offers, but 2024下期 stays
        // selected.
        QTest::newRow("January") << QDate(2025, 1, 15) << winter2025
                                 << QStringList{"2024下期", "2025上期"}
                                 << QStringLiteral("2024下期");
        QTest::newRow("February") << QDate(2025, 2, 28) << winter2025
                                  << QStringList{"2024下期", "2025上期"}
                                  << QStringLiteral("2024下期");
    }
    void semesters() {
        QFETCH(QDate, today);
        QFETCH(QStringList, roster);
        QFETCH(QStringList, leave);
        QFETCH(QString, selected);
        const SemesterOffer r = rosterSemesters(today);
        QCOMPARE(r.labels, roster);
        QCOMPARE(r.selectedLabel(), selected);
        const SemesterOffer l = leaveSemesters(today);
        QCOMPARE(l.labels, leave);
        QCOMPARE(l.selectedLabel(), selected);
        // The current semester must be the label both offers select, in every row.
        QCOMPARE(currentSemester(today), selected);
    }
};

QTEST_GUILESS_MAIN(DateSemesterTest)
#include "tst_datesemester.moc"
