// Where exported files go and how the teacher finds them: the folder the save dialog starts in,
// the word the window gives after each export with its "打开所在文件夹", and what is said when no
// program opens a file or a folder.
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "classes/ClassPage.h"
#include "classes/LeaveList.h"
#include "frame/ExportNote.h"
#include "frame/ListExport.h"
#include "frame/ShellOpen.h"
#include "resident/OvertimePage.h"
#include "resident/ResidentWindow.h"
#include "support/TestContext.h"
#include "support/TestFiles.h"
#include "vault/VaultPage.h"
#include "workspace/WorkspaceSetup.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

struct Env : TestContext {
    MainWindow::Options options() {
        MainWindow::Options o;
        o.trayAvailable = true;
        o.useHotKey = false;
        o.runWorkFolderWindow = [this](WorkFolderWindow& window) {
            window.folderEdit()->setText(tw.workDir());
            window.save();
            return window.result() == QDialog::Accepted;
        };
        return o;
    }
};

enum class Folder { Desktop, Home, Work, Root };

}  // namespace

class ExportsTest : public QObject {
    Q_OBJECT

private slots:
    void saveDialogStartsInAFolderThatExists_data();
    void saveDialogStartsInAFolderThatExists();
    void everyExportSaysWhereItWent_data();
    void everyExportSaysWhereItWent();
    void noProgramForAFile_data();
    void noProgramForAFile();
    void noProgramForAFolder();
};

void ExportsTest::saveDialogStartsInAFolderThatExists_data() {
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("home");
    QTest::addColumn<bool>("work");
    QTest::addColumn<Folder>("expected");
    QTest::newRow("desktop") << true << true << true << Folder::Desktop;
    QTest::newRow("no desktop folder") << false << true << true << Folder::Home;
    QTest::newRow("neither desktop nor home") << false << false << true << Folder::Work;
    QTest::newRow("nothing at all") << false << false << false << Folder::Root;
}

void ExportsTest::saveDialogStartsInAFolderThatExists() {
    QFETCH(bool, desktop);
    QFETCH(bool, home);
    QFETCH(bool, work);
    QFETCH(Folder, expected);
    TestContext env;
    env.shell.home = env.tw.root() + QStringLiteral("/home/老师");
    env.shell.desktop = env.shell.home + QStringLiteral("/桌面");
    if (home) QVERIFY(QDir().mkpath(env.shell.home));
    if (desktop) QVERIFY(QDir().mkpath(env.shell.desktop));
    if (work) setup::firstRunSetUp(env.workspace, env.tw.workDir());
    // The program's own folder is never offered, even where it is the working folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(env.tw.programDir());
    const auto restore = qScopeGuard([before] { QDir::setCurrent(before); });

    const QString folders[] = {env.shell.desktop, env.shell.home, env.tw.workDir(),
                               QDir::rootPath()};
    const QString folder = QDir::cleanPath(folders[int(expected)]);
    QCOMPARE(listexport::startFolder(env.context), folder);
    QCOMPARE(listexport::chooseTarget(env.context, QStringLiteral("导出请假数据")), QString());
    QCOMPARE(env.prompter.saveProposals,
             QStringList{QDir(folder).filePath(QStringLiteral("导出请假数据.xlsx"))});
    QVERIFY(!env.prompter.saveProposals.first().startsWith(env.tw.programDir()));
}

void ExportsTest::everyExportSaysWhereItWent_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("inMainWindow");
    QTest::newRow("roster") << QStringLiteral("花名册") << true;
    QTest::newRow("leave") << QStringLiteral("请假") << true;
    QTest::newRow("overtime") << QStringLiteral("加班") << false;
    QTest::newRow("vault") << QStringLiteral("密码箱") << false;
}

