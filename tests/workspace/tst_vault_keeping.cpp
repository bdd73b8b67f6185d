// The access password and the vault table kept together: changes, crashes, repair.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/GbkText.h"
#include "base/ProfileFile.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"
#include "workspace/AccessPassword.h"
#include "workspace/StartupRepair.h"
#include "workspace/VaultKeeping.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

namespace {

// main compares the first argument with these flags to run the test executable as a child helper
// instead of the test suite.
const char kChangeFlag[] = "--change-and-stop-after";
const char kSetUpFlag[] = "--first-run";

// The source literals are UTF-8, so this helper turns them into QString.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Writes to the SQLite file directly, bypassing Table, so tests can damage a vault. The result is
// true only if both open and exec succeed. sqlite3_close is called even after a failed open,
// because sqlite3_open can allocate a handle on failure and passing null to close is harmless.
bool rawSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Builds five records of six text fields, numbered 1 to 5. The values are fixed, so two calls
// compare equal.
QList<Record> entries() {
    QList<Record> rows;
    for (int i = 1; i <= 5; ++i)
        rows.append({u("网站%1").arg(i), u("user%1").arg(i), u("登陆%1").arg(i), u("支付%1").arg(i),
                     u("1380000000%1").arg(i), u("备注%1").arg(i)});
    return rows;
}

// A table that opens but is not protected also gives nullopt, so a plain, readable vault counts as
// a failure in these checks.
std::optional<QList<Record>> vaultContents(const QString& path, const QString& password) {
    auto t = Table::open(path, password);
    if (!t || !t->isProtected()) return std::nullopt;
    return t->readAll();
}

// Child: changes the access password and stops for good after the named step.
int changeAndStop(const QString& programDir, const QString& stopAfter) {
    // The callback gets each step name. On a match it prints "stopped" and flushes so the parent's
    // waitForReadyRead returns, then sleeps forever so the parent kills it exactly after that
    // step. The return below is reached only if no step matched.
    Workspace ws(programDir);
    const auto result = vault::changeAccessPassword(
        ws.configFile(), ws.vaultTable(), u("新密码"), [&](const char* step) {
            if (QString::fromLatin1(step) != stopAfter) return;
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    return result.ok ? 0 : 1;
}

// "go" is printed and flushed before set-up starts, so the parent measures its kill delay from the
// start of set-up.
int firstRun(const QString& programDir, const QString& workDir) {
    Workspace ws(programDir);
    std::fputs("go\n", stdout);
    std::fflush(stdout);
    return setup::firstRunSetUp(ws, workDir).ok ? 0 : 1;
}

}  // namespace

class VaultKeepingTest : public QObject {
    Q_OBJECT

    // A set-up workspace whose vault holds five entries.
    static bool setUp(TempWorkspace& tw, Workspace& ws) {
        // The vault opens with the initial password that set-up stores, and the five entries are
        // appended to it.
        if (!setup::firstRunSetUp(ws, tw.workDir()).ok) return false;
        auto t = Table::open(ws.vaultTable(), u("246813"));
        return t && t->appendMany(entries());
    }

private slots:
    void changeKeysTheVaultAndTheConfiguration() {
        TempWorkspace tw;
        Workspace ws(tw.programDir());
        QVERIFY(setUp(tw, ws));
        const auto result =
            vault::changeAccessPassword(ws.configFile(), ws.vaultTable(), u("新 pw"));
        QVERIFY2(result.ok, qPrintable(result.message));
        // After a change, the configuration holds the new password and the vault opens with it,
        // keeping all five entries. The old password no longer opens it.
        QCOMPARE(vault::readAccessPassword(ws.configFile()), std::optional<QString>(u("新 pw")));
        QCOMPARE(vaultContents(ws.vaultTable(), u("新 pw")), std::optional(entries()));
        QVERIFY(!vaultContents(ws.vaultTable(), u("246813")));
        // The pending value is gone from the file, not left as an empty line.
        {
            // Closed again before the next change: Windows replaces no file that is open.
            QFile config(ws.configFile());
            QVERIFY(config.open(QIODevice::ReadOnly));
            // The configuration file is GBK-encoded, so the key name is searched for as GBK bytes.
            QVERIFY(!config.readAll().contains(gbk::encode(u("待生效数据"))));
        }

        // An empty new password is accepted and still protects the vault.
        const auto emptied =
            vault::changeAccessPassword(ws.configFile(), ws.vaultTable(), QString());
        QVERIFY2(emptied.ok, qPrintable(emptied.message));
        QCOMPARE(vaultContents(ws.vaultTable(), QString()), std::optional(entries()));
        // The empty password still leaves the vault in the Protected state, not plain.
        QCOMPARE(Table::protectionOf(ws.vaultTable()), Table::ProtectionState::Protected);
    }

    // When the vault does not open with the current password (or holds damage), nothing changes.
    void changeRefusedWhenTheVaultDoesNotOpen_data() {
        // Three faults: the vault re-keyed to a password the configuration does not hold, a
        // damaged stored value, and a new password the row name marks as unstorable.
        QTest::addColumn<QByteArray>("fault");
        QTest::newRow("other password") << QByteArray("other password");
        QTest::newRow("damaged value") << QByteArray("damaged value");
        QTest::newRow("unstorable text") << QByteArray("unstorable text");
    }
    void changeRefusedWhenTheVaultDoesNotOpen() {
        QFETCH(QByteArray, fault);
        TempWorkspace tw;
        Workspace ws(tw.programDir());
        QVERIFY(setUp(tw, ws));
        QString newPassword = u("新密码");
        if (fault == "other password") {
            QVERIFY(Table::open(ws.vaultTable(), u("246813"))->setPassword(u("别的")));
        } else if (fault == "damaged value") {
            // The f6 field of row 2 is overwritten with 40 zero bytes.
            QVERIFY(rawSql(ws.vaultTable(), "UPDATE records SET f6=zeroblob(40) WHERE id=2"));
        } else {
            // This new password carries a character outside the Basic Multilingual Plane.
            newPassword = u("密码\U0001F600");
        }
        // The raw bytes and the stored value are taken first, so the checks can prove that neither
        // the vault file nor the configuration changed.
        const QByteArray before = [&] {
            QFile f(ws.vaultTable());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QString stored = profile::read(ws.configFile(), u("初始化"), u("数据"));
        const auto result =
            vault::changeAccessPassword(ws.configFile(), ws.vaultTable(), newPassword);
        QVERIFY(!result.ok);
        QVERIFY(!result.message.isEmpty());
        QCOMPARE(profile::read(ws.configFile(), u("初始化"), u("数据")), stored);
        QFile f(ws.vaultTable());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A change killed between its writes leaves a state that the next start settles: the vault
    // opens with the configured password, which is the old or the new one, and nothing is lost.
    void killedChange_data() {
        QTest::addColumn<QString>("stopAfter");
        QTest::addColumn<QString>("expected");
        // The three step names match the callback: "pending", "vault" and "configuration". A kill
        // before the vault write keeps the old password; after it, the new one wins.
        QTest::newRow("before the vault") << "pending"
                                          << "246813";
        QTest::newRow("between vault and configuration") << "vault"
                                                         << "新密码";
        QTest::newRow("before the clean-up") << "configuration"
                                             << "新密码";
    }
    void killedChange() {
        QFETCH(QString, stopAfter);
        QFETCH(QString, expected);
        TempWorkspace tw;
        Workspace ws(tw.programDir());
        QVERIFY(setUp(tw, ws));
        QProcess child;
        // The test executable relaunches itself with the change flag, so the change runs in a
        // process that can be killed.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChangeFlag), tw.programDir(), stopAfter});
        QVERIFY(child.waitForStarted());
        // The child has up to 30 seconds to reach its stop point.
        QVERIFY(child.waitForReadyRead(30000));
        // trimmed() removes the "\r\n" that Windows adds.
        QCOMPARE(child.readAll().trimmed(), QByteArray("stopped"));  // "\r\n" on Windows
        child.kill();  // SIGKILL: no clean-up of any kind
        QVERIFY(child.waitForFinished());

        // The areas are reloaded from disk, as the next start would see them after the kill.
        ws.loadAreas();
        // An empty message means the repair settled the state without having to tell the user.
        QVERIFY(startup::repairPersonal(ws).isEmpty());
        QCOMPARE(vault::readAccessPassword(ws.configFile()), std::optional<QString>(expected));
        QCOMPARE(vaultContents(ws.vaultTable(), expected), std::optional(entries()));
        // The pending value must be cleared, so a later change does not take it for an unfinished
        // one.
        QVERIFY(profile::read(ws.configFile(), u("初始化"), u("待生效数据")).isEmpty());
        // And the next change starts from there.
        QVERIFY(vault::changeAccessPassword(ws.configFile(), ws.vaultTable(), u("第三个")).ok);
        QCOMPARE(vaultContents(ws.vaultTable(), u("第三个")), std::optional(entries()));
    }

    // Killed anywhere in the first-run set-up, the next start (first run again, or the repair)
    // ends with the vault protected by the stored access password.
    void killedFirstRunRepairsItself() {
        // Over six rounds the kill delay grows from about 0 to 300 ms, plus a random 0–39 ms. This
        // spreads the kill points across the set-up.
        for (int round = 0; round < 6; ++round) {
            TempWorkspace tw;
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kSetUpFlag), tw.programDir(), tw.workDir()});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(30000));
            QThread::msleep(round * 60 + QRandomGenerator::global()->bounded(40));
            child.kill();
            QVERIFY(child.waitForFinished());

            Workspace ws(tw.programDir());
            // Without a configuration file the next start is a first run again; otherwise it runs
            // the repair.
            if (!QFileInfo::exists(ws.configFile())) {
                QVERIFY(setup::firstRunSetUp(ws, tw.workDir()).ok);
            } else {
                ws.loadAreas();
                startup::repairPersonal(ws);
            }
            const auto password = vault::readAccessPassword(ws.configFile());
            QCOMPARE(password, std::optional<QString>(u("246813")));
            QCOMPARE(Table::protectionOf(ws.vaultTable()), Table::ProtectionState::Protected);
            // The dereference is reached only after the QCOMPARE above passed, because a failing
            // QCOMPARE returns from the test, so password holds a value here.
            QVERIFY(vaultContents(ws.vaultTable(), *password));
            QVERIFY(Table::open(ws.memoTable()));
            QVERIFY(Table::open(ws.overtimeTable()));
        }
    }

