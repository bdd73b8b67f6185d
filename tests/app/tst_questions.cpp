// Every question the program asks before it removes or replaces records or files, in one table:
// the text, the title, the buttons and the answer Enter gives, which must be the one that keeps
// everything. Each row sets up the little it needs, starts the whole program and uses the control
// a teacher would use; then it answers as Enter would and checks that nothing was lost.
//
// Not here: restoring and importing a backup ask on the settings page's backup group; their
// questions and default 否 are checked by tests/backup/tst_backup_panel.cpp.
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "../classes/SheetWriter.h"
#include "app/MainWindow.h"
#include "base/ProfileFile.h"
#include "classes/ClassPage.h"
#include "classes/LeavePage.h"
#include "classes/RosterImport.h"
#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "lessons/LessonsPage.h"
#include "lessons/Outline.h"
#include "mytools/ToolTabs.h"
#include "mytools/ToolsPage.h"
#include "resident/MemoPage.h"
#include "resident/OvertimePage.h"
#include "resident/ResidentWindow.h"
#include "store/Store.h"
#include "support/TestContext.h"
#include "support/TestFiles.h"
#include "vault/VaultPage.h"
#include "workspace/StartupRepair.h"
#include "workspace/VaultKeeping.h"
#include "workspace/WorkspaceSetup.h"

namespace {

const QString kSemester = QStringLiteral("2024上期");

// The program started on a finished workspace on 15 March 2024, 9:05, the main window in the tray.
struct Program : TestContext {
    std::unique_ptr<MainWindow> window;

    Program() {
        clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 5)));
        QVERIFY(setup::firstRunSetUp(workspace, tw.workDir()).ok);
        workspace.loadAreas();
        shell.desktop = tw.root() + QStringLiteral("/desktop");
        QDir().mkpath(shell.desktop);
    }
    // The window closes down as it goes. (exitProgram() would also end every event loop still to
    // come, the next row's waits among them.)
    ~Program() = default;
    bool start() {
        MainWindow::Options options;
        options.trayAvailable = true;
        options.useHotKey = false;
        window = std::make_unique<MainWindow>(context, options);
        return window->startUp();
    }

    ResidentWindow& resident() const { return *window->residentWindow(); }
    // A page of either window, shown (and built if it waited to be shown).
    template <typename T>
    T* mainPage(MainWindow::PageIndex index) const {
        window->navigation()->setCurrentIndex(index);
        return window->findChild<T*>();
    }
    template <typename T>
    T* residentPage(ResidentWindow::PageIndex index) const {
        if (!resident().page(index)) return nullptr;
        resident().selectPage(index);
        return resident().findChild<T*>();
    }
    template <typename T>
    static T* find(const QObject* in, const QString& name) {
        T* found = in ? in->findChild<T*>(name) : nullptr;
        if (!found) qWarning() << "no control" << name;
        return found;
    }
    static void click(const QObject* in, const QString& name) {
        if (auto* button = find<QPushButton>(in, name)) button->click();
    }
    // The item `item` of the context menu named `name`.
    static void menu(const QObject* in, const QString& name, const QString& item) {
        if (const auto* m = find<QMenu>(in, name)) {
            for (QAction* action : m->actions())
                if (action->text() == item) return action->trigger();
        }
        qWarning() << "no item" << item << "in menu" << name;
    }
    static void selectRow(const QObject* in, const QString& view, int row) {
        auto* v = find<QAbstractItemView>(in, view);
        if (!v || row >= v->model()->rowCount()) return;
        v->selectionModel()->setCurrentIndex(
            v->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Workbook jobs done and their results arrived.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            workbooks.waitForIdle();
            QCoreApplication::processEvents();
        }
    }
};

// What a row does: set-up before the program starts, the control used once it runs, and whether
// everything is still there after the answer Enter gave. `arg`, where set, fills %1 of the text.
struct Scenario {
    std::function<void(Program&)> setUp;
    std::function<void(Program&)> act;
    std::function<bool(Program&)> kept;
    std::function<QString(Program&)> arg;
};

}  // namespace

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(Prompter::Buttons)
Q_DECLARE_METATYPE(Prompter::Answer)

