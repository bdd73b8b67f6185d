// ZEVRIN_BENCH_GUI
// The vault page with 200 entries: from the typed password to the filled list (one key
// derivation), and one add or one copy on the unlocked page (no derivation at all).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "BenchSeams.h"
#include "Figures.h"
#include "frame/AppContext.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "store/Store.h"
#include "vault/Clipboard.h"
#include "vault/VaultPage.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {

// Rows written to the vault table before the page is built; the add benchmark expects the list to
// hold this many plus its adds, and the copy benchmark wraps its row index with it.
constexpr int kEntries = 200;

// Answers every password dialog with the initial access password.
class PasswordPrompter final : public Prompter {
public:
    Answer message(const QString&, const QString&, Buttons, Icon) override { return Answer::Ok; }
    // Every text prompt gets the same password the fixture's table is opened with, so an unlock
    // needs no one at the screen; the other dialogs answer Ok, empty or false.
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return QStringLiteral("246813");
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString pickFolder(const QString&) override { return {}; }
    bool offer(const QString&, const QString&, const QString&) override { return false; }
    void showCopyable(const QString&, const QString&, const QString&) override {}
};

// Keeps copied text in a public field, so the copy benchmark can check the last copy after its
// loop.
class MemoryClipboard final : public ClipboardText {
public:
    QString value;
    QString text() const override { return value; }
    void setText(const QString& text) override { value = text; }
    void clear() override { value.clear(); }
    QString selectionText() const override { return {}; }
    void clearSelection() override {}
};

// Members are built in declaration order: dir exists before ws takes its path, and ctx binds to
// the ws, prompter, clock, shell and workbooks declared above it.
struct VaultFixture {
    QTemporaryDir dir;
    Workspace ws{dir.path() + QStringLiteral("/program")};
    PasswordPrompter prompter;
    SystemClock clock;
    NoShell shell;
    WorkbookQueue workbooks;
    AppContext ctx{ws, prompter, clock, shell, workbooks};
    MemoryClipboard clipboard;
    std::unique_ptr<VaultPage> page;
    QTreeWidget* list = nullptr;

    VaultFixture() {
        QDir().mkpath(ws.programDir());
        setup::firstRunSetUp(ws, dir.path() + QStringLiteral("/work"));
        // Each row i gets six fields; the fifth pads i to eight digits with zeros, so row 7 gives
        // 13800000007.
        QList<Record> rows;
        for (int i = 0; i < kEntries; ++i)
            rows.append({QStringLiteral("网站%1.example.com").arg(i),
                         QStringLiteral("user%1").arg(i), QStringLiteral("登陆密码%1").arg(i),
                         QStringLiteral("pay%1").arg(i),
                         QStringLiteral("138%1").arg(i, 8, 10, QChar(u'0')),
                         QStringLiteral("备注%1").arg(i)});
        // Written before the page exists, with the password the prompter returns, so the unlock
        // has all rows to load.
        Table::open(ws.vaultTable(), QStringLiteral("246813"))->appendMany(rows);
        page = std::make_unique<VaultPage>(ctx);
        page->setClipboard(clipboard);
        page->resize(592, 480);
        page->show();
        // The list is looked up by its object name; unlock and the checks after the loops count
        // its top-level items.
        list = page->findChild<QTreeWidget*>(QStringLiteral("常驻窗口_密码箱_超级列表框_账号密码"));
        QCoreApplication::processEvents();
    }

    // True only when, after pageShown and the pending events have run, the list holds at least one
    // row.
    bool unlock() {
        page->pageShown();
        QCoreApplication::processEvents();
        return list->topLevelItemCount() > 0;
    }
};

void vault_unlock_ms(benchmark::State& state) {
    VaultFixture f;
    for (auto _ : state) {
        if (!f.unlock()) state.SkipWithError("the vault did not open");
        // pageLeft runs untimed, so each timed iteration measures one unlock and nothing of
        // leaving the page.
        state.PauseTiming();
        f.page->pageLeft();
        state.ResumeTiming();
    }
}
BENCHMARK(vault_unlock_ms)->Unit(benchmark::kMillisecond)->Iterations(5);

// One add: the table written and the list filled again.
void vault_op_ms(benchmark::State& state) {
    VaultFixture f;
    if (!f.unlock()) state.SkipWithError("the vault did not open");
    auto* site = f.page->findChild<QLineEdit*>(QStringLiteral("常驻窗口_密码箱_编辑框_网站应用"));
    // Counts adds and makes each site text differ; after 20 iterations the list must hold 220
    // rows.
    int n = 0;
    for (auto _ : state) {
        site->setText(QStringLiteral("新网站%1").arg(++n));
        f.page->addEntry();
        QCoreApplication::processEvents();
    }
    if (f.list->topLevelItemCount() != kEntries + n) state.SkipWithError("an add was lost");
}
BENCHMARK(vault_op_ms)->Unit(benchmark::kMillisecond)->Iterations(20);

// One copy of a login password.
void vault_copy_ms(benchmark::State& state) {
    VaultFixture f;
    if (!f.unlock()) state.SkipWithError("the vault did not open");
    int n = 0;
    for (auto _ : state) {
        // ++n % kEntries moves to the next row each time: rows 1 through 20 over 20 iterations,
        // wrapping to row 0 after row 199.
        f.list->setCurrentItem(f.list->topLevelItem(++n % kEntries));
        f.page->copyValue(VaultPage::Copy::LoginPassword);
    }
    // Only the last copy is checked, and only by its prefix.
    if (!f.clipboard.value.startsWith(QStringLiteral("登陆密码"))) state.SkipWithError("no copy");
}
BENCHMARK(vault_copy_ms)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