    // What repair finds of the vault, and what it makes of it.
    void repairOfTheVault_data() {
        // state picks how the vault is damaged. The other columns give the stored password
        // afterwards, whether the five entries survive, whether a message is returned, and whether
        // one set-aside file appears.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("password");  // the access password afterwards
        QTest::addColumn<bool>("entriesKept");
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("setAside");
        // A set-up cut short by an earlier version: the vault made, no protection, no password.
        QTest::newRow("plain, nothing stored, empty") << "plain-empty"
                                                      << "246813" << true << false << false;
        // A plain vault with entries and no stored password keeps its entries, ends protected by
        // 246813, and tells the user.
        QTest::newRow("plain with entries, nothing stored") << "plain-nothing"
                                                            << "246813" << true << true << false;
        // Protected once (the password is stored), found without protection: not the user's.
        QTest::newRow("plain, password stored") << "plain-stored"
                                                << "neu" << false << true << true;
        // A protected vault with no stored password keeps its entries under 246813, with no
        // message.
        QTest::newRow("protected, nothing stored") << "protected-nothing"
                                                   << "246813" << true << false << false;
        // Without its salt row, and likewise as garbage bytes, the vault is set aside. A new,
        // empty vault is made under the still-stored "neu", and the user is told.
        QTest::newRow("salt row deleted") << "no-salt"
                                          << "neu" << false << true << true;
        QTest::newRow("not a table") << "garbage"
                                     << "neu" << false << true << true;
        // A missing vault is recreated empty under the initial password, replacing the stored
        // "neu", with no message.
        QTest::newRow("vault missing") << "missing"
                                       << "246813" << false << false << false;
    }
    // The stored password is damaged and the vault does not open with the initial one: it may
    // open with the user's own, so it is left as it is (and the user told), never replaced.
    void lostStoredPasswordKeepsTheVault() {
        TempWorkspace tw;
        Workspace ws(tw.programDir());
        QVERIFY(setUp(tw, ws));
        QVERIFY(vault::changeAccessPassword(ws.configFile(), ws.vaultTable(), u("我的")).ok);
        // The stored password value is overwritten, so it no longer matches the password the vault
        // was re-keyed to.
        QVERIFY(profile::write(ws.configFile(), u("初始化"), u("数据"), u("QUJD")));
        const QByteArray before = [&] {
            QFile f(ws.vaultTable());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The user is told, yet the vault bytes stay identical and still open with "我的". No
        // set-aside copy is made.
        QVERIFY(!startup::repairPersonal(ws).isEmpty());
        QFile f(ws.vaultTable());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(vaultContents(ws.vaultTable(), u("我的")), std::optional(entries()));
        QVERIFY(QDir(QFileInfo(ws.vaultTable()).absolutePath())
                    .entryList({u("*_无法打开*")}, QDir::Files)
                    .isEmpty());
    }

    void repairOfTheVault() {
        QFETCH(QString, state);
        QFETCH(QString, password);
        QFETCH(bool, entriesKept);
        QFETCH(bool, told);
        QFETCH(bool, setAside);
        TempWorkspace tw;
        Workspace ws(tw.programDir());
        QVERIFY(setUp(tw, ws));
        const QString vaultPath = ws.vaultTable();
        // Clears the stored value, leaving the configuration with no access password.
        const auto storeNothing = [&] {
            QVERIFY(profile::write(ws.configFile(), u("初始化"), u("数据"), QString()));
        };
        if (state.startsWith(u("plain"))) {
            QVERIFY(Table::create(vaultPath, schemas::vault()));
            if (state != u("plain-empty")) QVERIFY(Table::open(vaultPath)->appendMany(entries()));
            if (state == u("plain-stored"))
                QVERIFY(vault::writeAccessPassword(ws.configFile(), u("neu")));
            else
                storeNothing();
        } else if (state == u("protected-nothing")) {
            storeNothing();
        } else if (state == u("no-salt")) {
            QVERIFY(vault::changeAccessPassword(ws.configFile(), vaultPath, u("neu")).ok);
            // Removes the salt row from the meta table, so the protection data is incomplete.
            QVERIFY(rawSql(vaultPath, "DELETE FROM meta WHERE key='salt'"));
        } else if (state == u("garbage")) {
            QVERIFY(vault::changeAccessPassword(ws.configFile(), vaultPath, u("neu")).ok);
            QFile f(vaultPath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 4096 bytes of 'x' replace the file, so it is no longer an SQLite database.
            f.write(QByteArray(4096, 'x'));
        } else if (state == u("missing")) {
            QVERIFY(vault::changeAccessPassword(ws.configFile(), vaultPath, u("neu")).ok);
            QVERIFY(QFile::remove(vaultPath));
        }

        const QString message = startup::repairPersonal(ws);
        QCOMPARE(!message.isEmpty(), told);
        QCOMPARE(vault::readAccessPassword(ws.configFile()), std::optional<QString>(password));
        const auto contents = vaultContents(vaultPath, password);
        QVERIFY(contents);
        QCOMPARE(*contents, entriesKept && state != u("plain-empty") ? entries() : QList<Record>());
        const QStringList aside = QDir(QFileInfo(vaultPath).absolutePath())
                                      .entryList({u("*_无法打开*.edb")}, QDir::Files);
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        // The message names the set-aside file, so the user can find it.
        if (setAside) QVERIFY(message.contains(aside.first()));
    }
};

// QCoreApplication is created first so arguments() and applicationFilePath() work. Exactly four
// arguments with a known flag run a child helper. Otherwise the suite runs, given the original
// argv so the usual QTest options still apply.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String(kChangeFlag))
        return changeAndStop(args.at(2), args.at(3));
    if (args.size() == 4 && args.at(1) == QLatin1String(kSetUpFlag))
        return firstRun(args.at(2), args.at(3));
    VaultKeepingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vault_keeping.moc"
