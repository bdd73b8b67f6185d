/*
 * Tests the file helpers in fs, profile::write and the trash helpers against real folders. init
 * gives every test, and every data row of a test, its own numbered folder under one temporary
 * directory, so no test sees another's files. The local helpers write a file with its parent
 * folders, read a file back (marking a missing one), and sort a listing whose order is not under
 * test. The cases cover path splitting and classification, emptying, renaming, listing and copying
 * folders, shortcuts, writes on a full disk, links that must not be followed, removal through the
 * trash or a question, owner-only permissions and name checks.
 */
#include <QtTest>
#include <algorithm>

#include "base/FsHelpers.h"
#include "base/ProfileFile.h"
#include "base/Trash.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"
#include "support/TestPrompter.h"

namespace {
// Creates the parent folders first, so a test can name any depth. QVERIFY in a void helper returns
// from the helper on failure, and the test is marked failed.
void put(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A file that cannot be opened reads as "<missing>", so comparing it with the expected bytes fails
// visibly instead of matching an empty result.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Takes the list by value and sorts the copy, for the checks where fs::listFiles's order does not
// matter.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}
}  // namespace

class FsHelpersTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    QString m_root;  // a fresh folder per test

private slots:
    void init() {
        // QtTest calls init before each data row as well, so the counter gives 1, 2, 3, … across
        // all rows. A row of validatedRename therefore never sees the b2.txt that an earlier row
        // made.
        static int n = 0;
        m_root = m_tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(m_root));
    }

    // Backslashes come back as slashes, and the parent keeps its trailing slash. The extension is
    // only the last dotted part, with its dot, and the name drops only that part: b.tar.gz gives
    // b.tar and .gz. A leading-dot file is all extension, with an empty name. A trailing separator
    // leaves the name empty, and a dot in a folder does not count.
    void pathParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nameWithExtension");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("parent");
        QTest::newRow("two dots") << "C:\\a\\b.tar.gz"
                                  << "b.tar"
                                  << "b.tar.gz"
                                  << ".gz"
                                  << "C:/a/";
        QTest::newRow("trailing backslash") << "C:\\a\\"
                                            << ""
                                            << ""
                                            << ""
                                            << "C:/a/";
        QTest::newRow("no extension") << "/home/u/README"
                                      << "README"
                                      << "README"
                                      << ""
                                      << "/home/u/";
        QTest::newRow("dot in a folder only") << "C:/a.b/c"
                                              << "c"
                                              << "c"
                                              << ""
                                              << "C:/a.b/";
        QTest::newRow("shortcut") << "D:\\工具\\记事本.lnk"
                                  << "记事本"
                                  << "记事本.lnk"
                                  << ".lnk"
                                  << "D:/工具/";
        QTest::newRow("bare name") << "name.txt"
                                   << "name"
                                   << "name.txt"
                                   << ".txt"
                                   << "";
        QTest::newRow("hidden file") << "/x/.profile"
                                     << ""
                                     << ".profile"
                                     << ".profile"
                                     << "/x/";
    }
    void pathParts() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, nameWithExtension);
        QFETCH(QString, extension);
        QFETCH(QString, parent);
        QCOMPARE(fs::fileName(path, false), name);
        QCOMPARE(fs::fileName(path, true), nameWithExtension);
        QCOMPARE(fs::extension(path), extension);
        QCOMPARE(fs::parentFolder(path), parent);
    }

    // A drive path needs a letter, a colon and a separator; "C:" alone or "1:\a" is not one.
    // Doubled separators and ".." are collapsed before the second check. With true, any path that
    // ends at the drive root is refused, and "C:\..\.." counts as the root because it cannot climb
    // higher.
    void windowsDrivePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("excludingRoot");
        QTest::newRow("forward slashes") << "d:/work" << true << true;
        QTest::newRow("doubled backslashes") << "D:\\\\work" << true << true;
        QTest::newRow("network path") << "\\\\server\\share" << false << false;
        QTest::newRow("relative") << "work\\a" << false << false;
        QTest::newRow("root") << "C:\\" << true << false;
        QTest::newRow("root, doubled") << "C:\\\\" << true << false;
        QTest::newRow("root through ..") << "C:\\a\\.." << true << false;
        QTest::newRow("above the root") << "C:\\..\\.." << true << false;
        QTest::newRow("no separator") << "C:" << false << false;
        QTest::newRow("digit") << "1:\\a" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("chinese folder") << "E:\\Zevrin2.1\\我的工具" << true << true;
    }
    void windowsDrivePath() {
        QFETCH(QString, path);
        QFETCH(bool, plain);
        QFETCH(bool, excludingRoot);
        QCOMPARE(fs::isWindowsDrivePath(path, false), plain);
        QCOMPARE(fs::isWindowsDrivePath(path, true), excludingRoot);
    }

