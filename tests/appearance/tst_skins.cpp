// The skin format, the engine, and the built-in skins drawn on a sample of every kind of control.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "appearance/BuiltinSkins.h"
#include "appearance/SkinEngine.h"
#include "appearance/SkinFormat.h"

namespace {

const QColor kHighlight(255, 0, 0);  // a marked timetable cell

// A small window with the controls the program's pages are made of.
class SampleWindow : public QWidget {
public:
    SampleWindow() {
        // The window's fixed size also keeps every screenshot the same pixel size, so two shots
        // can be compared or hashed as whole images.
        setFixedSize(360, 420);  // a skin's spacing must not change what is compared
        // Every widget hangs off the window through a parent or a layout, so all of them are
        // destroyed with the window at the end of each test.
        auto* layout = new QVBoxLayout(this);
        auto* tabs = new QTabWidget(this);
        // The page starts without a parent; addTab reparents it to the tab widget.
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        auto* group = new QGroupBox(QStringLiteral("外观"), page);
        auto* groupLayout = new QVBoxLayout(group);
        auto* combo = new QComboBox(group);
        combo->addItem(QStringLiteral("皮肤_中国风"));
        groupLayout->addWidget(combo);
        groupLayout->addWidget(new QLineEdit(QStringLiteral("班主任"), group));
        groupLayout->addWidget(new QCheckBox(QStringLiteral("开机启动"), group));
        groupLayout->addWidget(new QPushButton(QStringLiteral("选择皮肤"), group));
        pageLayout->addWidget(group);
        pageLayout->addWidget(new QLabel(QStringLiteral("使用说明：拖动时按住 Ctrl 键"), page));
        tabs->addTab(page, QStringLiteral("系统设置"));
        tabs->addTab(new QWidget, QStringLiteral("我的工具"));
        layout->addWidget(tabs);

        auto* list = new QTreeWidget(this);
        list->setHeaderLabels({QStringLiteral("姓名"), QStringLiteral("性别")});
        list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("张三"), QStringLiteral("男")}));
        layout->addWidget(list);

        // Kept as a member so that highlightPixel can find cell (1,1) again after a skin has been
        // attached.
        grid = new QTableWidget(2, 3, this);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("语文")));
        // Only cell (1,1) gets its own background; the other five cells are painted in whatever
        // colours the current skin gives.
        grid->item(1, 1)->setBackground(kHighlight);
        // Like the window's fixed size, a fixed height keeps the table's place from moving with a
        // skin's row sizes.
        grid->setFixedHeight(90);
        layout->addWidget(grid);
    }
    QImage shot() {
        // Pending events are handled first, so a style sheet that was just applied has been
        // polished and painted before the grab.
        QApplication::processEvents();
        return grab().toImage();
    }
    // The colour in the middle of the marked cell, off its text.
    QColor highlightPixel() {
        // visualItemRect is in viewport coordinates; mapTo turns the point into window
        // coordinates, which are the coordinates of the image that shot grabs.
        const QRect cell = grid->visualItemRect(grid->item(1, 1));
        const QPoint at = grid->viewport()->mapTo(this, cell.topLeft() + QPoint(2, 2));
        return shot().pixelColor(at);
    }
    QTableWidget* grid = nullptr;
};

QByteArray hashOf(const QImage& image) {
    // Hashes the raw pixel buffer, so two shots with the same size, format and bytes give the same
    // key; builtInSkinsLookDifferent uses it to find skins that draw identically.
    return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()),
                                    QCryptographicHash::Sha1);
}

}  // namespace

class SkinsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, so a skin left attached cannot change the
    // normal look that the next test captures.
    void cleanup() { skinengine::detach(); }

    void formatRoundTripAndRefusals_data();
    void formatRoundTripAndRefusals();
    void unusableDataLeavesTheNormalLook();
    void adjustShiftsColoursAndZerosKeepThem();
    void everyBuiltInSkinParsesAndChangesTheLook_data();
    void everyBuiltInSkinParsesAndChangesTheLook();
    void builtInSkinsLookDifferent();
};