void ExportsTest::everyExportSaysWhereItWent() {
    QFETCH(QString, list);
    QFETCH(bool, inMainWindow);
    Env env;
    env.shell.desktop = env.tw.root() + QStringLiteral("/桌面");
    QVERIFY(QDir().mkpath(env.shell.desktop));
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    window.show();
    ResidentWindow* resident = window.residentWindow();
    QVERIFY(resident);
    resident->show();

    // The class page is made when it is first shown.
    window.navigation()->setCurrentIndex(MainWindow::PageClass);
    const QString target = env.shell.desktop + QStringLiteral("/导出.xlsx");
    env.prompter.saveFiles.enqueue(target);
    if (list == QStringLiteral("花名册")) {
        auto* button =
            window.findChild<QPushButton*>(QStringLiteral("班级管理_花名册_超级按钮_导出花名册"));
        QVERIFY(button);
        button->click();
    } else if (list == QStringLiteral("请假")) {
        auto* leave = window.findChild<LeaveList*>();
        QVERIFY(leave);
        leave->exportList();
    } else if (list == QStringLiteral("加班")) {
        auto* overtime = dynamic_cast<OvertimePage*>(resident->page(ResidentWindow::Overtime));
        QVERIFY(overtime);
        overtime->export_overtime();
    } else {
        auto* vault = dynamic_cast<VaultPage*>(resident->page(ResidentWindow::Vault));
        QVERIFY(vault);
        env.prompter.inputs.enqueue(QStringLiteral("246813"));
        vault->pageShown();
        QVERIFY(vault->isUnlocked());
        env.prompter.inputs.enqueue(QStringLiteral("246813"));
        vault->exportAll();
    }
    env.workbooks.waitForIdle();
    QCoreApplication::processEvents();
    QVERIFY2(QFileInfo::exists(target), qPrintable(env.prompter.lastText()));
#ifndef Q_OS_WIN
    // Students' and the teacher's data: readable by the teacher alone.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
#endif

    // The window that started the export says it, along its bottom edge (over the main window's
    // status bar), with a button that opens the folder.
    const QString said = exportnote::text(target);
    QWidget* started = inMainWindow ? static_cast<QWidget*>(&window) : resident;
    QWidget* other = inMainWindow ? static_cast<QWidget*>(resident) : &window;
    auto* note = started->findChild<QFrame*>(QStringLiteral("导出提示"));
    QVERIFY(note && note->isVisible());
    QVERIFY(!other->findChild<QFrame*>(QStringLiteral("导出提示")));
    QVERIFY(started->rect().contains(note->geometry()));
    if (inMainWindow) {
        QVERIFY(note->geometry().contains(window.statusBar()->geometry()));
        // The page keeps it in its status text once the note has gone.
        QCOMPARE(window.statusPart(0)->text(), said);
    }
    // A path too long for the window is shortened in its middle, keeping the file name; the tip
    // holds it whole.
    auto* where = note->findChild<QLabel*>(QStringLiteral("导出提示_标签_位置"));
    QCOMPARE(where->toolTip(), QDir::toNativeSeparators(target));
    const QString shown = where->text();
    const qsizetype cut = shown.indexOf(u'…');
    QVERIFY2(shown == said || (cut > 0 && said.startsWith(shown.left(cut)) &&
                               shown.endsWith(QFileInfo(target).fileName())),
             qPrintable(shown));
    auto* open = note->findChild<QPushButton*>(QStringLiteral("导出提示_按钮_打开所在文件夹"));
    QVERIFY(open && open->isVisible());
    QCOMPARE(open->text(), QStringLiteral("打开所在文件夹"));
    open->click();
    QCOMPARE(env.shell.explored, QStringList{env.shell.desktop});
    QVERIFY(!note->isVisible());

    // The next export says it again; the close box takes it away.
    exportnote::show(env.context, started, target);
    QVERIFY(note->isVisible());
    // Still there after the window's flags changed (it goes on top when activated).
    started->setWindowFlag(Qt::WindowStaysOnTopHint,
                           !started->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    started->show();
    QVERIFY(note->isVisible());
    note->findChild<QToolButton*>(QStringLiteral("导出提示_按钮_关闭"))->click();
    QVERIFY(!note->isVisible());
    window.exitProgram();
}

void ExportsTest::noProgramForAFile_data() {
    QTest::addColumn<bool>("openFolder");        // the user takes "打开所在文件夹"
    QTest::addColumn<bool>("folderHasProgram");  // a file manager opens the folder
    QTest::newRow("closed") << false << true;
    QTest::newRow("folder opened") << true << true;
    QTest::newRow("no program for the folder either") << true << false;
}

void ExportsTest::noProgramForAFile() {
    QFETCH(bool, openFolder);
    QFETCH(bool, folderHasProgram);
    TestContext env;
    const QString folder = env.tw.root() + QStringLiteral("/常用");
    const QString file = folder + QStringLiteral("/教案.xyz");
    writeFile(file);
    // No program for the file; one for folders, or none.
    struct FileOnlyShell final : Shell {
        QStringList explored;
        bool folders = true;
        bool open(const QString&) override { return false; }
        bool explore(const QString& path) override {
            explored << path;
            return folders;
        }
        QString desktopFolder() const override { return {}; }
        QString homeFolder() const override { return {}; }
        QString startupFolder() const override { return {}; }
        void setClipboardText(const QString&) override {}
    } shell;
    shell.folders = folderHasProgram;
    AppContext ctx{env.workspace, env.prompter, env.clock, shell, env.workbooks};
    env.prompter.answers.enqueue(openFolder ? Prompter::Answer::Ok : Prompter::Answer::Cancel);

    QVERIFY(!shellopen::open(ctx, file));
    const TestPrompter::Shown offered = env.prompter.messages.value(0);
    QVERIFY2(offered.text.startsWith(QStringLiteral("没有可以打开《教案.xyz》的程序")),
             qPrintable(offered.text));
    QVERIFY2(offered.text.contains(QDir::toNativeSeparators(folder)), qPrintable(offered.text));
    QCOMPARE(offered.action, QStringLiteral("打开所在文件夹"));
    QCOMPARE(shell.explored, openFolder ? QStringList{folder} : QStringList{});
    // Where nothing opens the folder either, the full path is there to be copied.
    const bool copyable = openFolder && !folderHasProgram;
    QCOMPARE(env.prompter.messages.size(), copyable ? 2 : 1);
    if (copyable) QCOMPARE(env.prompter.messages.at(1).copyable, QDir::toNativeSeparators(file));
}

void ExportsTest::noProgramForAFolder() {
    TestContext env;
    env.shell.hasProgram = false;
    const QString folder = env.tw.root() + QStringLiteral("/常用");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!shellopen::explore(env.context, folder));
    QCOMPARE(env.prompter.messages.size(), 1);
    QVERIFY(env.prompter.lastText().startsWith(QStringLiteral("没有可以打开《常用》的程序")));
    QCOMPARE(env.prompter.messages.last().copyable, QDir::toNativeSeparators(folder));
}

QTEST_MAIN(ExportsTest)
#include "tst_exports.moc"