namespace {

void seedRoster(Program& p) {
    QList<Record> records;
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四")};
    for (int i = 0; i < names.size(); ++i) {
        QStringList boxes(roster::kFieldCount);
        boxes[roster::Name] = names.at(i);
        boxes[roster::Gender] = QStringLiteral("男");
        records << roster::recordFromBoxes(i + 1, boxes);
    }
    QVERIFY(roster::replaceRoster(p.workspace.rosterTable(kSemester), records));
}
int rosterSize(Program& p) {
    return int(roster::load(p.workspace.rosterTable(kSemester)).value_or(QList<Record>{}).size());
}
int count(const QString& table, const std::optional<QString>& password = std::nullopt) {
    const auto t = password ? Table::open(table, *password) : Table::open(table);
    return t ? t->count() : -1;
}

QString lessonFile(Program& p) {
    lessons::Outline outline(p.workspace);
    outline.load();
    return outline.sectionFolder(QStringLiteral("语文"), QStringLiteral("第一章"),
                                 QStringLiteral("第一节")) +
           QStringLiteral("/a.txt");
}
// 语文 / 第一章 / 第一节 holding a.txt, selected as the last run left it.
void seedLessons(Program& p) {
    lessons::Outline outline(p.workspace);
    outline.load();
    QCOMPARE(outline.addBook(QStringLiteral("语文")), lessons::Result::Done);
    QCOMPARE(outline.addChapter(0, QStringLiteral("第一章")), lessons::Result::Done);
    QCOMPARE(outline.addSection(0, 0, QStringLiteral("第一节")), lessons::Result::Done);
    writeFile(lessonFile(p), "课件");
    startup::writeOutlineSelection(p.workspace, {0, 0, 0});
}
LessonsPage* lessonsPage(Program& p) {
    return p.mainPage<LessonsPage>(MainWindow::PageLessons);
}
bool lessonKept(Program& p) {
    return QFile::exists(lessonFile(p));
}

QString toolFile(Program& p) {
    return p.workspace.toolsArea() + QStringLiteral("/常用/a.txt");
}

// Opens the vault with `password`.
VaultPage* openVault(Program& p, const QString& password = QStringLiteral("246813")) {
    p.prompter.inputs.enqueue(password);
    return p.residentPage<VaultPage>(ResidentWindow::Vault);
}
QStringList vaultsSetAside(Program& p) {
    return QDir(QFileInfo(p.workspace.vaultTable()).absolutePath())
        .entryList({QStringLiteral("*_无法打开*")}, QDir::Files);
}
bool forgeSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

class QuestionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void enterKeepsEverything_data();
    void enterKeepsEverything();
};

void QuestionsTest::initTestCase() {
    // Files the program deletes go to a trash of the test's own.
    static QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
}

