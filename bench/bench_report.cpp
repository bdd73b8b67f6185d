// ZEVRIN_BENCH_GUI
// report_pdf_roster_1000_ms: "导出PDF" of a roster of 1,000 students with all fifteen columns,
// after the save dialog: the pages laid out and the PDF written (Chinese font embedded).
// report_pdf_timetable_ms: the same for a full week's timetable on one landscape A4 page.
// Each leaves its last PDF in build/bench/out/ (roster-1000.pdf, timetable.pdf) to be looked at.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include "Figures.h"
#include "classes/RosterPrint.h"
#include "report/Layout.h"
#include "report/PdfExport.h"
#include "resident/TimetablePrint.h"
#include "store/Store.h"

namespace {

// The out folder beside the benchmark program, created if missing; every call returns the same
// path.
QString outFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/out");
    QDir().mkpath(folder);
    return folder;
}

// A class as a school keeps it: every field filled, addresses of various lengths.
QList<Record> students(int count) {
    // Twenty surnames and twenty-two given-name characters, picked by index, so names repeat
    // across 1,000 students.
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴徐孙胡朱高林何郭马罗");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂");
    QList<Record> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Fifteen fields, filled by index 0 to 14.
        Record r(15);
        const QString family = surnames.at(i % surnames.size());
        r[0] = i + 1;
        // One or two given-name characters, the second only when i % 3 is not zero: i = 0 gives
        // surnames.at(0) and given.at(0); i = 1 gives surnames.at(1), given.at(7) and
        // given.at(11).
        r[1] = family + given.at(i * 7 % given.size()) +
               (i % 3 ? QString(given.at(i * 11 % given.size())) : QString());
        r[2] = i % 2 ? QStringLiteral("女") : QStringLiteral("男");
        // Address lengths vary: three students in four also get a building, unit and room, while
        // each i with i % 4 == 0 stops at the street number.
        r[3] =
            QStringLiteral("四川省成都市武侯区科华北路%1号").arg(i + 1) +
            (i % 4
                 ? QStringLiteral("%1栋%2单元%3室").arg(i % 9 + 1).arg(i % 3 + 1).arg(100 + i % 30)
                 : QString());
        // Phones are 138 or 139 followed by eight digits; for example, i = 5 gives 13810000005 and
        // 13920000005.
        r[4] = QStringLiteral("138%1").arg(10000000 + i, 8, 10, QChar(u'0'));
        r[5] = QStringLiteral("139%1").arg(20000000 + i, 8, 10, QChar(u'0'));
        // i % 10000 keeps the suffix at four digits; with 1,000 students it never wraps.
        r[6] = QStringLiteral("51010720080101%1").arg(i % 10000, 4, 10, QChar(u'0'));
        r[7] = QStringLiteral("G51010720080101%1").arg(i % 10000, 4, 10, QChar(u'0'));
        r[8] = family + QStringLiteral("建国");
        r[9] = QStringLiteral("李秀英");
        r[10] = QStringLiteral("英语");
        r[11] = i % 5 ? QStringLiteral("篮球") : QStringLiteral("书法、绘画");
        // Sparse fields: a class role for every 40th student and a note for every 7th, so most of
        // these cells stay empty.
        r[12] = i % 40 == 0 ? QStringLiteral("班长") : QString();
        r[13] = i % 3 ? QStringLiteral("否") : QStringLiteral("是");
        r[14] = i % 7 ? QString() : QStringLiteral("体育特长生");
        records << r;
    }
    return records;
}

// Each iteration lays the document out again and then writes it, so both steps are timed; the same
// path is written every time, leaving the last PDF. An error text skips the run and returns at
// once.
void writeTimed(benchmark::State& state, const report::Document& doc, const QString& file) {
    const QString path = outFolder() + u'/' + file;
    for (auto _ : state) {
        const auto laid = report::layOut(doc);
        const QString error = report::writePdf(*laid, path);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
}

void report_pdf_roster_1000_ms(benchmark::State& state) {
    const report::Document doc =
        roster::printDocument(students(1000), {}, QStringLiteral("2024上期"),
                              QStringLiteral("高一(3)班"), QDate(2024, 3, 5));
    writeTimed(state, doc, QStringLiteral("roster-1000.pdf"));
}
// UseRealTime reports wall time, so waiting on file writes counts too; Iterations fixes the count
// instead of letting the library choose it.
BENCHMARK(report_pdf_roster_1000_ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void report_pdf_timetable_ms(benchmark::State& state) {
    const QStringList subjects{"语文", "数学", "英语", "物理", "化学", "生物",     "历史",
                               "地理", "政治", "体育", "音乐", "美术", "信息技术", "班会"};
    timetable::LessonTexts lessons{};
    timetable::ScheduleTexts schedule{};
    // Period starts in minutes after midnight, e.g. 440 is 7:20 and 1320 is 22:00; period 5 runs
    // 90 minutes (12:00 to 13:30), the others 40.
    const int starts[timetable::kPeriods] = {440, 480,  535,  600,  655,  720,  820,  850, 905,
                                             960, 1015, 1070, 1090, 1140, 1200, 1260, 1320};
    for (int k = 0; k < timetable::kPeriods; ++k) {
        const int s = starts[k], e = s + (k == 5 ? 90 : 40);
        schedule[k] = {QString::number(s / 60),
                       QString::number(s % 60),
                       QString::number(e / 60),
                       QString::number(e % 60),
                       "",
                       "",
                       "",
                       ""};
        for (int d = 0; d < 6; ++d)
            if (k != 5 && k != 11) lessons[k][d] = subjects.at((k * 3 + d * 5) % subjects.size());
    }
    const report::Document doc = timetable::printDocument(
        timetable::weekTimetable(QStringLiteral("高一(3)班"), lessons, schedule,
                                 timetable::Season::Summer, QDate(2024, 3, 7)),
        QStringLiteral("高一(3)班"), QStringLiteral("2024上期"), QDate(2024, 3, 7));
    writeTimed(state, doc, QStringLiteral("timetable.pdf"));
}
BENCHMARK(report_pdf_timetable_ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

// runBenchmarks selects the offscreen platform unless one is already set, and no figures follow
// the timed runs.
int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