#ifndef Q_OS_WIN
    void absolutePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("excludingRoot");
        QTest::newRow("root") << "/" << true << false;
        QTest::newRow("doubled root") << "//" << true << false;
        QTest::newRow("root through ..") << "/tmp/.." << true << false;
        QTest::newRow("above the root") << "/../.." << true << false;
        QTest::newRow("absolute") << "/home/u/Zevrin2.1" << true << true;
        QTest::newRow("backslashes") << "\\home\\u" << true << true;
        QTest::newRow("relative") << "work/a" << false << false;
        QTest::newRow("drive path") << "D:\\Zevrin2.1" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void absolutePath() {
        QFETCH(QString, path);
        QFETCH(bool, plain);
        QFETCH(bool, excludingRoot);
        QCOMPARE(fs::isDrivePath(path, false), plain);
        QCOMPARE(fs::isDrivePath(path, true), excludingRoot);
    }
#endif

    // The target holds a hidden file, a nested tree and a link to a folder outside it. All of them
    // must go, while the folder itself stays and the outside file survives. The trailing slash on
    // the argument is accepted.
    void emptyFolder() {
        const QString folder = m_root + QStringLiteral("/tab");
        put(folder + QStringLiteral("/a.txt"));
        put(folder + QStringLiteral("/.hidden"));
        put(folder + QStringLiteral("/sub/deep/b.txt"));
        const QString outside = m_root + QStringLiteral("/outside/keep.txt");
        put(outside);
        QVERIFY(QFile::link(m_root + QStringLiteral("/outside"), folder + QStringLiteral("/link")));

        QVERIFY(fs::emptyFolder(folder + u'/'));
        QVERIFY(QFileInfo(folder).isDir());
        // The listing includes Hidden and System entries, so a hidden file or a leftover link
        // would still show up here.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                        QDir::System),
                 QStringList());
        QVERIFY(QFile::exists(outside));  // a link inside is removed, not followed
    }

    // The current folder is set so that the relative "keep" would resolve to the real folder; it
    // is refused anyway. The current folder is restored before any QVERIFY, because a failing
    // check returns at once and would leave it changed.
    void emptyFolderRefuses() {
        const QString folder = m_root + QStringLiteral("/keep");
        put(folder + QStringLiteral("/a.txt"));
        QVERIFY(QFile::link(folder, m_root + QStringLiteral("/linked")));
        const QString saved = QDir::currentPath();
        QDir::setCurrent(m_root);
        const bool relative = fs::emptyFolder(QStringLiteral("keep"));
        QDir::setCurrent(saved);
        QVERIFY(!relative);
        QVERIFY(!fs::emptyFolder(folder + QStringLiteral("/a.txt")));  // a file
        QVERIFY(!fs::emptyFolder(m_root + QStringLiteral("/missing")));
        QVERIFY(!fs::emptyFolder(m_root + QStringLiteral("/linked")));
        QVERIFY(!fs::emptyFolder(QString()));
        QVERIFY(QFile::exists(folder + QStringLiteral("/a.txt")));
    }

    // Characters that Windows forbids in file names are refused on every system. An empty name,
    // ".." and an existing target are refused too, and c.txt must keep its bytes in every row.
    void validatedRename_data() {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("plain") << "b2.txt" << true;
        QTest::newRow("chinese") << "课件 第一节.pptx" << true;
        QTest::newRow("asterisk") << "b*.txt" << false;
        QTest::newRow("question mark") << "b?.txt" << false;
        QTest::newRow("colon") << "b:c.txt" << false;
        QTest::newRow("quote") << "b\".txt" << false;
        QTest::newRow("angle") << "<b>.txt" << false;
        QTest::newRow("pipe") << "b|c.txt" << false;
        QTest::newRow("empty name") << "" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("existing") << "c.txt" << false;
    }
    void validatedRename() {
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        const QString from = m_root + QStringLiteral("/b.txt");
        put(from, "old");
        put(m_root + QStringLiteral("/c.txt"), "other");
        const QString to = m_root + u'/' + newName;
        QCOMPARE(fs::validatedRename(from, to), renamed);
        QCOMPARE(QFile::exists(from), !renamed);
        if (renamed) QCOMPARE(contents(to), QByteArray("old"));
        QCOMPARE(contents(m_root + QStringLiteral("/c.txt")), QByteArray("other"));
    }

    // The target of a rename must be a full path, and a missing source fails. changeExtension uses
    // only the extension of the name it is given: "t.xlsx" turns b.txt into b.xlsx, while "t." has
    // no extension and is refused.
    void validatedRenameRefusesRelativeTarget() {
        put(m_root + QStringLiteral("/b.txt"));
        QVERIFY(!fs::validatedRename(m_root + QStringLiteral("/b.txt"), QStringLiteral("b2.txt")));
        QVERIFY(!fs::validatedRename(m_root + QStringLiteral("/missing"),
                                     m_root + QStringLiteral("/x")));
        QVERIFY(fs::changeExtension(m_root + QStringLiteral("/b.txt"), QStringLiteral("t.xlsx")));
        QVERIFY(QFile::exists(m_root + QStringLiteral("/b.xlsx")));
        QVERIFY(!fs::changeExtension(m_root + QStringLiteral("/b.xlsx"), QStringLiteral("t.")));
    }

    // The third argument of listFiles returns full paths and the fourth recurses. "*.*" also
    // matches files with no dot or a leading dot, like "c" and ".h", and "*.txt" matches d.TXT
    // regardless of case. listFolders reports only the top level, here "a", and a trailing slash
    // on the folder is not doubled in the result.
    void listing() {
        QDir().mkpath(m_root + QStringLiteral("/a"));
        put(m_root + QStringLiteral("/b.txt"));
        put(m_root + QStringLiteral("/c"));
        put(m_root + QStringLiteral("/.h"));
        put(m_root + QStringLiteral("/a/d.TXT"));
        put(m_root + QStringLiteral("/a/e/f.txt"));

        QCOMPARE(fs::listFolders(m_root, false), QStringList{"a"});
        QCOMPARE(fs::listFolders(m_root + u'/', true), QStringList{m_root + QStringLiteral("/a")});
        QCOMPARE(sorted(fs::listFiles(m_root, QStringLiteral("*.*"), false, false)),
                 (QStringList{".h", "b.txt", "c"}));
        QCOMPARE(sorted(fs::listFiles(m_root, QStringLiteral("*.txt"), false, true)),
                 (QStringList{"b.txt", "d.TXT", "f.txt"}));

        // Recursive: the files of a folder come before those of its sub-folders.
        const QStringList all = fs::listFiles(m_root, QStringLiteral("*.*"), true, true);
        // The 5 files are b.txt, c, .h, a/d.TXT and a/e/f.txt.
        QCOMPARE(all.size(), 5);
        const auto at = [&](const char* rel) {
            return all.indexOf(m_root + u'/' + QLatin1String(rel));
        };
        QVERIFY(at("c") >= 0 && at("c") < at("a/d.TXT"));
        QVERIFY(at("a/d.TXT") < at("a/e/f.txt"));
        QVERIFY(
            fs::listFiles(m_root + QStringLiteral("/missing"), QStringLiteral("*.*"), true, true)
                .isEmpty());
    }

    // The copy merges into the existing target: same-named files are overwritten, while files only
    // in the target stay. Hidden files, hidden folders, empty folders and a 100000-byte file all
    // arrive intact.
    void copyFolderCopiesTheWholeTree() {
        const QString src = m_root + QStringLiteral("/src");
        const QString dst = m_root + QStringLiteral("/dst");
        put(src + QStringLiteral("/a.txt"), "new");
        put(src + QStringLiteral("/.hidden"), "h");
        put(src + QStringLiteral("/.dir/x"), "x");
        put(src + QStringLiteral("/sub/deep/b.bin"), QByteArray(100000, 'b'));
        QDir().mkpath(src + QStringLiteral("/empty"));
        put(dst + QStringLiteral("/a.txt"), "old");
        put(dst + QStringLiteral("/extra"), "stays");

        QVERIFY(fs::copyFolder(src, dst));
        QCOMPARE(contents(dst + QStringLiteral("/a.txt")), QByteArray("new"));
        QCOMPARE(contents(dst + QStringLiteral("/.hidden")), QByteArray("h"));
        QCOMPARE(contents(dst + QStringLiteral("/.dir/x")), QByteArray("x"));
        QCOMPARE(contents(dst + QStringLiteral("/sub/deep/b.bin")), QByteArray(100000, 'b'));
        QVERIFY(QFileInfo(dst + QStringLiteral("/empty")).isDir());
        QCOMPARE(contents(dst + QStringLiteral("/extra")), QByteArray("stays"));
    }

    // The target lies inside the source. The copy holds sub but no sub/copy, so the tree being
    // written is not copied into itself and the recursion ends. A missing source fails.
    void copyFolderIntoItselfEnds() {
        const QString src = m_root + QStringLiteral("/src");
        put(src + QStringLiteral("/a.txt"), "a");
        put(src + QStringLiteral("/sub/b.txt"), "b");
        QVERIFY(fs::copyFolder(src, src + QStringLiteral("/sub/copy")));
        QCOMPARE(contents(src + QStringLiteral("/sub/copy/a.txt")), QByteArray("a"));
        QCOMPARE(contents(src + QStringLiteral("/sub/copy/sub/b.txt")), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(src + QStringLiteral("/sub/copy/sub/copy")));
        QVERIFY(
            !fs::copyFolder(m_root + QStringLiteral("/missing"), m_root + QStringLiteral("/x")));
    }

    // With true, an existing target is refused and keeps "one"; with false, it is replaced. The
    // parent folder "new" is created on the first copy. Copying a file onto itself reports success
    // and leaves its bytes as they were.
    void copyFile() {
        const QString src = m_root + QStringLiteral("/a.txt");
        const QString dst = m_root + QStringLiteral("/new/b.txt");
        put(src, "one");
        QVERIFY(fs::copyFile(src, dst, true));
        QCOMPARE(contents(dst), QByteArray("one"));
        put(src, "two");
        QVERIFY(!fs::copyFile(src, dst, true));
        QCOMPARE(contents(dst), QByteArray("one"));
        QVERIFY(fs::copyFile(src, dst, false));
        QCOMPARE(contents(dst), QByteArray("two"));
        QVERIFY(fs::copyFile(src, src, false));  // onto itself: nothing lost
        QCOMPARE(contents(src), QByteArray("two"));
    }

    // The shortcut's own path may use either separator, and its target reads back exactly as
    // given. A name with a space and Chinese text must survive the round trip.
    void shortcutRoundTrip() {
        const QString file = m_root + QStringLiteral("/目标 文件.docx");
        const QString folder = m_root + QStringLiteral("/资料");
        put(file);
        QDir().mkpath(folder);
        const QString tab = m_root + QStringLiteral("/tab");
        QDir().mkpath(tab);
        QVERIFY(fs::createShortcut(tab + QStringLiteral("/文件.lnk"), file));
        QVERIFY(fs::createShortcut(tab + QStringLiteral("\\资料.lnk"), folder));
        QCOMPARE(fs::shortcutTarget(tab + QStringLiteral("/文件.lnk")), file);
        QCOMPARE(fs::shortcutTarget(tab + QStringLiteral("/资料.lnk")), folder);
        // Shortcuts are files on a tab, whatever they point to.
        QCOMPARE(sorted(fs::listFiles(tab, QStringLiteral("*.*"), false, false)),
                 (QStringList{"文件.lnk", "资料.lnk"}));
        QVERIFY(fs::listFolders(tab, false).isEmpty());
        // A new shortcut replaces the old one.
        QVERIFY(fs::createShortcut(tab + QStringLiteral("/文件.lnk"), folder));
        QCOMPARE(fs::shortcutTarget(tab + QStringLiteral("/文件.lnk")), folder);
        // A file that is not a shortcut has an empty target.
        QCOMPARE(fs::shortcutTarget(file), QString());
        // Copied as a shortcut, not as what it points to.
        QVERIFY(fs::copyFile(tab + QStringLiteral("/资料.lnk"), m_root + QStringLiteral("/c.lnk"),
                             true));
        QCOMPARE(fs::shortcutTarget(m_root + QStringLiteral("/c.lnk")), folder);
    }

    // writeBytes creates both parent folders and replaces the old bytes. The listing, taken with
    // Hidden, shows that no other file is left beside the target. createFileOfLength cuts an
    // existing file down to 0 and creates a new one, in a new folder, at 4096 bytes.
    void writeBytesAndLength() {
        const QString path = m_root + QStringLiteral("/a/b/模板.xlsx");
        QVERIFY(fs::writeBytes(path, "first"));
        QVERIFY(fs::writeBytes(path, "2nd"));
        QCOMPARE(contents(path), QByteArray("2nd"));
        QCOMPARE(QDir(m_root + QStringLiteral("/a/b")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"模板.xlsx"});
        QVERIFY(fs::createFileOfLength(path, 0));
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(fs::createFileOfLength(m_root + QStringLiteral("/n/z.bin"), 4096));
        QCOMPARE(QFileInfo(m_root + QStringLiteral("/n/z.bin")).size(), 4096);
    }

    // A full disk fails the write and leaves the old file whole: no empty or cut file, no
    // temporary left behind.
    void fullDiskKeepsTheOldFile_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"write bytes", "copy file", "copy folder", "profile"})
            QTest::newRow(k) << QString::fromUtf8(k);
    }
    // SmallDisk mounts a small disk inside the test folder; the test skips with its reason where
    // that is not possible. The old file is written before fill() uses up the space. Each row then
    // tries to put the 8000 fresh bytes over it: the copy folder row replaces it because src holds
    // a file of the same name.
    void fullDiskKeepsTheOldFile() {
        QFETCH(QString, kind);
        const QString disk = m_root + "/disk";
        SmallDisk small(disk);
        if (!small.mounted()) QSKIP(small.why().constData());
        const QByteArray old = "[目录]\r\n我的工具_目录=D:\\work\\我的工具\r\n";
        const QString target = disk + "/data/初始化.ini";
        put(target, old);
        const QByteArray fresh(8000, 'n');  // fits a write buffer: only the final flush fails
        put(m_root + "/src/初始化.ini", fresh);
        small.fill();

        bool ok = true;
        if (kind == "write bytes") ok = fs::writeBytes(target, fresh);
        if (kind == "copy file") ok = fs::copyFile(m_root + "/src/初始化.ini", target, false);
        if (kind == "copy folder") ok = fs::copyFolder(m_root + "/src", disk + "/data");
        if (kind == "profile") ok = profile::write(target, "目录", "备注", QString(fresh));
        QVERIFY(!ok);
        QCOMPARE(contents(target), old);
        QCOMPARE(QDir(disk + "/data").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"初始化.ini"});
    }

    // Where an entry really is, with links on the way resolved; the entry itself is not resolved.
    void liesInside_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("file in the area") << "area/tab/a.txt" << true;
        QTest::newRow("folder in the area") << "area/tab" << true;
        QTest::newRow("link itself, in the area") << "area/out-link" << true;
        QTest::newRow("through a linked folder") << "area/out-link/precious.txt" << false;
        QTest::newRow("up and out") << "area/tab/../../outside/precious.txt" << false;
        QTest::newRow("the area itself") << "area" << false;
        QTest::newRow("beside the area") << "outside/precious.txt" << false;
        QTest::newRow("missing holder") << "area/none/a.txt" << false;
    }
    void liesInside() {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        // Only the row that reads through the folder link depends on the link resolving. The other
        // rows, including the link entry itself, run everywhere.
        if (path.contains(QStringLiteral("out-link/"))) SKIP_WITHOUT_FOLDER_LINKS();
        put(m_root + "/area/tab/a.txt");
        put(m_root + "/outside/precious.txt");
        // The link is made in every row, so each row judges its path with the same layout.
        QVERIFY(QFile::link(m_root + "/outside", m_root + "/area/out-link"));
        QCOMPARE(fs::liesInside(m_root + u'/' + path, m_root + "/area"), inside);
    }

    // A link goes as the link, also inside a folder that is removed: what it points to stays.
    void removeEntryNeverFollowsALink() {
        // link2 sits directly in the area, while link sits inside tab, which is removed as a
        // whole. Both point at the same outside folder.
        put(m_root + "/outside/precious.txt", "keep");
        put(m_root + "/area/tab/a.txt");
        QVERIFY(QFile::link(m_root + "/outside", m_root + "/area/tab/link"));
        QVERIFY(QFile::link(m_root + "/outside", m_root + "/area/link2"));
        QVERIFY(fs::removeEntry(m_root + "/area/link2"));
        QVERIFY(fs::removeEntry(m_root + "/area/tab"));
        QVERIFY(!QFileInfo::exists(m_root + "/area/tab"));
        QVERIFY(!QFileInfo(m_root + "/area/link2").isSymLink());
        QCOMPARE(contents(m_root + "/outside/precious.txt"), QByteArray("keep"));
    }

    // Entries go to the trash; where it does not take them they go for good only when the
    // question agrees; entries outside the area are never touched.
    void removeEntriesToTrashOrAsk_data() {
        QTest::addColumn<bool>("trashWorks");
        QTest::addColumn<bool>("agree");
        QTest::newRow("trash") << true << false;
        QTest::newRow("no trash, kept") << false << false;
        QTest::newRow("no trash, deleted for good") << false << true;
    }
    // The third entry lies behind a link and so outside the area, and it must be refused in every
    // row. The toTrash stub stands in for the trash: it returns false when the trash "does not
    // work", and otherwise records the path and removes it. The confirm stub records the single
    // list it is asked about.
    void removeEntriesToTrashOrAsk() {
        QFETCH(bool, trashWorks);
        QFETCH(bool, agree);
        SKIP_WITHOUT_FOLDER_LINKS();  // one of the entries lies behind a linked folder
        put(m_root + "/area/tab/a.txt", "a");
        put(m_root + "/area/tab/sub/b.txt", "b");
        put(m_root + "/outside/precious.txt", "keep");
        QVERIFY(QFile::link(m_root + "/outside", m_root + "/area/link"));
        const QString a = m_root + "/area/tab/a.txt";
        const QString sub = m_root + "/area/tab/sub";
        const QString outside = m_root + "/area/link/precious.txt";
        QStringList trashed, asked;
        const auto toTrash = [&](const QString& p) {
            if (!trashWorks) return false;
            trashed << p;
            return fs::removeEntry(p);
        };
        const auto confirm = [&](const QStringList& paths) {
            asked = paths;
            return agree;
        };
        // The outcome sorts each entry into refused, trashed, deleted or kept. The checks below
        // show that the question is asked only when the trash fails, and only about the entries
        // inside the area.
        const trash::Outcome out =
            trash::removeEntries({a, sub, outside}, m_root + "/area", confirm, toTrash);

        QCOMPARE(out.refused, QStringList({outside}));
        QCOMPARE(contents(m_root + "/outside/precious.txt"), QByteArray("keep"));
        QCOMPARE(out.trashed, trashWorks ? QStringList({a, sub}) : QStringList());
        QCOMPARE(asked, trashWorks ? QStringList() : QStringList({a, sub}));
        QCOMPARE(out.deleted, !trashWorks && agree ? QStringList({a, sub}) : QStringList());
        QCOMPARE(out.kept, !trashWorks && !agree ? QStringList({a, sub}) : QStringList());
        QCOMPARE(QFileInfo::exists(a), !trashWorks && !agree);
        QCOMPARE(QFileInfo::exists(sub + "/b.txt"), !trashWorks && !agree);
    }

    // The question before deleting for good: Yes and No, with No as the default button.
    void permanentDeleteQuestionDefaultsToNo() {
        // The queued No becomes the answer to the one question that confirmWith asks.
        TestPrompter prompter;
        prompter.answers << Prompter::Answer::No;
        QVERIFY(!trash::confirmWith(prompter, {m_root + "/a.txt"}));
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages.at(0).buttons, Prompter::Buttons::YesNo);
        QCOMPARE(prompter.messages.at(0).defaultAnswer, Prompter::Answer::No);
        // The question names the path in the system's own separators.
        QVERIFY(prompter.messages.at(0).text.contains(QDir::toNativeSeparators(m_root + "/a.txt")));
    }

    // The real trash of the system takes a file (the test's own trash folder).
    void systemTrashTakesAFile() {
        // On freedesktop systems the home trash lives under XDG_DATA_HOME, so pointing that
        // variable at a temporary folder keeps the user's own trash untouched.
        QTemporaryDir home;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        put(m_root + "/area/a.txt", "a");
        const bool ok = trash::moveToTrash(m_root + "/area/a.txt");
        // The variable is restored before any skip or check can return. An originally unset
        // variable is unset again rather than set to empty.
        if (saved.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved);
        if (!ok) QSKIP("this system offers no trash for the test folder");
        QVERIFY(!QFileInfo::exists(m_root + "/area/a.txt"));
    }

    // Private files and folders: created so from the start, never through a link, and a tree made
    // private again without touching what links lead to.
    void privateFilesAndFolders() {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps the access of the user's folders");
#endif
        // Masks the nine owner, group and other bits, dropping Qt's separate User bits so the
        // modes compare as plain numbers.
        const auto mode = [](const QString& path) {
            return int(QFileInfo(path).permissions() &
                       (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
        };
        const int folderMode =
            int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const int fileMode = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Every level that makePrivatePath creates gets the owner-only folder mode, not just the
        // deepest one.
        QVERIFY(fs::makePrivatePath(m_root + "/a/b/c"));
        for (const char* f : {"/a", "/a/b", "/a/b/c"}) QCOMPARE(mode(m_root + f), folderMode);

        QVERIFY(fs::createPrivateFile(m_root + "/a/new.tmp"));
        QCOMPARE(mode(m_root + "/a/new.tmp"), fileMode);
        // Creation is exclusive: an existing file, or a link planted under the name, is refused,
        // and the file that the link points to keeps its bytes.
        QVERIFY(!fs::createPrivateFile(m_root + "/a/new.tmp"));  // exclusive
        put(m_root + "/outside/precious.txt", "keep");
        QVERIFY(QFile::link(m_root + "/outside/precious.txt", m_root + "/a/planted.tmp"));
        QVERIFY(!fs::createPrivateFile(m_root + "/a/planted.tmp"));
        QCOMPARE(contents(m_root + "/outside/precious.txt"), QByteArray("keep"));

        QVERIFY(fs::writeBytes(m_root + "/a/config.ini", "k=v", /*ownerOnly=*/true));
        QCOMPARE(mode(m_root + "/a/config.ini"), fileMode);

        put(m_root + "/loose/sub/file.txt");
        // As QFileDevice flags, 0x6644 is owner read-write with group and others read, and 0x7755
        // is the same plus execute. The tree therefore starts wider than private.
        QFile::setPermissions(m_root + "/loose/sub/file.txt", QFileDevice::Permissions(0x6644));
        QFile::setPermissions(m_root + "/loose/sub", QFileDevice::Permissions(0x7755));
        const int outsideBefore = mode(m_root + "/outside");
        QVERIFY(QFile::link(m_root + "/outside", m_root + "/loose/link"));
        // The link inside the tree is not followed, so the outside folder keeps the mode it had
        // before.
        fs::makePrivateTree(m_root + "/loose");
        QCOMPARE(mode(m_root + "/loose"), folderMode);
        QCOMPARE(mode(m_root + "/loose/sub"), folderMode);
        QCOMPARE(mode(m_root + "/loose/sub/file.txt"), fileMode);
        QCOMPARE(mode(m_root + "/outside"), outsideBefore);
    }

    // A name must be usable as one path component. Separators of either kind, "." and "..", the
    // empty name and control characters are refused, while a dot inside a name is allowed.
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "第一章" << true;
        QTest::newRow("with dot") << "a.b" << true;
        QTest::newRow("separator") << "a/b" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("control") << "a\tb" << false;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(fs::isSafeName(name), safe);
    }
};

QTEST_GUILESS_MAIN(FsHelpersTest)
#include "tst_fshelpers.moc"