void SkinsTest::formatRoundTripAndRefusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sheet");
    const QString sheet = QStringLiteral("QWidget { color: #123456; } /* 中文 */");
    // The sheet holds non-ASCII text, so the good row also checks that UTF-8 survives the round
    // trip.
    const QByteArray good = skinformat::pack(sheet);
    QTest::newRow("made by pack") << good << sheet;
    QTest::newRow("empty") << QByteArray() << QString();
    // Each of the rows below is expected to unpack to an empty QString, which is the only refusal
    // signal this test relies on.
    QTest::newRow("header only") << good.left(12) << QString();
    QTest::newRow("cut short") << good.chopped(3) << QString();
    QTest::newRow("trailing bytes") << good + "x" << QString();
    QByteArray magic = good;
    // Changing byte 1 breaks the leading marker; byte 4 is set to 2 in the next case.
    magic[1] = 'X';
    QTest::newRow("not a skin") << magic << QString();
    QByteArray version = good;
    version[4] = 2;
    QTest::newRow("other version") << version << QString();
    QByteArray flipped = good;
    // Toggling bit 0x20 of byte 20 must be noticed, so unpack has to check the packed sheet and
    // not merely decode it.
    flipped[20] = flipped[20] ^ 0x20;
    QTest::newRow("damaged sheet") << flipped << QString();
    // A bare UTF-8 sheet without the packing is refused, even though Qt itself could use it.
    QTest::newRow("plain style sheet") << sheet.toUtf8() << QString();
}

void SkinsTest::formatRoundTripAndRefusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sheet);
    QCOMPARE(skinformat::unpack(bytes), sheet);
}

void SkinsTest::unusableDataLeavesTheNormalLook() {
    SampleWindow window;
    window.show();
    const QImage normal = window.shot();

    // The data starts with the expected marker but is garbage after it: attach returns false while
    // the engine still reports itself loaded, and nothing on screen changes.
    QVERIFY(!skinengine::attach(QByteArray(".SHE garbage")));
    QVERIFY(skinengine::isLoaded());
    QVERIFY(!skinengine::isAttached());
    QCOMPARE(window.shot(), normal);

    // A skin, then unusable data: back to the normal look, not the skin kept.
    QVERIFY(skinengine::attach(builtinskins::data(QStringLiteral("皮肤_Black"))));
    QVERIFY(window.shot() != normal);
    // Empty data after a good skin also returns false and takes the good skin away, so the window
    // matches the first shot again.
    QVERIFY(!skinengine::attach({}));
    QCOMPARE(window.shot(), normal);

    QVERIFY(skinengine::attach(builtinskins::data(QStringLiteral("皮肤_Black"))));
    skinengine::detach();
    QVERIFY(!skinengine::isAttached());
    QCOMPARE(window.shot(), normal);
}

void SkinsTest::adjustShiftsColoursAndZerosKeepThem() {
    SampleWindow window;
    window.show();
    QVERIFY(skinengine::attach(builtinskins::data(QStringLiteral("皮肤_FlatUI"))));
    const QImage skinned = window.shot();
    // The engine applies a skin as the application-wide style sheet, so the sheet is what
    // adjustHsv is checked against.
    const QString sheet = qApp->styleSheet();

    skinengine::adjustHsv(0, 0, 0);
    // A (0, 0, 0) offset leaves the sheet text identical, not merely equivalent.
    QCOMPARE(qApp->styleSheet(), sheet);
    skinengine::adjustHsv(120, 0, 0);
    QVERIFY(qApp->styleSheet() != sheet);
    QVERIFY(window.shot() != skinned);
    // Out-of-range offsets are held to their limits, not wrapped.
    skinengine::adjustHsv(500, 300, 0);
    const QString limited = qApp->styleSheet();
    skinengine::adjustHsv(180, 100, 0);
    QCOMPARE(qApp->styleSheet(), limited);
    // Each call works from the attached skin's own sheet rather than the last adjusted one, so
    // going back to zeros restores the exact text and pixels.
    skinengine::adjustHsv(0, 0, 0);
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(window.shot(), skinned);
}

