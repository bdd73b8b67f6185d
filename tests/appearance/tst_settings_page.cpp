// The settings page: skins at start-up and "选择皮肤", start at log-in and "保存", the layout.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/MainWindow.h"
#include "appearance/BuiltinSkins.h"
#include "appearance/SettingsPage.h"
#include "appearance/SkinEngine.h"
#include "base/ProfileFile.h"
#include "frame/MainState.h"
#include "store/Store.h"
#include "support/TestContext.h"
#include "workspace/WorkspaceSetup.h"

namespace {

// Skin names in the exact order the seeded table and the combo box must show them; the list is
// compared whole, so order and count matter (52 names, matching the count checked at the main
// window start). Split on single spaces, each broken-off literal has to end with a space or two
// names would merge into one.
const QStringList kSkinNames =
    QStringLiteral(
        "皮肤_360safe 皮肤_Adamant 皮肤_Areo 皮肤_Black 皮肤_compact 皮肤_CRYSTAL 皮肤_Dogmax "
        "皮肤_ENJOY 皮肤_FlatUI 皮肤_Green漂亮 皮肤_IllumeCG 皮肤_MAC 皮肤_Mancity窄版 皮肤_photo "
        "皮肤_photo2 皮肤_Pink漂亮 皮肤_QQ2010 皮肤_QQ金属雅灰 皮肤_QQ影音 皮肤_REAL "
        "皮肤_ShanMeng窄版 "
        "皮肤_SHWIN 皮肤_Storm 皮肤_VISTA 皮肤_Vista绿 皮肤_WhiteFire 皮肤_Xenes 皮肤_彩虹 "
        "皮肤_多彩皮肤 "
        "皮肤_粉红主题 皮肤_黑色 皮肤_积木 皮肤_记忆蓝 皮肤_金橙 皮肤_可爱蓝 皮肤_蓝灰风格 "
        "皮肤_蓝色电脑管家 皮肤_蓝色皮肤 皮肤_立体米白 皮肤_亮色皮肤 皮肤_绿灰风格 皮肤_绿调 "
        "皮肤_墨绿 "
        "皮肤_清爽蓝 皮肤_清新蓝 皮肤_清新蓝白 皮肤_显眼蓝 皮肤_悬浮镂空 皮肤_炫绿 皮肤_邮戳 "
        "皮肤_中国风 "
        "皮肤_紫色浅粉")
        .split(u' ');

#ifdef Q_OS_WIN
// Names differ by platform: Windows expects an .exe program and a shell link as the
// start-at-log-in entry, other systems a plain program file and a .desktop entry.
const QString kProgramFile = QStringLiteral("Zevrin2.1.exe");
const QString kEntryFile = QStringLiteral("Zevrin2.1.lnk");
#else
const QString kProgramFile = QStringLiteral("Zevrin2.1");
const QString kEntryFile = QStringLiteral("Zevrin2.1.desktop");
#endif

// Each Env is a fresh context whose first run is already set up; the startup folder is redirected
// into the test's own root so entries land where the test can list them.
struct Env : TestContext {
    // Kept across restarts: start() replaces the page but reuses this state, so a restart sees
    // what the previous page left in it.
    MainState state;
    std::unique_ptr<SettingsPage> page;

    Env() {
        setup::firstRunSetUp(workspace, tw.workDir());
        shell.startup = tw.root() + QStringLiteral("/autostart");
    }
    // A start of the program as far as this page is concerned.
    SettingsPage& start() {
        // Assigning a new page destroys the previous one, so child() afterwards only finds the new
        // page's widgets; the program folder is set before the start because the entry is only
        // written when kProgramFile exists there.
        page = std::make_unique<SettingsPage>(context, state);
        page->setProgramFileFolder(workspace.programDir());
        page->startUp();
        // Ticks the check box from the stored value; without this call a restart would show the
        // box unticked whatever was saved.
        page->readStartAtLogin();
        return *page;
    }
    // Looks a widget up by its object name; findChild gives null when no child has that name, and
    // callers dereference the result directly.
    template <class T>
    T* child(const char* name) {
        return page->findChild<T*>(QString::fromUtf8(name));
    }
    QComboBox* skinBox() { return child<QComboBox>("系统设置_组合框_皮肤"); }
    QCheckBox* startBox() { return child<QCheckBox>("系统设置_选择框_开机启动"); }
    // Types into the editable box and clicks, as a user does; the text need not be one of the
    // listed items.
    void choose(const QString& text) {
        skinBox()->setEditText(text);
        child<QPushButton>("系统设置_超级按钮_确认外观设置")->click();
    }
    void save(bool on) {
        startBox()->setChecked(on);
        child<QPushButton>("系统设置_超级按钮_确定")->click();
    }
    // The stored skin choice, empty when nothing was saved.
    QString saved() {
        return profile::read(workspace.configFile(), QStringLiteral("皮肤"),
                             QStringLiteral("选择的皮肤"));
    }
    // Holds "是" or "否" once saved, as the tests below check.
    QString startValue() {
        return profile::read(workspace.settingsConfigFile(), QStringLiteral("是否开机启动"),
                             QStringLiteral("开机启动"));
    }
    QString entry() const { return shell.startup + u'/' + kEntryFile; }
    // Only files count, so the listing is exactly the entries written into the startup folder.
    QStringList entries() const { return QDir(shell.startup).entryList(QDir::Files); }
    // Only the file's existence matters; it is created empty.
    void makeProgramFile() {
        QFile f(workspace.program(kProgramFile));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
};

// The skin engine works through the application-wide style sheet: empty means the normal look.
QString attachedSheet() {
    return qApp->styleSheet();
}

}  // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test so a skin attached by one test does not remain in qApp's style sheet
    // for the next.
    void cleanup() { skinengine::detach(); }

