// One instance per user: a second start brings the first forward and ends with 0; a lock left by a
// crashed instance never blocks a start. The second and the crashed instance are real processes:
// this test program started again in a helper role.
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/MainWindow.h"
#include "frame/AppContext.h"
#include "platform/SingleInstance.h"
#include "resident/ResidentWindow.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestContext.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {
// Sets a file's modification time back by 30 days. On Windows the running instance holds its lock
// file open for writing without sharing; changing the file's times needs no more than the right
// to write its attributes, which that leaves to others.
bool ageByThirtyDays(const QString& path) {
#ifdef Q_OS_WIN
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 30ULL * 24 * 3600 * 10'000'000ULL;  // in 100 ns steps
    const FILETIME then{t.LowPart, t.HighPart};
    const bool ok = SetFileTime(h, nullptr, nullptr, &then) != FALSE;
    CloseHandle(h);
    return ok;
#else
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addDays(-30),
                            QFileDevice::FileModificationTime);
#endif
}

// "second:<key>", "hold:<key>", or as another user "foreign-listen:<socket path>" and
// "foreign-activate:<socket path>".
const char* kRoleVariable = "ZEVRIN_TEST_INSTANCE_ROLE";
#ifdef Q_OS_UNIX
constexpr uid_t kNobody = 65534;
#endif

// Another local user: listens on a socket anybody may open, or knocks on one.
int foreignRole(const QString& role) {
    const QString path = role.section(u':', 1);
#ifdef Q_OS_UNIX
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 6;
#else
    return 6;  // the tests that use another user run on POSIX systems only
#endif
    if (role.startsWith(QStringLiteral("foreign-listen:"))) {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        if (!server.listen(path)) return 7;
        std::printf("listening\n");
        std::fflush(stdout);
        QTest::qWait(60000);  // until killed
        return 0;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000)) return 5;
    socket.write("activate\n");
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
    return 0;
}

// A start of the program as far as the instance check: 0 when it handed over to a running one.
int helperRole(const QString& role) {
    if (role.startsWith(QStringLiteral("foreign-"))) return foreignRole(role);
    const QString key = role.section(u':', 1);
    SingleInstance instance(key);
    if (role.startsWith(QStringLiteral("second:"))) return instance.claim() ? 3 : 0;
    if (!instance.claim()) return 4;
    std::printf("holding\n");
    std::fflush(stdout);
    QTest::qWait(60000);  // until killed
    return 0;
}

QString uniqueKey() {
    return QStringLiteral("zevrin-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

int runHelper(const QString& role, QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRoleVariable), role);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {});
    return process.waitForStarted(10000) ? 0 : -1;
}
}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondStartBringsTheFirstForwardAndEnds();
    void lockOfACrashedInstanceIsTakenOver();
    void aRunningInstanceKeepsItsLockForever();
    void lockAndSocketStayInAPrivateFolder_data();
    void lockAndSocketStayInAPrivateFolder();
    void anotherUsersPeerIsIgnored();
};

namespace {
#ifdef Q_OS_UNIX
bool isPrivate(const QString& folder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}
#endif

// Sets an environment variable for the scope of a test ("" removes it).
struct EnvOverride {
    QByteArray name, old;
    bool had;
    EnvOverride(const char* n, const QString& value)
        : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        if (value.isEmpty())
            qunsetenv(n);
        else
            qputenv(n, QFile::encodeName(value));
    }
    ~EnvOverride() {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
};
}  // namespace

void SingleInstanceTest::secondStartBringsTheFirstForwardAndEnds() {
    TestContext env;
    QVERIFY(setup::firstRunSetUp(env.workspace, env.tw.workDir()).ok);

    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    MainWindow::Options options;
    options.trayAvailable = true;
    options.useHotKey = false;
    MainWindow window(env.context, options);
    connect(&first, &SingleInstance::activationRequested, &window, &MainWindow::bringForward);
    QVERIFY(window.startUp());
    window.close();  // in the tray
    window.residentWindow()->close();
    QVERIFY(!window.isVisible());

    QProcess second;
    QCOMPARE(runHelper(QStringLiteral("second:") + key, second), 0);
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QVERIFY(window.residentWindow()->isVisible());
}

void SingleInstanceTest::lockOfACrashedInstanceIsTakenOver() {
    const QString key = uniqueKey();
    QProcess crashed;
    QCOMPARE(runHelper(QStringLiteral("hold:") + key, crashed), 0);
    QVERIFY(crashed.waitForReadyRead(10000));
    QCOMPARE(crashed.readAllStandardOutput().trimmed(), QByteArray("holding"));

    SingleInstance blocked(key);
    QVERIFY(!blocked.claim());  // alive: it answers, this start hands over

    crashed.kill();  // no clean-up: the lock file and the socket stay behind
    QVERIFY(crashed.waitForFinished(10000));
    SingleInstance next(key);
    QVERIFY(QFile::exists(next.lockFilePath()));
    QVERIFY(next.claim());

    // And the new holder is the one that answers now.
    QProcess second;
    QCOMPARE(runHelper(QStringLiteral("second:") + key, second), 0);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
}

