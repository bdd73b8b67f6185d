/*
 * Checks the GBK helpers with Qt Test data rows. It covers byte counts, cutting text to a byte
 * limit without splitting a character, full-width to half-width conversion, and validity and
 * decoding of broken bytes. Two checks depend on how the system code page treats characters
 * outside GBK, and these are skipped under Wine.
 */
#include <QtTest>

#include "base/GbkText.h"
#include "support/Wine.h"

class GbkTextTest : public QObject {
    Q_OBJECT
private slots:
    void byteLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ascii") << QStringLiteral("abc 123") << 7;
        // Each Chinese character takes two bytes, so in the mixed row three ASCII letters and two
        // characters give 3 + 4 = 7.
        QTest::newRow("chinese") << QStringLiteral("花名册") << 6;
        QTest::newRow("mixed") << QStringLiteral("a中b文c") << 7;
        QTest::newRow("full-width signs") << QStringLiteral("，（）") << 6;
        // The emoji is one character outside GBK and is replaced by a single '?', so it and the
        // 'a' count 2.
        QTest::newRow("not in GBK counts as '?'") << QStringLiteral("a😀") << 2;
    }
    void byteLength() {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        // U+D83D is the high surrogate of the emoji, so only the row that holds it is skipped.
        if (text.contains(u'\xD83D')) {
            SKIP_UNDER_WINE(
                "code page 936 gives characters beyond GBK four bytes, as GB18030 does");
        }
        QCOMPARE(gbk::byteLength(text), bytes);
    }

    void truncate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << QStringLiteral("中文abc") << 7 << QStringLiteral("中文abc");
        // At 3 bytes, 中 fits in 2 but 文 would reach 4, so the cut stops after 中 rather than keep
        // one byte of 文.
        QTest::newRow("half a character is dropped")
            << QStringLiteral("中文abc") << 3 << QStringLiteral("中");
        QTest::newRow("whole characters")
            << QStringLiteral("中文abc") << 5 << QStringLiteral("中文a");
        QTest::newRow("ascii then chinese") << QStringLiteral("a中") << 2 << QStringLiteral("a");
        QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
        QTest::newRow("negative") << QStringLiteral("abc") << -1 << QString();
    }
    void truncate() {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, expected);
        const QString cut = gbk::truncate(text, maxBytes);
        QCOMPARE(cut, expected);
        // The cut must decode back to itself: no half character at the end.
        QCOMPARE(gbk::decode(gbk::encode(cut)), cut);
    }

    void toHalfWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letters and digits")
            << QStringLiteral("ＡＢｃ１２３") << QStringLiteral("ABc123");
        QTest::newRow("signs") << QStringLiteral("！＠（）～") << QStringLiteral("!@()~");
        // The ideographic space U+3000 becomes an ordinary space, although it lies outside the
        // block of full-width letters and signs.
        QTest::newRow("ideographic space") << QStringLiteral("a　b") << QStringLiteral("a b");
        QTest::newRow("chinese kept, comma converted")
            << QStringLiteral("张三，男") << QStringLiteral("张三,男");
        QTest::newRow("phone number")
            << QStringLiteral("１３８－０００") << QStringLiteral("138-000");
    }
    void toHalfWidth() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(gbk::toHalfWidth(text), expected);
    }

    void invalidBytesDecodeWithoutCrash() {
        const QByteArray bad("\x81\xFF\xFF", 3);
        QVERIFY(!gbk::isValid(bad));
        QVERIFY(gbk::isValid(gbk::encode(QStringLiteral("我的工具"))));
        // Pins the encoder's exact output for two characters, so another code page would fail
        // here.
        QCOMPARE(gbk::encode(QStringLiteral("我的")), QByteArray("\xCE\xD2\xB5\xC4"));
        SKIP_UNDER_WINE("code page 936 decodes a broken pair without U+FFFD");
        QVERIFY(gbk::decode(bad).contains(QChar::ReplacementCharacter));
    }
};

QTEST_GUILESS_MAIN(GbkTextTest)
#include "tst_gbktext.moc"
