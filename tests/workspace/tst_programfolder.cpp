#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "workspace/ProgramFolder.h"

// Portable beside the executable or installed with the data in the user's folder, and a portable
// copy whose folder turned read-only between two starts.
class ProgramFolderTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void writableExecutableFolderIsPortable();
    void readOnlyExecutableFolderUsesUserData();
    void readOnlySetUpCopyIsNotAbandoned();
    void installedLayoutUsesUserDataEvenWhenWritable();

private:
    // A folder that cannot be written even by root: a read-only bind mount of a fresh folder.
    bool makeReadOnly(const QString& folder);
    QStringList m_mounts;
};

void ProgramFolderTest::cleanup() {
#ifdef Q_OS_LINUX
    for (const QString& m : m_mounts) umount(QFile::encodeName(m).constData());
#endif
    m_mounts.clear();
}

bool ProgramFolderTest::makeReadOnly(const QString& folder) {
#ifndef Q_OS_LINUX
    // Windows has no folder mode that keeps a program from writing; an ACL would be needed.
    (void)folder;
    return false;
#else
    if (geteuid() != 0) {
        // Without root the permission bits are enough.
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) &&
               !programfolder::canWriteIn(folder);
    }
    const QByteArray path = QFile::encodeName(folder);
    if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) return false;
    m_mounts << folder;
    return mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) ==
           0;
#endif
}

void ProgramFolderTest::writableExecutableFolderIsPortable() {
    QTemporaryDir exe, data;
    const auto choice = programfolder::choose(exe.path(), data.path() + "/Zevrin2.1");
    QCOMPARE(choice.folder, exe.path());
    QVERIFY(choice.portable);
    QVERIFY(!QFileInfo::exists(data.path() + "/Zevrin2.1"));
    QVERIFY2(QDir(exe.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .isEmpty(),
             "the write test leaves nothing behind");
}

void ProgramFolderTest::readOnlyExecutableFolderUsesUserData() {
    QTemporaryDir exe, data;
    if (!makeReadOnly(exe.path())) QSKIP("cannot make a read-only folder here (no mount rights)");
    const QString userData = data.path() + "/share/Zevrin2.1";
    const auto choice = programfolder::choose(exe.path(), userData);
    QCOMPARE(choice.folder, userData);
    QVERIFY(!choice.portable);
    QVERIFY2(QFileInfo(userData).isDir(), "the user's data folder is created on first start");
    cleanup();
}

void ProgramFolderTest::readOnlySetUpCopyIsNotAbandoned() {
    QTemporaryDir exe, data;
    const QByteArray settings = "[目录]\r\n我的工具_目录=/home/teacher/工作/我的工具\r\n";
    QFile config(exe.path() + "/初始化.ini");
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(settings);
    config.close();
    if (!makeReadOnly(exe.path())) QSKIP("cannot make a read-only folder here (no mount rights)");

    const auto choice = programfolder::choose(exe.path(), data.path() + "/Zevrin2.1");
    QVERIFY2(choice.folder.isEmpty(), "no silent fresh start elsewhere");
    QVERIFY(choice.message.contains(QDir::toNativeSeparators(exe.path())));
    QVERIFY(!QFileInfo::exists(data.path() + "/Zevrin2.1"));
    QCOMPARE(QFileInfo(exe.path() + "/初始化.ini").size(), qint64(settings.size()));
    cleanup();
}

void ProgramFolderTest::installedLayoutUsesUserDataEvenWhenWritable() {
    // <prefix>/bin and <prefix>/share/metainfo: what the package installs (an administrator can
    // write into /usr/bin, and must not get configuration files there).
    QTemporaryDir prefix, data;
    QVERIFY(QDir().mkpath(prefix.path() + "/bin") && QDir().mkpath(prefix.path() + "/share/metainfo"));
    QFile meta(prefix.path() + "/share/metainfo/org.zevrin.Zevrin21.metainfo.xml");
    QVERIFY(meta.open(QIODevice::WriteOnly));
    meta.close();
    const auto choice = programfolder::choose(prefix.path() + "/bin", data.path() + "/Zevrin2.1");
    QCOMPARE(choice.folder, data.path() + "/Zevrin2.1");
    QVERIFY(!choice.portable);

    // The Windows installer's copy in the user's own Programs folder: writable, yet installed,
    // so that the uninstaller, which removes that folder, never takes the records with it.
    QTemporaryDir programs;
    QFile mark(programs.path() + "/" + QLatin1String(programfolder::kInstalledMark));
    QVERIFY(mark.open(QIODevice::WriteOnly));
    mark.close();
    const auto installed = programfolder::choose(programs.path(), data.path() + "/Zevrin2.1");
    QCOMPARE(installed.folder, data.path() + "/Zevrin2.1");
    QVERIFY(!installed.portable);
    QVERIFY(!QFileInfo::exists(programs.path() + "/初始化.ini"));
}

QTEST_GUILESS_MAIN(ProgramFolderTest)
#include "tst_programfolder.moc"
