// One instance per user: a second start brings the first forward and ends with 0; a lock left by a
// crashed instance never blocks a start. The second and the crashed instance are real processes:
// this test program started again in a helper role.
#include <QApplication>
#include <QFile>
#include <QProcess>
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
const char* kRoleVariable = "ZEVRIN_TEST_INSTANCE_ROLE";  // "second:<key>" or "hold:<key>"

// A start of the program as far as the instance check: 0 when it handed over to a running one.
int helperRole(const QString& role) {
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
};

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
    QFile lock(first.lockFilePath());
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-30),
                             QFileDevice::FileModificationTime));
    lock.close();

    QProcess second;
    QCOMPARE(runHelper(QStringLiteral("second:") + key, second), 0);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);  // handed over, did not take the lock
}

int main(int argc, char* argv[]) {
    const QString role = qEnvironmentVariable(kRoleVariable);
    QApplication app(argc, argv);
    if (!role.isEmpty()) return helperRole(role);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
