// The start-at-log-in entry on Linux: written without following what sits at its temporary name,
// and removed when the program it starts is gone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "platform/Autostart.h"

namespace {
// Going through UTF-16 carries names such as "程序" to std::filesystem as they are, with no
// conversion through the local narrow encoding.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}
// A missing file reads as a marker, so it never compares equal to a file that is merely empty.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// QVERIFY here only returns from this helper; the calling test runs on and fails on its own
// checks.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

class AutostartTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    QString m_root;
    QString startup() const { return m_root + QStringLiteral("/autostart"); }
    // The entry's file name is fixed; add() writes it under startup() and removeStale() looks for
    // it there.
    QString entry() const { return startup() + QStringLiteral("/Zevrin2.1.desktop"); }
    QString program(const QString& folder) const { return m_root + u'/' + folder; }

private slots:
    void init() {
        // m_tmp lives for the whole run, so a counter gives each test and each data row a fresh
        // root, "…/1", "…/2" and so on.
        static int n = 0;
        m_root = m_tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(startup()));
    }

    // A link planted at the temporary name (or a file an ended run left there) is replaced, never
    // written through.
    void temporaryNameIsNeverWrittenThrough_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to another file") << true;
        QTest::newRow("a left-over temporary") << false;
    }
    void temporaryNameIsNeverWrittenThrough() {
        QFETCH(bool, link);
        // The program folder holds a file with the program's name, which is what the entry starts.
        writeFile(program("p") + QStringLiteral("/Zevrin2.1"), "#!/bin/sh\n");
        const QString victim = m_root + QStringLiteral("/victim.txt");
        writeFile(victim, "keep");
        const QString partial = entry() + QStringLiteral(".part");
        // Either a link pointing at another file or a plain file is left at the entry's ".part"
        // name.
        if (link)
            QVERIFY(QFile::link(victim, partial));
        else
            writeFile(partial, "half");
        QVERIFY(platform::autostart::add(fsPath(startup()), fsPath(program("p"))));
        QCOMPARE(contents(victim), QByteArray("keep"));
        // exists() follows links, so isSymLink() is checked too: neither a file nor a dangling
        // link may stay at the temporary name.
        QVERIFY(!QFileInfo(partial).exists() && !QFileInfo(partial).isSymLink());
        QVERIFY(contents(entry()).contains("Name=Zevrin2.1\n"));
    }

    void staleEntryGoes_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("programThere");
        QTest::addColumn<bool>("removed");
        QTest::newRow("program there") << "程序" << true << false;
        QTest::newRow("program gone") << "程序" << false << true;
        // A folder name with quotes, dollar, percent, backslash and backtick must survive being
        // written into the entry and read back by removeStale.
        QTest::newRow("quotes, dollar, percent, backslash")
            << R"(a "b" $c %d \e `f`)" << false << true;
        QTest::newRow("same, program there") << R"(a "b" $c %d \e `f`)" << true << false;
    }
    void staleEntryGoes() {
        QFETCH(QString, folder);
        QFETCH(bool, programThere);
        QFETCH(bool, removed);
        writeFile(program(folder) + QStringLiteral("/Zevrin2.1"), "#!/bin/sh\n");
        QVERIFY(platform::autostart::add(fsPath(startup()), fsPath(program(folder))));
        if (!programThere) QVERIFY(QFile::remove(program(folder) + QStringLiteral("/Zevrin2.1")));
        // removeStale() returns true only when it removed the entry, which happens only when the
        // program is gone.
        QCOMPARE(platform::autostart::removeStale(fsPath(startup())), removed);
        QCOMPARE(QFileInfo::exists(entry()), !removed);
    }

    // Entries the program did not write in its own form are the user's: they stay.
    void foreignEntriesStay_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("another name")
            << QByteArray("[Desktop Entry]\nName=Other\nExec=\"/nowhere/Zevrin2.1\"\n");
        QTest::newRow("a command, not a path")
            << QByteArray("[Desktop Entry]\nName=Zevrin2.1\nExec=Zevrin2.1\n");
    }
    void foreignEntriesStay() {
        QFETCH(QByteArray, text);
        // Written by hand, not by add(): the first row has another Name, the second an Exec that
        // is a command rather than a quoted path, and both must be left exactly as written.
        writeFile(entry(), text);
        QVERIFY(!platform::autostart::removeStale(fsPath(startup())));
        QCOMPARE(contents(entry()), text);
    }
};

QTEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