void SkinsTest::everyBuiltInSkinParsesAndChangesTheLook_data() {
    QTest::addColumn<QString>("name");
    const QStringList names = builtinskins::names();
    // Exactly 52 built-in skins; adding or removing one must update this count.
    QCOMPARE(names.size(), 52);
    for (const QString& name : names) QTest::newRow(name.toUtf8()) << name;
}

void SkinsTest::everyBuiltInSkinParsesAndChangesTheLook() {
    QFETCH(QString, name);
    // Qt only complains about a sheet it cannot parse; that complaint fails the row.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));

    const QByteArray bytes = builtinskins::data(name);
    QVERIFY(bytes.startsWith(".SHE"));
    // Both bounds are exclusive; on failure the actual size is printed.
    QVERIFY2(bytes.size() > 4000 && bytes.size() < 64000, QByteArray::number(bytes.size()));
    const QString sheet = skinformat::unpack(bytes);
    QVERIFY(!sheet.isEmpty());
    // A '@' left in the unpacked sheet means a placeholder of the template was never replaced.
    QVERIFY2(!sheet.contains(u'@'), "a slot of the template was left unfilled");
    // Every selector in this list must appear somewhere in the sheet, so each kind of control has
    // at least one rule.
    for (const char* control :
         {"QTabBar::tab", "QPushButton", "QLineEdit", "QComboBox", "QAbstractItemView",
          "QHeaderView::section", "QMenu", "QGroupBox", "QStatusBar", "QScrollBar", "QToolTip"})
        QVERIFY2(sheet.contains(QLatin1String(control)), control);

    // Text that must be read keeps a contrast of 4.5 to its background (3 for group titles).
    const auto c = builtinskins::colours(name);
    // Each tuple is a foreground key, a background key and the least ratio allowed; hoverText on
    // button is held to no minimum.
    for (const auto& [fore, back, least] : {std::tuple{"text", "window", 4.5},
                                            {"baseText", "base", 4.5},
                                            {"buttonText", "button", 4.5},
                                            {"accentText", "accent", 4.5},
                                            {"headerText", "header", 4.5},
                                            {"menuText", "menu", 4.5},
                                            {"tipText", "tip", 4.5},
                                            {"hoverText", "button", 0.0}}) {
        // Both colours are looked up by key in the skin's colour table; the failure message reads
        // like "text on window: 3.2".
        const double ratio =
            builtinskins::contrast(c.value(QLatin1String(fore)), c.value(QLatin1String(back)));
        QVERIFY2(ratio >= least,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(fore, back).arg(ratio)));
    }

    SampleWindow window;
    window.show();
    const QImage normal = window.shot();
    // The skin is attached to the whole application, and cleanup detaches it again after each row.
    QVERIFY(skinengine::attach(bytes));
    QVERIFY(window.shot() != normal);
    // The timetable's marked cells keep their own colour whatever the skin.
    QCOMPARE(window.highlightPixel(), kHighlight);
}

void SkinsTest::builtInSkinsLookDifferent() {
    SampleWindow window;
    window.show();
    QHash<QByteArray, QString> seen;
    // Skins are attached one after another on the same window, and each shot is keyed by its pixel
    // hash.
    for (const auto& [name, bytes] : builtinskins::all()) {
        QVERIFY(skinengine::attach(bytes));
        const QByteArray hash = hashOf(window.shot());
        // value returns an empty QString when the hash has not been seen before.
        const QString twin = seen.value(hash);
        // 皮肤_ShanMeng窄版 carries the data of 皮肤_Mancity窄版; every other skin looks its own.
        if (name == QStringLiteral("皮肤_ShanMeng窄版")) {
            // Besides drawing the same, the two skins must carry byte-identical data; this also
            // requires all() to list 皮肤_Mancity窄版 before this skin.
            QCOMPARE(twin, QStringLiteral("皮肤_Mancity窄版"));
            QCOMPARE(bytes, builtinskins::data(twin));
        } else {
            QVERIFY2(twin.isEmpty(), qPrintable(name + QStringLiteral(" looks like ") + twin));
            // Only the first skin seen with a given look is recorded, so any later skin with the
            // same hash is reported against it.
            seen.insert(hash, name);
        }
    }
}

QTEST_MAIN(SkinsTest)
#include "tst_skins.moc"
