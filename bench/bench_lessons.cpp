// ZEVRIN_BENCH_GUI
// The lesson page on the offscreen platform: Show section (sync of a section folder of 1,000 and
// 10,000 files with its file table, then the list filled and painted), and the outline's load at
// start-up for 20 books of 20 chapters of 10 sections each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "BenchSeams.h"
#include "Figures.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "lessons/LessonsPage.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "store/Store.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/StartupRepair.h"
#include "workspace/Workspace.h"

namespace {

Record row(const QString& a, const QString& b = {}, const QString& c = {}) {
    return Record{a, b, c, QString()};
}

// A workspace whose outline has `books` x `chapters` x `sections` entries (tables and folders),
// the first section holding `files` files, with the first section selected.
struct LessonsFixture {
    QTemporaryDir dir;
    Workspace ws{dir.path() + QStringLiteral("/program")};
    SilentPrompter prompter;
    SystemClock clock;
    NoShell shell;
    WorkbookQueue workbooks;
    AppContext ctx{ws, prompter, clock, shell, workbooks};
    MainState state;
    std::unique_ptr<LessonsPage> page;
    QListView* list = nullptr;

    LessonsFixture(int books, int chapters, int sections, int files) {
        QDir().mkpath(ws.programDir());
        ws.setAreasFromWorkFolder(dir.path() + QStringLiteral("/work"));
        const QString tables = ws.program(QStringLiteral("备课管理"));
        QDir().mkpath(tables);
        QList<Record> bookRows, chapterRows, sectionRows;
        for (int b = 0; b < books; ++b) {
            const QString book = QStringLiteral("第%1册").arg(b + 1);
            bookRows << row(book);
            for (int c = 0; c < chapters; ++c) {
                const QString chapter = QStringLiteral("第%1章").arg(c + 1);
                chapterRows << row(book, chapter);
                QDir().mkpath(ws.lessonsArea() + u'/' + book + u'/' + chapter);
                for (int s = 0; s < sections; ++s)
                    sectionRows << row(book, chapter, QStringLiteral("第%1节").arg(s + 1));
            }
        }
        for (const auto& [name, rows] :
             {std::pair{"备课_书名.edb", bookRows}, std::pair{"备课_章名.edb", chapterRows},
              std::pair{"备课_节名.edb", sectionRows}}) {
            const QString path = tables + u'/' + QString::fromUtf8(name);
            Table::create(path, schemas::outline());
            Table::open(path)->appendMany(rows);
        }
        Table::create(tables + QStringLiteral("/备课_文件名.edb"), schemas::outline());

        const QString section = ws.lessonsArea() + QStringLiteral("/第1册/第1章/第1节");
        QDir().mkpath(section);
        static const char* kinds[] = {".docx", ".xlsx", ".pdf", ".txt", ".pptx", ".png", ".zip"};
        for (int i = 0; i < files; ++i) {
            QFile f(section + QStringLiteral("/课件%1%2")
                                  .arg(i, 5, 10, QChar(u'0'))
                                  .arg(QLatin1String(kinds[i % 7])));
            f.open(QIODevice::WriteOnly);
        }
        startup::writeOutlineSelection(ws, {0, 0, 0});
        page = std::make_unique<LessonsPage>(ctx, state);
        page->resize(728, 520);
        page->show();
        page->startUp();
        page->pageShown();  // the first Show section writes the whole table
        list = page->findChild<QListView*>(QStringLiteral("备课管理_超级列表框_课件"));
        QCoreApplication::processEvents();
    }

    void refresh() {
        page->showSection();
        QCoreApplication::processEvents();  // the view lays its items out
        list->viewport()->repaint();        // and paints what is visible, icons included
    }
};

double medianRefreshMs(int files, int runs) {
    LessonsFixture f(1, 1, 1, files);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f.refresh();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void section_refresh_10k_ms(benchmark::State& state) {
    LessonsFixture f(1, 1, 1, 10000);
    for (auto _ : state) f.refresh();
}
BENCHMARK(section_refresh_10k_ms)->Unit(benchmark::kMillisecond)->Iterations(10);

void outline_load_ms(benchmark::State& state) {
    LessonsFixture f(20, 20, 10, 0);
    for (auto _ : state) {
        f.page->startUp();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(outline_load_ms)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv, [] { reportGrowth("section_refresh_ratio_10k_1k", medianRefreshMs); });
}
