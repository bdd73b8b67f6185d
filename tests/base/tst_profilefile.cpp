/*
 * Exercises the profile reader and writer on a GBK-encoded INI file in a temporary folder, under a
 * file name made of Chinese characters. Each test writes the raw bytes it starts from, then calls
 * profile::read, readInt, write, remove or setAsideIfDamaged. It then compares the file's bytes,
 * so line order, line breaks, comments and unparsable lines are checked exactly. init removes the
 * file before every test function and data row, so no test sees another's file. The helpers read
 * and write raw bytes and turn UTF-8 source text into the GBK bytes expected on disk.
 */
#include <QtTest>
#include <climits>

#include "base/GbkText.h"
#include "base/ProfileFile.h"

namespace {
QByteArray readBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty bytes, which then fails to match any expected
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray g(const char* utf8) {
    // Expected file contents are written as UTF-8 in the source and encoded here, so comparisons
    // are against the bytes write produces.
    return gbk::encode(QString::fromUtf8(utf8));
}
}  // namespace

class ProfileFileTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString ini() const { return m_dir.filePath(QStringLiteral("初始化.ini")); }

private slots:
    void init() { QFile::remove(ini()); }

    void missingFileSectionOrKeyReadsEmpty() {
        QCOMPARE(profile::read(ini(), QStringLiteral("目录"), QStringLiteral("我的工具_目录")),
                 QString());
        // An absent file reads as 0 from readInt, the same as an empty value.
        QCOMPARE(
            profile::readInt(ini(), QStringLiteral("退出时选中的书"), QStringLiteral("第几本书")),
            0);
        // With the file present, a wrong section and a wrong key still read empty; only the exact
        // pair gives the value.
        writeBytes(ini(), g("[目录]\r\n我的工具_目录=D:\\a\r\n"));
        QCOMPARE(profile::read(ini(), QStringLiteral("课表"), QStringLiteral("我的工具_目录")),
                 QString());
        QCOMPARE(profile::read(ini(), QStringLiteral("目录"), QStringLiteral("班级管理_目录")),
                 QString());
        QCOMPARE(profile::read(ini(), QStringLiteral("目录"), QStringLiteral("我的工具_目录")),
                 QStringLiteral("D:\\a"));
    }

    void newFileIsGbkWithCrlf() {
        QVERIFY(profile::write(ini(), QStringLiteral("目录"), QStringLiteral("我的工具_目录"),
                               QStringLiteral("D:\\Zevrin2.1\\我的工具")));
        // The second section is appended after the first, in the order of writing. The value abc=
        // keeps its '=' because only the first '=' on a line separates key and value.
        QVERIFY(profile::write(ini(), QStringLiteral("初始化"), QStringLiteral("数据"),
                               QStringLiteral("abc=")));
        QCOMPARE(readBytes(ini()),
                 g("[目录]\r\n我的工具_目录=D:\\Zevrin2.1\\我的工具\r\n[初始化]\r\n数据=abc=\r\n"));
        QCOMPARE(profile::read(ini(), QStringLiteral("初始化"), QStringLiteral("数据")),
                 QStringLiteral("abc="));
        // Nothing is left behind beside the file.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("初始化.ini")});
    }

    void writeKeepsEveryOtherLine() {
        const QByteArray invalid("\x81\x20\xFF junk=1", 11);  // not GBK: kept, never matched
        const QByteArray before = g("; 注释\r\n"
                                    "\r\n"
                                    "[皮肤]\r\n"
                                    "选择的皮肤 = 皮肤_MAC \r\n"
                                    "odd line without equals\r\n") +
                                  invalid +
                                  g("\r\n"
                                    "\r\n"
                                    "[课表]\r\n"
                                    "作息季节=夏季\r\n");
        writeBytes(ini(), before);

        // Rewriting a key drops the blanks around '=' and after the value; every other line stays
        // byte for byte.
        QVERIFY(profile::write(ini(), QStringLiteral("皮肤"), QStringLiteral("选择的皮肤"),
                               QStringLiteral("皮肤_XP")));
        // A new key in an existing section goes after that section's last non-blank line, here the
        // invalid line, and before the blank line that precedes [课表].
        QVERIFY(profile::write(ini(), QStringLiteral("皮肤"), QStringLiteral("新键"),
                               QStringLiteral("1")));
        // A section not yet in the file is appended at its end, with the file's CRLF breaks.
        QVERIFY(profile::write(ini(), QStringLiteral("退出时选中的书"), QStringLiteral("第几本书"),
                               QStringLiteral("-1")));

        const QByteArray after = g("; 注释\r\n"
                                   "\r\n"
                                   "[皮肤]\r\n"
                                   "选择的皮肤=皮肤_XP\r\n"
                                   "odd line without equals\r\n") +
                                 invalid +
                                 g("\r\n"
                                   "新键=1\r\n"
                                   "\r\n"
                                   "[课表]\r\n"
                                   "作息季节=夏季\r\n"
                                   "[退出时选中的书]\r\n"
                                   "第几本书=-1\r\n");
        QCOMPARE(readBytes(ini()), after);
        QCOMPARE(
            profile::readInt(ini(), QStringLiteral("退出时选中的书"), QStringLiteral("第几本书")),
            -1);
    }

    // Removing a key takes its line out and leaves every other line as it was.
    void removeTakesTheLineOut() {
        writeBytes(ini(), g("[初始化]\r\n数据=abc\r\n待生效数据=xyz\r\n密钥=k\r\n\r\n"
                            "[课表]\r\n待生效数据=keep\r\n"));
        // Only the key in the named section goes; the same key under [课表] stays.
        QVERIFY(profile::remove(ini(), QStringLiteral("初始化"), QStringLiteral("待生效数据")));
        QCOMPARE(readBytes(ini()), g("[初始化]\r\n数据=abc\r\n密钥=k\r\n\r\n"
                                     "[课表]\r\n待生效数据=keep\r\n"));
        // Nothing to remove: true, and the file is not touched.
        QVERIFY(profile::remove(ini(), QStringLiteral("初始化"), QStringLiteral("待生效数据")));
        // A missing section counts as nothing to remove and also gives true.
        QVERIFY(profile::remove(ini(), QStringLiteral("无此节"), QStringLiteral("键")));
    }

    void unchangedValueLeavesTheFileAlone() {
        // Same value (the file's own key spelling and blanks kept): the file is not rewritten.
        writeBytes(ini(), g("[课表]\r\n作息季节 = 夏季\r\n"));
        // The line comes back as 作息季节=夏季, the form write gives every key it sets.
        QVERIFY(profile::write(ini(), QStringLiteral("课表"), QStringLiteral("作息季节"),
                               QStringLiteral("夏季")));
        QCOMPARE(readBytes(ini()), g("[课表]\r\n作息季节=夏季\r\n"));
        const QDateTime written = QFileInfo(ini()).fileTime(QFileDevice::FileModificationTime);
        // The pause leaves room for a rewrite to carry a later modification time than the one just
        // taken.
        QTest::qSleep(20);
        QVERIFY(profile::write(ini(), QStringLiteral("课表"), QStringLiteral("作息季节"),
                               QStringLiteral("夏季")));
        QCOMPARE(QFileInfo(ini()).fileTime(QFileDevice::FileModificationTime), written);
        QVERIFY(profile::write(ini(), QStringLiteral("课表"), QStringLiteral("作息季节"),
                               QStringLiteral("冬季")));
        QCOMPARE(readBytes(ini()), g("[课表]\r\n作息季节=冬季\r\n"));
    }

    void lfFileStaysLf() {
        writeBytes(ini(), "[a]\nx=1\n");
        QVERIFY(
            profile::write(ini(), QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("2")));
        // The new line follows the file's own LF breaks instead of CRLF.
        QCOMPARE(readBytes(ini()), QByteArray("[a]\nx=1\ny=2\n"));
    }

    void lastLineWithoutBreak() {
        writeBytes(ini(), "[a]\r\nx=1");
        QVERIFY(
            profile::write(ini(), QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("2")));
        // The last line gets its missing break before the new key is added.
        QCOMPARE(readBytes(ini()), QByteArray("[a]\r\nx=1\r\ny=2\r\n"));
    }

    void namesIgnoreCaseAndBlanks() {
        writeBytes(ini(), "[Skin]\r\n  Name =  abc  \r\n[skin]\r\nname=second\r\n");
        // Section and key match whatever their case and surrounding blanks. The value comes back
        // trimmed, so "  abc  " reads as abc.
        QCOMPARE(profile::read(ini(), QStringLiteral("SKIN"), QStringLiteral("nAME")),
                 QStringLiteral("abc"));
        QVERIFY(profile::write(ini(), QStringLiteral("skin"), QStringLiteral("NAME"),
                               QStringLiteral("x")));
        // The first section of that name is the one read and written; the key keeps its spelling.
        QCOMPARE(readBytes(ini()), QByteArray("[Skin]\r\nName=x\r\n[skin]\r\nname=second\r\n"));
    }

    void lineBreaksInAValueCannotAddKeys() {
        QVERIFY(profile::write(ini(), QStringLiteral("课表"), QStringLiteral("启动课表"),
                               QStringLiteral("a\r\n[初始化]\r\n数据=x")));
        // Each CR and each LF in a value becomes a space. Each break pair therefore gives two
        // spaces, and no [初始化] section appears.
        QCOMPARE(profile::read(ini(), QStringLiteral("初始化"), QStringLiteral("数据")), QString());
        QCOMPARE(profile::read(ini(), QStringLiteral("课表"), QStringLiteral("启动课表")),
                 QStringLiteral("a  [初始化]  数据=x"));
        // A key holding '=', a section holding ']' and an empty section name are all refused with
        // false. Each of them would change where the line splits when it is read back.
        QVERIFY(!profile::write(ini(), QStringLiteral("a"), QStringLiteral("k=v"),
                                QStringLiteral("1")));
        QVERIFY(
            !profile::write(ini(), QStringLiteral("a]"), QStringLiteral("k"), QStringLiteral("1")));
        QVERIFY(!profile::write(ini(), QString(), QStringLiteral("k"), QStringLiteral("1")));
    }

    void longValueIsCutLikeTheWindowsBuffer() {
        QVERIFY(profile::write(ini(), QStringLiteral("a"), QStringLiteral("ascii"),
                               QString(12000, u'x')));
        QVERIFY(profile::write(ini(), QStringLiteral("a"), QStringLiteral("chinese"),
                               QString(6000, u'中')));
        // Read gives at most 10239 bytes of GBK, so 12000 ASCII characters come back as 10239.
        QCOMPARE(profile::read(ini(), QStringLiteral("a"), QStringLiteral("ascii")).size(), 10239);
        // 10239 bytes hold 5119 whole characters of two bytes.
        QCOMPARE(profile::read(ini(), QStringLiteral("a"), QStringLiteral("chinese")),
                 QString(5119, u'中'));
    }

    // A configuration beyond what the program ever writes is damage: kept aside whole, and what
    // can be read of it within the limits goes on in a new file.
    void damagedFileIsKeptAsideWithWhatCanBeRead_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        const QByteArray good =
            g("[目录]\r\n我的工具_目录=/w/我的工具\r\n[皮肤]\r\n选择的皮肤=皮肤_MAC\r\n");
        QTest::newRow("sound") << good << false;
        // A single 5000-byte value is past the 4 KB limit on a value.
        QTest::newRow("a value over 4 KB")
            << good + g("[初始化]\r\n密钥=") + QByteArray(5000, 'k') + "\r\n"
            << true;
        QByteArray garbage(2 * 1024 * 1024, '\0');
        // Two megabytes of bytes from 1 to 251, none of them zero, push the file past the 1 MB
        // limit after the sound part.
        for (qsizetype i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) % 251 + 1);
        QTest::newRow("over 1 MB") << good + garbage << true;
    }
    void damagedFileIsKeptAsideWithWhatCanBeRead() {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        QFile::remove(ini() + QStringLiteral(".damaged"));
        // An existing .damaged file makes the aside name move on to .damaged-2.
        writeBytes(ini() + QStringLiteral(".damaged"), "an earlier one");
        writeBytes(ini(), content);
        const QString aside = profile::setAsideIfDamaged(ini());
        if (!damaged) {
            QVERIFY(aside.isEmpty());
            QCOMPARE(readBytes(ini()), content);
            return;
        }
        // The earlier damaged file stays as it was.
        QCOMPARE(aside, ini() + QStringLiteral(".damaged-2"));
        QCOMPARE(readBytes(ini() + QStringLiteral(".damaged")), QByteArray("an earlier one"));
        QCOMPARE(readBytes(aside), content);
        // The new file holds only what could be read within the limits: the two sound keys,
        // without the oversized 密钥.
        QVERIFY(QFileInfo(ini()).size() < 1024);
        QCOMPARE(profile::read(ini(), QStringLiteral("目录"), QStringLiteral("我的工具_目录")),
                 QStringLiteral("/w/我的工具"));
        QCOMPARE(profile::read(ini(), QStringLiteral("皮肤"), QStringLiteral("选择的皮肤")),
                 QStringLiteral("皮肤_MAC"));
        QCOMPARE(profile::read(ini(), QStringLiteral("初始化"), QStringLiteral("密钥")), QString());
        // The rewritten file is sound, so a second check sets nothing aside.
        QVERIFY(profile::setAsideIfDamaged(ini()).isEmpty());
        // Removed so that the next row again gets .damaged-2, since init removes only the ini
        // file.
        QFile::remove(aside);
    }

    // Read once and kept: a value written by the program is read back from memory, and a change
    // another program makes is seen at the next read.
    void changesOnTheDiskAreSeen() {
        writeBytes(ini(), "[n]\r\nk=1\r\n");
        QCOMPARE(profile::read(ini(), QStringLiteral("n"), QStringLiteral("k")),
                 QStringLiteral("1"));
        writeBytes(ini(), "[n]\r\nk=2\r\n");  // same size, same moment
        // The read must give 2 although the size did not change and the time may not have either.
        QCOMPARE(profile::read(ini(), QStringLiteral("n"), QStringLiteral("k")),
                 QStringLiteral("2"));
        QVERIFY(
            profile::write(ini(), QStringLiteral("n"), QStringLiteral("k"), QStringLiteral("3")));
        QCOMPARE(profile::read(ini(), QStringLiteral("n"), QStringLiteral("k")),
                 QStringLiteral("3"));
        QFile::remove(ini());
        // After the file is deleted, the kept copy is not used and the key reads empty.
        QCOMPARE(profile::read(ini(), QStringLiteral("n"), QStringLiteral("k")), QString());
    }

    void readInt_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("plain") << QByteArray("12") << 12;
        QTest::newRow("negative") << QByteArray("-1") << -1;
        QTest::newRow("plus") << QByteArray("+5") << 5;
        // readInt takes the leading digits with an optional sign and stops at the first other
        // character. It gives 0 when there are no digits, so 12abc is 12 and 1 2 is 1.
        QTest::newRow("leading digits") << QByteArray("12abc") << 12;
        QTest::newRow("not a number") << QByteArray("abc") << 0;
        QTest::newRow("sign only") << QByteArray("-") << 0;
        QTest::newRow("inner blank") << QByteArray("1 2") << 1;
        // Values past the int range are clamped to INT_MAX or INT_MIN rather than wrapping.
        QTest::newRow("too large") << QByteArray("99999999999") << INT_MAX;
        QTest::newRow("too small") << QByteArray("-99999999999") << INT_MIN;
    }
    void readInt() {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        writeBytes(ini(), "[n]\r\nk=" + value + "\r\n");
        QCOMPARE(profile::readInt(ini(), QStringLiteral("n"), QStringLiteral("k")), expected);
    }
};

QTEST_GUILESS_MAIN(ProfileFileTest)
#include "tst_profilefile.moc"