    void layoutAndNames();
    void firstStartSeedsTheSkinsInOrder();
    void chosenSkinComesBackAfterARestart();
    void typedUnknownNameRemovesTheSkinAndIsSaved();
    void missingSkinTableIsSeededAgainAndAnExistingOneKept();
    void startAtLoginSwitchedOnAndOff();
    void startAtLoginWithoutTheProgramFile();
    void startEntryStartsThisProgram();
    void mainWindowStartShowsTheSavedChoices();
};

void SettingsPageTest::layoutAndNames() {
    Env env;
    env.start();
    // Configured in an existing installation's file; the note reads it when the page is first shown.
    QVERIFY(profile::write(env.workspace.configFile(), QStringLiteral("初始化"),
                           QStringLiteral("初始密码"), QStringLiteral("135790")));
    // The fourth group box is expected to carry no title at all.
    for (const auto& [name, caption] : {std::pair{"设置_分组框", "设置"},
                                        {"外观_分组框", "外观"},
                                        {"分组框4", ""},
                                        {"分组框_密码", "修改密码："}})
        QCOMPARE(env.child<QGroupBox>(name)->title(), QString::fromUtf8(caption));
    for (const auto& [name, caption] : {std::pair{"系统设置_超级按钮_确认外观设置", "选择皮肤"},
                                        {"系统设置_超级按钮_打开常驻窗口", "显示课表"},
                                        {"系统设置_超级按钮_确定", "保存"}})
        QCOMPARE(env.child<QPushButton>(name)->text(), QString::fromUtf8(caption));
    QCOMPARE(env.startBox()->text(), QStringLiteral("开机启动"));
    QVERIFY(env.skinBox()->isEditable());

    // The two pictures are drawn once the page is looked at.
    QLabel* picture = env.child<QLabel>("系统设置_图片_联系作者");
    QVERIFY(picture->pixmap().isNull());
    env.page->resize(720, 520);
    env.page->show();
    QCOMPARE(picture->pixmap().size(), QSize(120, 120));
    QCOMPARE(env.child<QLabel>("系统设置_图片_赞助")->pixmap().size(), QSize(120, 120));
    // The usage note tells the initial access password the program really sets: the configured one.
    QVERIFY(env.child<QLabel>("系统设置_标签_使用说明")->text().contains(QStringLiteral("135790")));
    // The note must carry the configured password and not the other value.
    QVERIFY(
        !env.child<QLabel>("系统设置_标签_使用说明")->text().contains(QStringLiteral("246813")));
}

void SettingsPageTest::firstStartSeedsTheSkinsInOrder() {
    Env env;
    QVERIFY(!QFile::exists(env.workspace.skinTable()));
    env.start();

    auto table = Table::open(env.workspace.skinTable());
    QVERIFY(table);
    QCOMPARE(table->schema(), schemas::skin());
    QStringList stored;
    // Table rows are numbered from 1 to count() inclusive; every record's data starts with the
    // ".SHE" header.
    for (int i = 1; i <= table->count(); ++i) {
        stored << table->text(i, QStringLiteral("皮肤名"));
        QVERIFY(table->read(i, QStringLiteral("皮肤字节集")).toByteArray().startsWith(".SHE"));
    }
    QCOMPARE(stored, kSkinNames);
    // Rows 21 and 13 are ShanMeng窄版 and Mancity窄版 in the kSkinNames order.
    QCOMPARE(table->read(21, QStringLiteral("皮肤字节集")),
             table->read(13, QStringLiteral("皮肤字节集")));  // ShanMeng carries Mancity's data

    QStringList listed;
    for (int i = 0; i < env.skinBox()->count(); ++i) listed << env.skinBox()->itemText(i);
    QCOMPARE(listed, kSkinNames);
    QCOMPARE(env.skinBox()->currentText(), QString());
    // Before any choice the config file may not exist yet; either way no skin is recorded.
    QVERIFY(!QFile::exists(env.workspace.configFile()) || env.saved().isEmpty());
    QVERIFY(!skinengine::isAttached());
    QCOMPARE(attachedSheet(), QString());
}

