// Record-table store: a class-sized roster is far below these figures; 10,000 records shows the
// store stays out of the way even for a school-wide list.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>

#include "store/Store.h"

namespace {

// Times two record-table operations on a roster schema: appending 10,000 generated rows as one
// batch, and reading every field of every row back by name. rosterRecords builds the same rows for
// both. Each benchmark times only its open-to-close block with a steady clock and reports that as
// manual time, so table creation and the checks stay out of the figure.
constexpr int kRecords = 10000;

// The first field is i, from 1 to 10000; the name takes surname i%8 and given name (i/8)%8, so 64
// names repeat, e.g. i=9 gives 王芳. Phone fields are 138 or 139 plus i padded to 8 digits, e.g.
// 13800000009.
QList<Record> rosterRecords() {
    static const char* surnames[] = {"张", "王", "李", "赵", "欧阳", "陈", "刘", "杨"};
    static const char* given[] = {"伟", "芳", "小明", "秀英", "子涵", "浩然", "思远", "雨桐"};
    QList<Record> rows;
    rows.reserve(kRecords);
    for (int i = 1; i <= kRecords; ++i) {
        const QString name =
            QString::fromUtf8(surnames[i % 8]) + QString::fromUtf8(given[(i / 8) % 8]);
        // Every twentieth row gets 班长, and rows whose i is divisible by 3 get 否.
        rows.append({i, name, QString::fromUtf8(i % 2 ? "男" : "女"),
                     QString::fromUtf8("四川省成都市武侯区人民南路%1号").arg(i % 500),
                     QStringLiteral("138%1").arg(i, 8, 10, QChar('0')),
                     QStringLiteral("139%1").arg(i, 8, 10, QChar('0')),
                     QStringLiteral("51010720080101%1").arg(i % 10000, 4, 10, QChar('0')),
                     QStringLiteral("G51010720080101%1").arg(i % 10000, 4, 10, QChar('0')),
                     name.left(1) + QString::fromUtf8("父"), QString::fromUtf8("母亲"),
                     QString::fromUtf8("英语"), QString::fromUtf8("篮球"),
                     i % 20 ? QString() : QString::fromUtf8("班长"),
                     QString::fromUtf8(i % 3 ? "是" : "否"),
                     QString::fromUtf8("品学兼优，积极参加班级活动。")});
    }
    return rows;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Open, append the whole list as one batch, close: what a roster import does.
void store_append_10k_ms(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("roster.edb"));
    const QList<Record> rows = rosterRecords();
    for (auto _ : state) {
        if (!Table::create(path, schemas::roster())) state.SkipWithError("create failed");
        // The clock starts after create, so only open, append and the block's end are measured.
        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        {
            // t is destroyed when the block ends, before the time is taken, so that teardown
            // counts too.
            auto t = Table::open(path);
            ok = t && t->appendMany(rows);
        }
        state.SetIterationTime(secondsSince(start));
        // The count check runs after the time is recorded and is not measured.
        if (!ok || Table::open(path)->count() != kRecords) state.SkipWithError("append failed");
    }
}
BENCHMARK(store_append_10k_ms)->Unit(benchmark::kMillisecond)->UseManualTime();

// Open, take the count, read every field of every record by name, close: how a list is filled.
void store_scan_10k_ms(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("roster.edb"));
    if (!Table::create(path, schemas::roster()) || !Table::open(path)->appendMany(rosterRecords()))
        state.SkipWithError("set-up failed");
    QStringList names;
    QList<bool> isInteger;
    // Names and integer flags are gathered once, so the timed loop does no schema lookups.
    for (const Field& f : schemas::roster()) {
        names << f.name;
        isInteger << (f.type == FieldType::Integer);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qint64 checksum = 0;
        {
            auto t = Table::open(path);
            const int n = t->count();
            // Rows are addressed from 1 through count.
            for (int r = 1; r <= n; ++r) {
                for (int f = 0; f < names.size(); ++f) {
                    if (isInteger.at(f))
                        checksum += t->integer(r, names.at(f));
                    else
                        checksum += t->text(r, names.at(f)).size();
                }
            }
            if (n != kRecords) state.SkipWithError("wrong count");
        }
        state.SetIterationTime(secondsSince(start));
        // The checksum adds integers and text lengths; DoNotOptimize keeps the reads from being
        // dropped.
        benchmark::DoNotOptimize(checksum);
    }
}
BENCHMARK(store_scan_10k_ms)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
