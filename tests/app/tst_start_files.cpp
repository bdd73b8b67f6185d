// What a start does to the files of the program: their modes, a damaged configuration, a stale
// start-at-log-in entry. Offscreen, through the main window's own start.
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "base/ProfileFile.h"
#include "platform/Autostart.h"
#include "support/TestContext.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {

constexpr QFileDevice::Permissions kModeBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QString octal(QFileDevice::Permissions p) {
    int mode = 0;
    if (p & QFileDevice::ReadOwner) mode |= 0400;
    if (p & QFileDevice::WriteOwner) mode |= 0200;
    if (p & QFileDevice::ExeOwner) mode |= 0100;
    if (p & QFileDevice::ReadGroup) mode |= 040;
    if (p & QFileDevice::WriteGroup) mode |= 020;
    if (p & QFileDevice::ExeGroup) mode |= 010;
    if (p & QFileDevice::ReadOther) mode |= 04;
    if (p & QFileDevice::WriteOther) mode |= 02;
    if (p & QFileDevice::ExeOther) mode |= 01;
    return QString::number(mode, 8).rightJustified(4, u'0');
}

// "<mode> <path>" for the program folder, everything in it, and the five area folders.
QStringList modes(const Workspace& ws) {
    QStringList out;
    const auto add = [&](const QString& path) {
        out << octal(QFileInfo(path).permissions() & kModeBits) + u' ' +
                   QDir(ws.programDir()).relativeFilePath(path);
    };
    add(ws.programDir());
    QDirIterator it(ws.programDir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) add(it.next());
    for (const QString& area :
         {ws.toolsArea(), ws.classArea(), ws.lessonsArea(), ws.personalArea(), ws.settingsArea()})
        add(area);
    out.sort();
    return out;
}

// Lines whose mode is not the private one (0700 for a folder, 0600 for a file).
QStringList notPrivate(const Workspace& ws, const QStringList& listing) {
    QStringList out;
    for (const QString& line : listing) {
        const QString path = QDir(ws.programDir()).absoluteFilePath(line.mid(5));
        const QString expected =
            QFileInfo(path).isDir() ? QStringLiteral("0700") : QStringLiteral("0600");
        if (!line.startsWith(expected)) out << line;
    }
    return out;
}

void loosen(const QString& path) {
    const bool folder = QFileInfo(path).isDir();
    QFile::setPermissions(
        path, folder ? QFileDevice::Permissions(0x7755) : QFileDevice::Permissions(0x6644));
}