void SingleInstanceTest::aRunningInstanceKeepsItsLockForever() {
    // A lock file's age says nothing: an instance runs for weeks.
    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    QVERIFY(ageByThirtyDays(QDir::toNativeSeparators(first.lockFilePath())));

    QProcess second;
    QCOMPARE(runHelper(QStringLiteral("second:") + key, second), 0);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);  // handed over, did not take the lock
}

void SingleInstanceTest::lockAndSocketStayInAPrivateFolder_data() {
    QTest::addColumn<QString>("runtime");  // "unset", "shared" (mode 0777), "private" (0700)
    QTest::addColumn<bool>("nameTaken");   // another user made the program's folder in /tmp first
    QTest::newRow("no runtime folder") << "unset" << false;
    QTest::newRow("shared runtime folder") << "shared" << false;
    QTest::newRow("private runtime folder") << "private" << false;
    QTest::newRow("temporary name taken") << "unset" << true;
}

void SingleInstanceTest::lockAndSocketStayInAPrivateFolder() {
    QFETCH(QString, runtime);
    QFETCH(bool, nameTaken);
#ifndef Q_OS_UNIX
    QSKIP("file modes and owners are POSIX; Windows keeps the lock in the user's own profile");
#else
    if (nameTaken && ::geteuid() != 0) QSKIP("making a folder owned by another user needs root");
    QTemporaryDir root;
    const QString tmp = root.path() + QStringLiteral("/tmp");
    const QString runtimeDir = root.path() + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(runtimeDir));
    QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
    QVERIFY(::chmod(QFile::encodeName(runtimeDir).constData(),
                    runtime == QLatin1String("private") ? 0700 : 0777) == 0);
    if (nameTaken) {
        const QString taken = tmp + QStringLiteral("/zevrin2.1-") + QString::number(::geteuid());
        QVERIFY(QDir().mkpath(taken));
        QVERIFY(::chown(QFile::encodeName(taken).constData(), kNobody, kNobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(taken).constData(), 0777) == 0);
    }
    EnvOverride tmpEnv("TMPDIR", tmp);
    EnvOverride cacheEnv("XDG_CACHE_HOME", root.path() + QStringLiteral("/cache"));
    EnvOverride runtimeEnv("XDG_RUNTIME_DIR",
                           runtime == QLatin1String("unset") ? QString() : runtimeDir);

    SingleInstance instance(uniqueKey());
    QVERIFY(instance.claim());
    const QString folder = QFileInfo(instance.lockFilePath()).absolutePath();
    QCOMPARE(QFileInfo(instance.serverName()).absolutePath(), folder);
    QVERIFY2(isPrivate(folder), qPrintable(folder));
    QVERIFY(QFileInfo::exists(instance.serverName()));
    if (runtime == QLatin1String("private")) QCOMPARE(folder, runtimeDir);
#endif
}

void SingleInstanceTest::anotherUsersPeerIsIgnored() {
#ifndef Q_OS_UNIX
    QSKIP("another local user's socket is a POSIX case");
#else
    if (::geteuid() != 0) QSKIP("running a helper as another user needs root");
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);

    // Another user's listener is never taken for a running instance.
    const QString foreignPath = dir.path() + QStringLiteral("/foreign.socket");
    QProcess listener;
    QCOMPARE(runHelper(QStringLiteral("foreign-listen:") + foreignPath, listener), 0);
    QVERIFY(listener.waitForReadyRead(10000));
    QCOMPARE(listener.readAllStandardOutput().trimmed(), QByteArray("listening"));
    QLocalSocket socket;
    socket.connectToServer(foreignPath);
    QVERIFY(socket.waitForConnected(2000));
    QVERIFY(!SingleInstance::peerIsSameUser(socket.socketDescriptor()));
    socket.abort();
    listener.kill();
    listener.waitForFinished(10000);

    // A running instance does not come forward when another user knocks, even on a socket that
    // user could open; its own user still gets an answer.
    SingleInstance first(uniqueKey(), dir.path());
    QVERIFY(first.claim());
    QVERIFY(QFile::setPermissions(first.serverName(),
                                  QFileDevice::ReadOther | QFileDevice::WriteOther |
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    bool activated = false;
    connect(&first, &SingleInstance::activationRequested, this, [&activated] { activated = true; });
    QProcess knock;
    QCOMPARE(runHelper(QStringLiteral("foreign-activate:") + first.serverName(), knock), 0);
    QTRY_VERIFY_WITH_TIMEOUT(knock.state() == QProcess::NotRunning, 10000);
    QCOMPARE(knock.exitCode(), 0);  // it did get through to the socket
    QTest::qWait(200);
    QVERIFY(!activated);

    QLocalSocket own;
    own.connectToServer(first.serverName());
    QVERIFY(own.waitForConnected(2000));
    QVERIFY(SingleInstance::peerIsSameUser(own.socketDescriptor()));
    own.write("activate\n");
    QTRY_VERIFY(activated);
#endif
}

int main(int argc, char* argv[]) {
    const QString role = qEnvironmentVariable(kRoleVariable);
    QApplication app(argc, argv);
    if (!role.isEmpty()) return helperRole(role);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