void QuestionsTest::enterKeepsEverything_data() {
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Prompter::Buttons>("buttons");
    QTest::addColumn<Prompter::Answer>("safe");
    using B = Prompter::Buttons;
    using A = Prompter::Answer;
    const auto nothing = [](Program&) {};

    // 我的工具
    QTest::newRow("删除选项卡")
        << Scenario{
               [](Program& p) {
                   tooltabs::ensureStorage(p.workspace);
                   tooltabs::addTab(p.workspace, QStringLiteral("报表"));
               },
               [](Program& p) {
                   auto* page = p.mainPage<ToolsPage>(MainWindow::PageTools);
                   p.find<QTabBar>(page, QStringLiteral("我的工具_选择夹"))->setCurrentIndex(1);
                   p.menu(page, QStringLiteral("我的工具_选择夹"), QStringLiteral("删除"));
               },
               [](Program& p) {
                   return QFileInfo(p.workspace.toolsArea() + QStringLiteral("/报表")).isDir();
               }}
        << QStringLiteral("您确认要删除：《报表》选项卡？这样会把此卡下的所有文件都删除！")
        << QStringLiteral("提示！") << B::OkCancel << A::Cancel;
    QTest::newRow("删除工具，没有回收站")
        << Scenario{[](Program& p) { writeFile(toolFile(p), "工具"); },
                    [](Program& p) {
                        auto* page = p.mainPage<ToolsPage>(MainWindow::PageTools);
                        page->setTrash([](const QString&) { return false; });
                        page->refreshList();
                        p.selectRow(page, QStringLiteral("我的工具_超级列表框"), 0);
                        QSignalSpy removed(page, &ToolsPage::removeFinished);
                        p.menu(page, QStringLiteral("我的工具_超级列表框"), QStringLiteral("删除"));
                        QVERIFY(removed.count() > 0 || removed.wait(30000));
                    },
                    [](Program& p) { return QFile::exists(toolFile(p)); },
                    [](Program& p) { return QDir::toNativeSeparators(toolFile(p)); }}
        << QStringLiteral("以下内容无法移到回收站，删除后将无法恢复：\n%1\n\n要永久删除吗？")
        << QStringLiteral("提示！") << B::YesNo << A::No;

    // 班级管理
    QTest::newRow("删除学生")
        << Scenario{seedRoster,
                    [](Program& p) {
                        auto* page = p.mainPage<ClassPage>(MainWindow::PageClass);
                        p.selectRow(page, QStringLiteral("班级管理_花名册_超级列表框"), 1);
                        p.menu(page, QStringLiteral("班级管理_花名册"), QStringLiteral("删除学生"));
                    },
                    [](Program& p) { return rosterSize(p) == 2; }}
        << QStringLiteral("是否删除第2行的学生“李四”？") << QStringLiteral("删除学生") << B::YesNo
        << A::No;
    QTest::newRow("导入花名册")
        << Scenario{
               [](Program& p) {
                   seedRoster(p);
                   QVERIFY(sheets::write(p.shell.desktop + QStringLiteral("/三人.xlsx"),
                                         sheets::roster(3, 101)));
               },
               [](Program& p) {
                   auto* page = p.mainPage<ClassPage>(MainWindow::PageClass);
                   p.prompter.openFiles.enqueue(p.shell.desktop + QStringLiteral("/三人.xlsx"));
                   p.click(page, QStringLiteral("班级管理_花名册_超级按钮_导入花名册"));
                   p.settle();
               },
               [](Program& p) { return rosterSize(p) == 2; }}
        << QStringLiteral(
               "将用 3 名学生替换2024上期的 2 名学生。\n原有名单将被导入的名单取代，"
               "是否导入？")
        << QStringLiteral("导入花名册") << B::YesNo << A::No;
    QTest::newRow("删除请假记录")
        << Scenario{seedRoster,
                    [](Program& p) {
                        auto* leave = p.residentPage<LeavePage>(ResidentWindow::Leave);
                        auto* students = p.find<QTreeWidget>(
                            leave, QStringLiteral("常驻窗口_请假_超级列表框_学生列表"));
                        students->setCurrentItem(students->topLevelItem(1));
                        leave->chooseStudent();
                        p.find<QLineEdit>(leave, QStringLiteral("常驻窗口_请假_编辑框_结束时"))
                            ->setText(QStringLiteral("10"));
                        p.click(leave, QStringLiteral("常驻窗口_请假_超级按钮_请假"));
                        auto* page = p.mainPage<ClassPage>(MainWindow::PageClass);
                        p.selectRow(page, QStringLiteral("班级管理_请假管理_超级列表框"), 0);
                        p.menu(page, QStringLiteral("班级管理_请假管理"), QStringLiteral("删除"));
                    },
                    [](Program& p) { return count(p.workspace.leaveTable(kSemester)) == 1; }}
        << QStringLiteral(
               "确定要删除李四的请假记录（3月15日9时5分至3月15日10时5分，请假中...）"
               "吗？删除后无法恢复！")
        << QStringLiteral("提示") << B::OkCancel << A::Cancel;

    // 备课管理
    const auto lessonMenu = [](const char* menu, const char* item) {
        return [menu, item](Program& p) {
            p.menu(lessonsPage(p), QString::fromUtf8(menu), QString::fromUtf8(item));
        };
    };
    QTest::newRow("删除书本") << Scenario{seedLessons, lessonMenu("备课管理_书名", "删除"),
                                          lessonKept}
                              << QStringLiteral("确定要删除《语文》此书！删除后不可恢复！")
                              << QStringLiteral("信息：") << B::YesNoCancel << A::No;
    QTest::newRow("删除章") << Scenario{seedLessons, lessonMenu("备课管理_章名", "删除"),
                                        lessonKept}
                            << QStringLiteral("确定要删除《语文\\第一章》此章！删除后不可恢复！")
                            << QStringLiteral("信息：") << B::YesNoCancel << A::No;
    QTest::newRow("删除节") << Scenario{seedLessons, lessonMenu("备课管理_节名", "删除"),
                                        lessonKept}
                            << QStringLiteral(
                                   "确定要删除《语文\\第一章\\第一节》此节内容！删除后不可恢复！")
                            << QStringLiteral("信息：") << B::YesNoCancel << A::No;
    QTest::newRow("删除课件，没有回收站")
        << Scenario{seedLessons,
                    [](Program& p) {
                        LessonsPage* page = lessonsPage(p);
                        page->setTrashFunction([](const QString&) { return false; });
                        p.selectRow(page, QStringLiteral("备课管理_超级列表框_课件"), 0);
                        QSignalSpy done(page, &LessonsPage::workFinished);
                        p.menu(page, QStringLiteral("备课管理_文件"), QStringLiteral("删除"));
                        QVERIFY(done.count() > 0 || done.wait(30000));
                    },
                    lessonKept}
        << QStringLiteral("以下文件无法移到回收站，要永久删除吗？删除后不可恢复！\n\na.txt")
        << QStringLiteral("信息：") << B::YesNo << A::No;
    QTest::newRow("复制到桌面，替换同名文件")
        << Scenario{[](Program& p) {
                        seedLessons(p);
                        writeFile(p.shell.desktop + QStringLiteral("/a.txt"), "桌面上的");
                    },
                    [](Program& p) {
                        LessonsPage* page = lessonsPage(p);
                        p.selectRow(page, QStringLiteral("备课管理_超级列表框_课件"), 0);
                        p.menu(page, QStringLiteral("备课管理_文件"), QStringLiteral("复制到桌面"));
                        QTest::qWait(50);
                    },
                    [](Program& p) {
                        QFile f(p.shell.desktop + QStringLiteral("/a.txt"));
                        return f.open(QIODevice::ReadOnly) && f.readAll() == "桌面上的";
                    }}
        << QStringLiteral("《  a.txt  》此文件已经存在：是 = 替换!，否 = 什么都不做......!")
        << QStringLiteral("提示") << B::YesNo << A::No;

    // 常驻窗口
    QTest::newRow("删除备忘")
        << Scenario{nothing,
                    [](Program& p) {
                        auto* page = p.residentPage<MemoPage>(ResidentWindow::Memo);
                        p.find<QComboBox>(page, QStringLiteral("常驻窗口_备忘_组合框_主题"))
                            ->setEditText(QStringLiteral("考务会"));
                        p.find<QDateEdit>(page, QStringLiteral("常驻窗口_备忘_日期框_日期"))
                            ->setDate(QDate(2024, 3, 15));
                        p.find<QLineEdit>(page, QStringLiteral("常驻窗口_备忘_编辑框_时"))
                            ->setText(QStringLiteral("11"));
                        p.find<QLineEdit>(page, QStringLiteral("常驻窗口_备忘_编辑框_分"))
                            ->setText(QStringLiteral("5"));
                        p.click(page, QStringLiteral("常驻窗口_备忘_超级按钮_添加备忘"));
                        p.selectRow(page, QStringLiteral("常驻窗口_备忘_超级列表框_备忘列表"), 0);
                        p.click(page, QStringLiteral("常驻窗口_备忘_超级按钮_删除备忘"));
                    },
                    [](Program& p) { return count(p.workspace.memoTable()) == 1; }}
        << QStringLiteral("确定要删除备忘“考务会”（2024年3月15日11时5分）吗？删除后无法恢复！")
        << QStringLiteral("信息：") << B::OkCancel << A::Cancel;
    const auto overtime = [](const char* item) {
        return [item](Program& p) {
            auto* page = p.residentPage<OvertimePage>(ResidentWindow::Overtime);
            p.find<QDateEdit>(page, QStringLiteral("常驻窗口_加班_日期框_加班日期"))
                ->setDate(QDate(2024, 3, 11));
            for (QCheckBox* box : page->findChildren<QCheckBox*>())
                box->setChecked(box->text() == QStringLiteral("第一节") ||
                                box->text() == QStringLiteral("晚二"));
            p.click(page, QStringLiteral("常驻窗口_加班_超级按钮_加班_添加"));
            p.selectRow(page, QStringLiteral("常驻窗口_加班_超级列表框_加班列表"), 0);
            p.menu(page, QStringLiteral("加班"), QString::fromUtf8(item));
        };
    };
    const auto overtimeKept = [](Program& p) { return count(p.workspace.overtimeTable()) == 1; };
    QTest::newRow("删除加班记录")
        << Scenario{nothing, overtime("删除"), overtimeKept}
        << QStringLiteral(
               "确定要删除2024年3月11日（星期一，课后服务，2节）的加班记录吗？"
               "删除后无法恢复！")
        << QStringLiteral("信息：") << B::OkCancel << A::Cancel;
    QTest::newRow("清空加班")
        << Scenario{nothing, overtime("清空加班"), overtimeKept}
        << QStringLiteral("确定要清空加班记录？全部1条加班记录都将删除，清空后无法恢复！")
        << QStringLiteral("信息：") << B::OkCancel << A::Cancel;

    // 密码箱
    QTest::newRow("删除帐号密码")
        << Scenario{nothing,
                    [](Program& p) {
                        VaultPage* page = openVault(p);
                        p.find<QLineEdit>(page, QStringLiteral("常驻窗口_密码箱_编辑框_网站应用"))
                            ->setText(QStringLiteral("站"));
                        p.find<QLineEdit>(page, QStringLiteral("常驻窗口_密码箱_编辑框_账号"))
                            ->setText(QStringLiteral("acc"));
                        p.click(page, QStringLiteral("常驻窗口_密码箱_超级按钮_添加帐号密码"));
                        p.selectRow(page, QStringLiteral("常驻窗口_密码箱_超级列表框_账号密码"), 0);
                        p.menu(page, QStringLiteral("账号密码"), QStringLiteral("删除"));
                    },
                    [](Program& p) {
                        return count(p.workspace.vaultTable(), QStringLiteral("246813")) == 1;
                    }}
        << QStringLiteral(
               "确定要删除第 1 条帐号密码（网站应用“站”，账号“acc”）吗？\n删除后无法恢复。")
        << QStringLiteral("删除帐号密码") << B::YesNo << A::No;
    QTest::newRow("密码箱打不开，另存并新建")
        << Scenario{[](Program& p) {
                        const QString config = p.workspace.configFile();
                        QVERIFY(vault::changeAccessPassword(config, p.workspace.vaultTable(),
                                                            QStringLiteral("我的密码"))
                                    .ok);
                        QVERIFY(Table::open(p.workspace.vaultTable(), QStringLiteral("我的密码"))
                                    ->append({QStringLiteral("站")}));
                        // The stored access password is damaged.
                        QVERIFY(profile::write(config, QStringLiteral("初始化"),
                                               QStringLiteral("数据"), QStringLiteral("damaged!")));
                    },
                    [](Program& p) { openVault(p); },
                    [](Program& p) {
                        return vaultsSetAside(p).isEmpty() &&
                               count(p.workspace.vaultTable(), QStringLiteral("我的密码")) == 1;
                    }}
        << QStringLiteral(
               "配置文件中保存的访问密码已损坏，输入的密码也打不开密码箱。如果记得原来的"
               "访问密码，请选“否”，再次进入密码箱时输入它。\n\n"
               "是否把它另存为备份，并建立一个新的空密码箱？")
        << QStringLiteral("密码箱") << B::YesNo << A::No;
    QTest::newRow("密码箱损坏，转存到新的密码箱")
        << Scenario{
               [](Program& p) {
                   const QString path = p.workspace.vaultTable();
                   {
                       auto t = Table::open(path, QStringLiteral("246813"));
                       QVERIFY(t->appendMany(
                           {{QStringLiteral("站1"), QStringLiteral("a"), QStringLiteral("pw1")},
                            {QStringLiteral("站2"), QStringLiteral("b"), QStringLiteral("pw2")},
                            {QStringLiteral("站3"), QStringLiteral("c"), QStringLiteral("pw3")}}));
                   }
                   // Record 2's login password moved into record 3: it no longer opens there.
                   QVERIFY(forgeSql(path,
                                    "UPDATE records SET f3=(SELECT f3 FROM records WHERE "
                                    "id=2) WHERE id=3"));
               },
               [](Program& p) { openVault(p); },
               [](Program& p) { return vaultsSetAside(p).isEmpty(); }}
        << QStringLiteral(
               "密码箱数据库已损坏：有 1 项内容无法解密，其余内容完好。\n\n"
               "是否把能读出的 3 条帐号密码转存到一个新的密码箱？"
               "损坏的原文件会另存为备份，不会删除。\n"
               "选“否”则只显示能读出的内容，不能修改，但可以导出。")
        << QStringLiteral("密码箱") << B::YesNo << A::No;
}

void QuestionsTest::enterKeepsEverything() {
    QFETCH(Scenario, scenario);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(Prompter::Buttons, buttons);
    QFETCH(Prompter::Answer, safe);
    Program p;
    scenario.setUp(p);
    QVERIFY(p.start());
    p.prompter.reset();
    // Every question is answered as Enter answers it.
    p.prompter.pressEnter = true;
    scenario.act(p);
    QVERIFY(!p.prompter.messages.isEmpty());
    const TestPrompter::Shown& asked = p.prompter.messages.last();
    QCOMPARE(asked.text, scenario.arg ? text.arg(scenario.arg(p)) : text);
    QCOMPARE(asked.title, title);
    QCOMPARE(asked.buttons, buttons);
    QCOMPARE(asked.defaultAnswer, std::optional(safe));
    QCOMPARE(p.prompter.messages.size(), 1);
    QVERIFY(scenario.kept(p));
}

QTEST_MAIN(QuestionsTest)
#include "tst_questions.moc"