struct Env : TestContext {
    bool askedForTheWorkFolder = false;
    MainWindow::Options options() {
        MainWindow::Options o;
        o.trayAvailable = true;
        o.useHotKey = false;
        o.runWorkFolderWindow = [this](WorkFolderWindow& window) {
            askedForTheWorkFolder = true;
            window.folderEdit()->setText(tw.workDir());
            window.save();
            return window.result() == QDialog::Accepted;
        };
        return o;
    }
    // One whole start and exit of the program.
    void start() {
        MainWindow window(context, options());
        QVERIFY(window.startUp());
        window.exitProgram();
    }
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

class StartFilesTest : public QObject {
    Q_OBJECT

private slots:
    void modesOfTheProgramFolderAfterAFirstRunAndAfterAStartOverALooseFolder();
    void damagedConfigurationIsKeptAside_data();
    void damagedConfigurationIsKeptAside();
    void staleStartAtLoginEntryGoes();
};

// The program folder holds the access password and the students' records: nobody but the user
// reads it, also after someone loosened it (a copy, an archive unpacked with other modes).
void StartFilesTest::modesOfTheProgramFolderAfterAFirstRunAndAfterAStartOverALooseFolder() {
#ifdef Q_OS_WIN
    QSKIP("file modes are a Linux matter");
#endif
    Env env;
    env.start();
    const Workspace& ws = env.workspace;
    const QStringList afterFirstRun = modes(ws);
    qInfo().noquote() << "after the first run:\n" + afterFirstRun.join(u'\n');
    QVERIFY(afterFirstRun.size() > 20);
    QCOMPARE(notPrivate(ws, afterFirstRun), QStringList());

    loosen(ws.programDir());
    QDirIterator it(ws.programDir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) loosen(it.next());
    for (const QString& area :
         {ws.toolsArea(), ws.classArea(), ws.lessonsArea(), ws.personalArea(), ws.settingsArea()})
        loosen(area);
    QCOMPARE(notPrivate(ws, modes(ws)).size(), afterFirstRun.size());

    env.start();
    const QStringList afterLooseStart = modes(ws);
    qInfo().noquote() << "after a start over a loose folder:\n" + afterLooseStart.join(u'\n');
    QCOMPARE(notPrivate(ws, afterLooseStart), QStringList());
}

void StartFilesTest::damagedConfigurationIsKeptAside_data() {
    QTest::addColumn<bool>("keepsTheWorkFolder");
    QTest::newRow("a 10 KB skin name") << true;
    QTest::newRow("10 MB of garbage") << false;
}

// A configuration beyond sense is kept aside and the start goes on as a first run would, with
// what could be read: the work folder when it is there, the question for it when it is not.
void StartFilesTest::damagedConfigurationIsKeptAside() {
    QFETCH(bool, keepsTheWorkFolder);
    Env env;
    QVERIFY(setup::firstRunSetUp(env.workspace, env.tw.workDir()).ok);
    const QString ini = env.workspace.configFile();
    if (keepsTheWorkFolder) {
        QVERIFY(profile::write(ini, QStringLiteral("皮肤"), QStringLiteral("选择的皮肤"),
                               QString(10 * 1024, u'x')));
    } else {
        QByteArray garbage(10 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) % 253 + 1);
        writeFile(ini, garbage);
    }
    const QByteArray damaged = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    env.start();

    QCOMPARE(env.askedForTheWorkFolder, !keepsTheWorkFolder);
    QFile aside(ini + QStringLiteral(".damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), damaged);
    QVERIFY(!env.prompter.messages.isEmpty());
    QVERIFY(env.prompter.messages.first().text.contains(QStringLiteral("初始化.ini.damaged")));
    QVERIFY(QFileInfo(ini).size() < 64 * 1024);
    QCOMPARE(profile::read(ini, QStringLiteral("皮肤"), QStringLiteral("选择的皮肤")), QString());
    QCOMPARE(profile::read(ini, Workspace::kSectionFolders, Workspace::kToolsKey),
             QDir::toNativeSeparators(env.tw.workDir() + QStringLiteral("/我的工具")));
}

// A start-at-log-in entry of this program that starts a program no longer there goes at the next
// start; one that starts a program that is there stays.
void StartFilesTest::staleStartAtLoginEntryGoes() {
#ifdef Q_OS_WIN
    QSKIP("the Windows entry is a shell link");
#endif
    Env env;
    env.shell.startup = env.tw.root() + QStringLiteral("/autostart");
    const QString live = env.tw.root() + QStringLiteral("/live");
    const QString gone = env.tw.root() + QStringLiteral("/gone");
    for (const QString& folder : {live, gone}) {
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/Zevrin2.1"), "#!/bin/sh\n");
    }
    const auto entry = platform::autostart::entryPath(fsPath(env.shell.startup));

    QVERIFY(platform::autostart::add(fsPath(env.shell.startup), fsPath(live)));
    env.start();
    QVERIFY(std::filesystem::exists(entry));

    QVERIFY(platform::autostart::add(fsPath(env.shell.startup), fsPath(gone)));
    QVERIFY(QDir(gone).removeRecursively());
    env.start();
    QVERIFY(!std::filesystem::exists(entry));
}

QTEST_MAIN(StartFilesTest)
#include "tst_start_files.moc"