void SettingsPageTest::chosenSkinComesBackAfterARestart() {
    Env env;
    env.start();
    env.choose(QStringLiteral("皮肤_MAC"));
    QCOMPARE(env.saved(), QStringLiteral("皮肤_MAC"));
    QVERIFY(skinengine::isAttached());
    const QString macSheet = attachedSheet();
    QVERIFY(macSheet.contains(QStringLiteral("皮肤_MAC")));

    // Detaching stands in for the program exiting, so the sheet seen after the next start can only
    // come from the saved choice; 皮肤_MAC sits at index 12.
    skinengine::detach();
    env.start();
    QCOMPARE(attachedSheet(), macSheet);
    QCOMPARE(env.skinBox()->currentIndex(), kSkinNames.indexOf(QStringLiteral("皮肤_MAC")));
    QCOMPARE(env.skinBox()->currentText(), QStringLiteral("皮肤_MAC"));

    // Choosing another replaces it.
    env.choose(QStringLiteral("皮肤_中国风"));
    QVERIFY(attachedSheet().contains(QStringLiteral("皮肤_中国风")));
    QCOMPARE(env.saved(), QStringLiteral("皮肤_中国风"));
}

void SettingsPageTest::typedUnknownNameRemovesTheSkinAndIsSaved() {
    Env env;
    env.start();
    env.choose(QStringLiteral("皮肤_Storm"));
    QVERIFY(skinengine::isAttached());

    // Differs from 皮肤_Storm only in case, so no record matches: the skin is removed, yet the typed
    // text is still saved.
    env.choose(QStringLiteral("皮肤_storm"));  // names are compared exactly
    QVERIFY(!skinengine::isAttached());
    QCOMPARE(attachedSheet(), QString());
    QCOMPARE(env.saved(), QStringLiteral("皮肤_storm"));
    QCOMPARE(env.skinBox()->count(), kSkinNames.size());  // typing added nothing to the list

    // The next start keeps the normal look and shows the saved text.
    env.start();
    QVERIFY(!skinengine::isAttached());
    QCOMPARE(env.skinBox()->currentText(), QStringLiteral("皮肤_storm"));
    // -1 because the saved text matches no item, while the box still shows it as edit text.
    QCOMPARE(env.skinBox()->currentIndex(), -1);
}

void SettingsPageTest::missingSkinTableIsSeededAgainAndAnExistingOneKept() {
    Env env;
    env.start();
    env.choose(QStringLiteral("皮肤_邮戳"));
    QVERIFY(QFile::remove(env.workspace.skinTable()));
    skinengine::detach();
    env.start();
    QCOMPARE(env.skinBox()->count(), kSkinNames.size());
    QVERIFY(attachedSheet().contains(QStringLiteral("皮肤_邮戳")));

    // A table the user changed is not seeded over; of two records with the chosen name the first
    // one counts.
    QVERIFY(QFile::remove(env.workspace.skinTable()));
    // The file exists, so the start does not seed over it: the box lists just these two records,
    // and the first one, carrying 皮肤_黑色's data, is the one drawn.
    QVERIFY(Table::create(env.workspace.skinTable(), schemas::skin()));
    QVERIFY(
        Table::open(env.workspace.skinTable())
            ->appendMany(
                {{QStringLiteral("皮肤_邮戳"), builtinskins::data(QStringLiteral("皮肤_黑色"))},
                 {QStringLiteral("皮肤_邮戳"), builtinskins::data(QStringLiteral("皮肤_MAC"))}}));
    skinengine::detach();
    env.start();
    QCOMPARE(env.skinBox()->count(), 2);
    QVERIFY(attachedSheet().contains(QStringLiteral("皮肤_黑色")));
}

void SettingsPageTest::startAtLoginSwitchedOnAndOff() {
    Env env;
    env.makeProgramFile();
    env.start();
    QVERIFY(!env.startBox()->isChecked());

    // Saving on twice still leaves a single entry file.
    env.save(true);
    env.save(true);
    QCOMPARE(env.entries(), QStringList{kEntryFile});
    QCOMPARE(env.startValue(), QStringLiteral("是"));
    env.start();
    QVERIFY(env.startBox()->isChecked());

    env.save(false);
    QCOMPARE(env.entries(), QStringList());
    QCOMPARE(env.startValue(), QStringLiteral("否"));
    // Turning it off when no entry exists raises no message, as the empty prompter list below
    // confirms.
    env.save(false);  // nothing left to remove: still only the value
    QCOMPARE(env.startValue(), QStringLiteral("否"));
    env.start();
    QVERIFY(!env.startBox()->isChecked());
    QVERIFY(env.prompter.messages.isEmpty());
}

