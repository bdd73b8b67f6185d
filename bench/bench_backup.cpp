// A snapshot and a restore of a year's worth of a teacher's records: 1,000 students in each of 6
// semesters, 10,000 leave records, 10,000 overtime entries, 1,000 memos, 200 vault entries and
// 10,000 tool items.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>

#include "backup/Restore.h"
#include "backup/Snapshot.h"
#include "store/Store.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {

// A fixed moment passed as the current time to every snapshot and restore, so the runs do not
// depend on the day the benchmark is started.
const QDateTime kNow(QDate(2024, 9, 2), QTime(8, 0));

// Wall time since start in seconds as a double, the unit SetIterationTime expects under
// UseManualTime; for example 0.0425 for 42.5 ms, which the kMillisecond unit then prints as 42.5.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds a QString from UTF-8 source text; used for every literal that carries Chinese characters.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The workspace both benchmarks share: a first-run set-up in a temporary folder, then each table
// filled with the counts the header names. ok stays false when the set-up fails, and then no table
// is written.
struct Records {
    QTemporaryDir dir;
    // Declared after dir, and members are initialized in declaration order, so dir.path() already
    // exists when ws is built.
    Workspace ws{dir.path() + QStringLiteral("/program")};
    bool ok = false;

    Records() {
        QDir().mkpath(ws.programDir());
        if (!setup::firstRunSetUp(ws, dir.path() + QStringLiteral("/work")).ok) return;
        ws.loadAreas();
        const QStringList semesters{s("2022上期"), s("2022下期"), s("2023上期"),
                                    s("2023下期"), s("2024上期"), s("2024下期")};
        // Six semesters of 1,000 students each, 6,000 roster rows in all; each semester's class
        // folder and roster table are created before its rows go in.
        for (const QString& sem : semesters) {
            QList<Record> students;
            // Fifteen fields per student; the phone and both ID numbers end in i padded to four
            // digits, e.g. student 7 gets 13800000007 and student 1000 gets 13800001000.
            for (int i = 1; i <= 1000; ++i)
                students.append({i, s("学生%1").arg(i), s(i % 2 ? "男" : "女"),
                                 s("四川省成都市青羊区某某街道%1号").arg(i),
                                 s("1380000%1").arg(i, 4, 10, QChar(u'0')), QString(),
                                 s("51010520080101%1").arg(i, 4, 10, QChar(u'0')),
                                 s("G51010520080101%1").arg(i, 4, 10, QChar(u'0')), s("父亲"),
                                 s("母亲"), s("英语"), s("篮球"), QString(), s("否"),
                                 s("品学兼优，积极参加班级活动。")});
            QDir().mkpath(ws.program(QStringLiteral("class/") + sem));
            Table::create(ws.rosterTable(sem), schemas::roster());
            Table::open(ws.rosterTable(sem))->appendMany(students);
        }
        // Names come from i % 1000, so they run 学生0 to 学生999; dates come from 1 + i % 28, e.g. i =
        // 27 gives 28 September and i = 28 gives 1 September.
        QList<Record> leave;
        for (int i = 1; i <= 10000; ++i)
            leave.append({i, s("学生%1").arg(i % 1000), s("病假，发烧到医院就诊"),
                          QDateTime(QDate(2024, 9, 1 + i % 28), QTime(8, 0)), s("8"), s("0"),
                          QDateTime(QDate(2024, 9, 1 + i % 28), QTime(17, 0)), s("17"), s("0"),
                          s("电话 13800001111"), s("请假中..."), QString()});
        Table::create(ws.leaveTable(s("2024下期")), schemas::leave());
        Table::open(ws.leaveTable(s("2024下期")))->appendMany(leave);
        QList<Record> overtime;
        for (int i = 1; i <= 10000; ++i)
            overtime.append({s("2"), s("2024年9月%1日").arg(1 + i % 28), s("星期一"), s("早读"),
                             s("第一节，第二节"), s("高一（3）班"), s("代课"), s("9")});
        Table::open(ws.overtimeTable())->appendMany(overtime);
        QList<Record> memos;
        for (int i = 1; i <= 1000; ++i)
            memos.append({s("备忘%1").arg(i), QDateTime(QDate(2024, 9, 1), QTime(8, 0)), s("8"),
                          s("0"), s("下午三点开家长会，准备材料。")});
        Table::open(ws.memoTable())->appendMany(memos);
        QList<Record> vault;
        for (int i = 1; i <= 200; ++i)
            vault.append({s("网站%1.example.com").arg(i), s("user%1").arg(i), s("密码%1").arg(i),
                          s("pay%1").arg(i), s("1380000%1").arg(i, 4, 10, QChar(u'0')), s("备注")});
        Table::open(ws.vaultTable(), s("246813"))->appendMany(vault);
        QList<Record> tools;
        // Each tool item points to its own .docx path under the tools area; only the row is
        // written, no file.
        for (int i = 1; i <= 10000; ++i)
            tools.append({i, s("常用"), ws.toolsArea() + s("/常用/文件%1.docx").arg(i), QString()});
        Table::create(ws.toolItemsTable(), schemas::toolItems());
        Table::open(ws.toolItemsTable())->appendMany(tools);
        ok = true;
    }
};

// A function-local static: built on the first call and kept until exit, so the set-up cost falls
// in no timed iteration.
Records& records() {
    static Records r;
    return r;
}

// One snapshot of every table: what the day's first start and every hook pay.
void backup_snapshot_ms(benchmark::State& state) {
    Records& r = records();
    // Google Benchmark does not enter the loop after SkipWithError, so a failed set-up gives a
    // skipped run with no timings.
    if (!r.ok) state.SkipWithError("set-up failed");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const backup::TakeResult t = backup::takeSnapshot(r.ws, kNow, backup::Reason::Daily);
        state.SetIterationTime(secondsSince(start));
        if (!t.ok) state.SkipWithError(qPrintable(t.error));
        // Discarded after the timed span, so each iteration snapshots the same records and
        // snapshots do not pile up.
        backup::discardSnapshot(t.folder);
    }
}
// UseManualTime reports the SetIterationTime values rather than the loop's wall time, which keeps
// the discard out of the figure.
BENCHMARK(backup_snapshot_ms)->Unit(benchmark::kMillisecond)->UseManualTime();

// "恢复全部": the snapshot checked, the state before kept as a snapshot, every table replaced.
void backup_restore_ms(benchmark::State& state) {
    Records& r = records();
    // Taken once, untimed, with the Export reason; every iteration restores from this same folder.
    const backup::TakeResult source = backup::takeSnapshot(r.ws, kNow, backup::Reason::Export);
    if (!source.ok) state.SkipWithError(qPrintable(source.error));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The result names the snapshot of the state before the restore, which is discarded
        // untimed after each iteration.
        const backup::RestoreResult done = backup::restore(r.ws, source.folder, {}, kNow);
        state.SetIterationTime(secondsSince(start));
        if (!done.ok) state.SkipWithError(qPrintable(done.message));
        backup::discardSnapshot(done.beforeSnapshot);
    }
    // Removed only after the last iteration, because every iteration restores from it.
    backup::discardSnapshot(source.folder);
}
BENCHMARK(backup_restore_ms)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

// A plain QCoreApplication: nothing here shows a window, so no widget application or platform is
// set up.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
