/*
 * Tests the vault functions that keep the access password in an ini file. They cover a base64
 * codec that tolerates spaces, line breaks and missing padding, a stored form that depends on a
 * key, and reading, writing and checking the password through the profile settings. The key, the
 * recovery code and the initial password are settings themselves, with first values that the tests
 * expect from a fresh file. Every test starts with no ini file in a temporary directory shared by
 * the whole class.
 */
#include <QtTest>

#include "base/ProfileFile.h"
#include "support/Wine.h"
#include "workspace/AccessPassword.h"

class AccessPasswordTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // One path for every test. init deletes the file before each test, so no test sees another's
    // settings.
    QString ini() const { return m_dir.filePath(QStringLiteral("初始化.ini")); }

private slots:
    void init() { QFile::remove(ini()); }

    void base64RoundTrip() {
        for (int n = 0; n <= 10; ++n) {
            QByteArray bytes;
            // 0xF7 - 37 * i gives 247, 210, 173 and so on, wrapping below zero when stored as
            // char, so the input spans high and low byte values.
            for (int i = 0; i < n; ++i) bytes += char(0xF7 - 37 * i);
            const QString encoded = vault::base64Encode(bytes);
            QCOMPARE(encoded, QString::fromLatin1(bytes.toBase64()));
            // Four characters for each started group of three bytes: n = 4 gives (6 / 3) * 4 = 8
            // characters, two of them padding.
            QCOMPARE(encoded.size(), (n + 2) / 3 * 4);
            if (n % 3 == 1) QVERIFY(encoded.endsWith(QLatin1String("==")));
            if (n % 3 == 2)
                QVERIFY(encoded.endsWith(u'=') && !encoded.endsWith(QLatin1String("==")));
            QCOMPARE(vault::base64Decode(encoded), bytes);
            // Without its padding it still decodes the same.
            QCOMPARE(vault::base64Decode(QString(encoded).remove(u'=')), bytes);
        }
    }

    void base64TolerantDecoding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "QUJDRA==" << QByteArray("ABCD");
        QTest::newRow("spaces") << " QU JD RA = = " << QByteArray("ABCD");
        QTest::newRow("CR LF") << "QUJD\r\nRA==\r\n" << QByteArray("ABCD");
        QTest::newRow("bare LF") << "QUJD\nREVG" << QByteArray("ABCDEF");
        QTest::newRow("empty") << "" << QByteArray();
        // The trailing R carries only 6 bits, too few for a byte, so it adds nothing to the three
        // bytes of QUJD.
        QTest::newRow("single char group") << "QUJDR" << QByteArray("ABC");
    }
    void base64TolerantDecoding() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(vault::base64Decode(text), bytes);
    }

    void storedPasswordRoundTrip_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("initial") << "246813";
        QTest::newRow("empty") << "";
        QTest::newRow("chinese") << "班主任密码";
        QTest::newRow("block size") << "12345678";
        QTest::newRow("long") << "a long pass phrase with spaces 1234567890";
    }
    void storedPasswordRoundTrip() {
        QFETCH(QString, password);
        const QString key = QStringLiteral("Q7RZ2K");
        const QString stored = vault::encodeStoredPassword(password, key);
        // Even the empty password has a non-empty stored form.
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(u'\n'));
        // The password's UTF-8 bytes do not appear in the decoded stored value, so the stored form
        // is not plain base64 of the password.
        if (!password.isEmpty()) QVERIFY(!vault::base64Decode(stored).contains(password.toUtf8()));
        QCOMPARE(vault::decodeStoredPassword(stored, key), std::optional<QString>(password));
        // Broken across lines by hand, it still reads the same.
        const QString broken = stored.left(4) + QStringLiteral(" \r\n") + stored.mid(4);
        QCOMPARE(vault::decodeStoredPassword(broken, key), std::optional<QString>(password));
        // Under another key it does not come back as the password.
        QVERIFY(vault::decodeStoredPassword(stored, QStringLiteral("other")) !=
                std::optional<QString>(password));
    }

    // Empty text, characters outside base64, and QUJD, which decodes to three bytes yet is no
    // stored value, all give nullopt.
    void damagedValueDecodesToNothing() {
        QCOMPARE(vault::decodeStoredPassword(QString(), QStringLiteral("Q7RZ2K")), std::nullopt);
        QCOMPARE(vault::decodeStoredPassword(QStringLiteral("!!!!"), QStringLiteral("Q7RZ2K")),
                 std::nullopt);
        QCOMPARE(vault::decodeStoredPassword(QStringLiteral("QUJD"), QStringLiteral("Q7RZ2K")),
                 std::nullopt);
    }

    void configurationValueAndKeySetting() {
        // With no file there is no password, which is not the same as an empty one.
        QVERIFY(!vault::readAccessPassword(ini()).has_value());
        // An unrelated setting is written first so the test can check that it survives writing the
        // password.
        QVERIFY(profile::write(ini(), QStringLiteral("目录"), QStringLiteral("我的工具_目录"),
                               QStringLiteral("D:/Zevrin2.1/我的工具")));
        QVERIFY(vault::writeAccessPassword(ini(), vault::kInitialAccessPassword));
        // The key is a setting now, created with the value every installation had.
        QCOMPARE(profile::read(ini(), QStringLiteral("初始化"), QStringLiteral("密钥")),
                 QStringLiteral("Q7RZ2K"));
        const QString stored =
            profile::read(ini(), QStringLiteral("初始化"), QStringLiteral("数据"));
        QCOMPARE(stored,
                 vault::encodeStoredPassword(QStringLiteral("246813"), QStringLiteral("Q7RZ2K")));
        QCOMPARE(vault::readAccessPassword(ini()),
                 std::optional<QString>(QStringLiteral("246813")));
        QCOMPARE(profile::read(ini(), QStringLiteral("目录"), QStringLiteral("我的工具_目录")),
                 QStringLiteral("D:/Zevrin2.1/我的工具"));

        // A changed key setting is the one used from then on.
        QVERIFY(profile::write(ini(), QStringLiteral("初始化"), QStringLiteral("密钥"),
                               QStringLiteral("another key")));
        // The stored data was made with the old key, so under the new key it no longer reads as
        // the old password.
        QVERIFY(vault::readAccessPassword(ini()) !=
                std::optional<QString>(QStringLiteral("246813")));
        // Writing again uses the changed key, and the password reads back under it.
        QVERIFY(vault::writeAccessPassword(ini(), QStringLiteral("新密码")));
        QCOMPARE(vault::readAccessPassword(ini()),
                 std::optional<QString>(QStringLiteral("新密码")));
    }

    // "核对密码": byte-exact against the access password, then against the recovery code.
    void checkTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("password") << "班主任246813" << int(vault::Check::AccessPassword);
        QTest::newRow("recovery code") << "19283746501" << int(vault::Check::RecoveryCode);
        // Equality is exact: a trailing blank gives no match, and neither does the digit tail of
        // the password on its own.
        QTest::newRow("trailing blank") << "班主任246813 " << int(vault::Check::Neither);
        QTest::newRow("other") << "246813" << int(vault::Check::Neither);
        QTest::newRow("empty") << "" << int(vault::Check::Neither);
    }
    void checkTyped() {
        QFETCH(QString, typed);
        QFETCH(int, expected);
        // Every row is checked against the same access password, set here.
        QVERIFY(vault::writeAccessPassword(ini(), QStringLiteral("班主任246813")));
        QCOMPARE(int(vault::checkTyped(ini(), typed)), expected);
    }

    // A character GBK cannot hold must not make two passwords equal ("ab😀cd" is not "ab?cd"), and
    // such a password is never stored: not as the access password, not as the initial one.
    void passwordsOutsideGbk() {
        // Puts U+1F600 between ab and cd, written as its four UTF-8 bytes.
        const QString emoji = QString::fromUtf8(
            "ab\xF0\x9F\x98\x80"
            "cd");
        QVERIFY(!vault::storable(emoji));
        QVERIFY(!vault::samePassword(emoji, QStringLiteral("ab?cd")));
        QVERIFY(vault::samePassword(emoji, emoji));
        QVERIFY(vault::writeAccessPassword(ini(), QStringLiteral("ab?cd")));
        QCOMPARE(int(vault::checkTyped(ini(), emoji)), int(vault::Check::Neither));
        // A password that cannot be stored is refused, and the one already stored is kept.
        QVERIFY(!vault::writeAccessPassword(ini(), emoji));
        QCOMPARE(vault::readAccessPassword(ini()), std::optional<QString>(QStringLiteral("ab?cd")));
        // The rest needs the file to hold the emoji, and under Wine it cannot.
        SKIP_UNDER_WINE("no code page 54936 (GB18030): the file cannot hold the emoji");
        // A non-storable initial password written straight into the settings is ignored, and the
        // first value comes back instead.
        QVERIFY(profile::write(ini(), QStringLiteral("初始化"), QStringLiteral("初始密码"), emoji));
        QCOMPARE(vault::initialAccessPassword(ini()), QStringLiteral("246813"));
    }

    // The recovery code and the initial password are settings with their first values.
    void builtInSecretsAreSettings() {
        // Reading from a missing file yields the first values and also writes them to the file, as
        // the profile reads below show.
        QCOMPARE(vault::recoveryCode(ini()), QStringLiteral("19283746501"));
        QCOMPARE(vault::initialAccessPassword(ini()), QStringLiteral("246813"));
        QCOMPARE(profile::read(ini(), QStringLiteral("初始化"), QStringLiteral("恢复码")),
                 QStringLiteral("19283746501"));
        QCOMPARE(profile::read(ini(), QStringLiteral("初始化"), QStringLiteral("初始密码")),
                 QStringLiteral("246813"));
        // A new recovery code replaces the old one outright.
        QVERIFY(profile::write(ini(), QStringLiteral("初始化"), QStringLiteral("恢复码"),
                               QStringLiteral("5551234")));
        QVERIFY(vault::writeAccessPassword(ini(), QStringLiteral("pw")));
        QCOMPARE(vault::checkTyped(ini(), QStringLiteral("5551234")), vault::Check::RecoveryCode);
        QCOMPARE(vault::checkTyped(ini(), QStringLiteral("19283746501")), vault::Check::Neither);
    }
};

QTEST_GUILESS_MAIN(AccessPasswordTest)
#include "tst_accesspassword.moc"