// Without the program file no entry is written, but the choice itself is still saved and no
// message is shown.
void SettingsPageTest::startAtLoginWithoutTheProgramFile() {
    Env env;
    env.start();
    env.save(true);
    QCOMPARE(env.entries(), QStringList());
    QCOMPARE(env.startValue(), QStringLiteral("是"));
    QVERIFY(env.prompter.messages.isEmpty());
}

void SettingsPageTest::startEntryStartsThisProgram() {
#ifdef Q_OS_WIN
    QSKIP("the shell link is read back by the shortcut tests");
#else
    // A program folder whose name needs quoting in the entry.
    Env env;
    // Space, quotes, percent, dollar and backslash each need escaping inside an Exec value.
    const QString odd = env.tw.root() + QStringLiteral("/程序 \"100%\" $HOME\\x");
    QVERIFY(QDir().mkpath(odd));
    QVERIFY(QFile::rename(env.workspace.programDir(), odd + QStringLiteral("/p")));
    Workspace moved(odd + QStringLiteral("/p"));
    // A context around the moved workspace, sharing Env's prompter, clock, shell and workbooks, so
    // the entry still lands in Env's startup folder.
    AppContext context{moved, env.prompter, env.clock, env.shell, env.workbooks};
    QFile program(moved.program(kProgramFile));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();

    SettingsPage page(context, env.state);
    page.setProgramFileFolder(moved.programDir());
    page.findChild<QCheckBox*>(QStringLiteral("系统设置_选择框_开机启动"))->setChecked(true);
    // Called directly rather than through the 保存 button, so only the entry writing is exercised.
    page.saveStartAtLogin();

    QFile entry(env.entry());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(text.contains(QStringLiteral("\nName=Zevrin2.1\n")));
    // Value escapes undone, then the quoting of Exec: the program's path comes back whole.
    const QString exec = text.section(QStringLiteral("\nExec="), 1).section(u'\n', 0, 0);
    QString value;
    // First layer: a backslash makes the next character literal, so a doubled backslash in the
    // file gives one; a lone trailing backslash is kept as it is.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) ++i;
        value += exec[i];
    }
    QVERIFY(value.startsWith(u'"') && value.endsWith(u'"'));
    QString argument;
    // Second layer, inside the outer quotes only: a backslash escapes the next character and %%
    // gives %, so "a\"b%%" yields a"b% (i=2 skips to the quote, i=5 skips to the second percent,
    // the loop stops before the closing quote).
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == u'\\')
            ++i;
        else if (value[i] == u'%')
            ++i;  // %% is a plain %
        argument += value[i];
    }
    QCOMPARE(argument, moved.program(kProgramFile));
#endif
}

// A whole MainWindow start from values written beforehand, with no tray.
void SettingsPageTest::mainWindowStartShowsTheSavedChoices() {
    // The whole start-up sequence: the saved skin drawn and named in the box, the box ticked.
    Env env;
    QVERIFY(profile::write(env.workspace.configFile(), QStringLiteral("皮肤"),
                           QStringLiteral("选择的皮肤"), QStringLiteral("皮肤_QQ2010")));
    QVERIFY(profile::write(env.workspace.settingsConfigFile(), QStringLiteral("是否开机启动"),
                           QStringLiteral("开机启动"), QStringLiteral("是")));
    MainWindow::Options options;
    options.trayAvailable = false;
    options.useHotKey = false;
    MainWindow window(env.context, options);
    QVERIFY(window.startUp());
    // Drawn at the start although the page itself waits until someone opens it.
    QVERIFY(attachedSheet().contains(QStringLiteral("皮肤_QQ2010")));
    // The settings page is not built until its tab is selected, so no box exists yet.
    QVERIFY(!window.findChild<QComboBox*>(QStringLiteral("系统设置_组合框_皮肤")));
    window.navigation()->setCurrentIndex(MainWindow::PageSettings);
    auto* box = window.findChild<QComboBox*>(QStringLiteral("系统设置_组合框_皮肤"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("皮肤_QQ2010"));
    // All 52 seeded skins.
    QCOMPARE(box->count(), 52);
    QVERIFY(window.findChild<QCheckBox*>(QStringLiteral("系统设置_选择框_开机启动"))->isChecked());
    QVERIFY(attachedSheet().contains(QStringLiteral("皮肤_QQ2010")));
    window.exitProgram();
}

QTEST_MAIN(SettingsPageTest)
#include "tst_settings_page.moc"
