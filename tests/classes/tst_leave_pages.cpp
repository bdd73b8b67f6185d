// The leave register on screen (offscreen platform): the resident window's "请假" page, the main
// window's "请假管理" list with its menu, and how the two follow the roster box through the
// program-wide state.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "classes/ClassPage.h"
#include "classes/LeaveList.h"
#include "classes/LeavePage.h"
#include "classes/LeaveRules.h"
#include "classes/LeaveTable.h"
#include "classes/RosterImport.h"
#include "classes/RosterRules.h"
#include "frame/MainState.h"
#include "resident/ResidentWindow.h"
#include "support/DamagedTable.h"
#include "support/HeldOpen.h"
#include "support/TestContext.h"
#include "workbook/FileLock.h"
#include "workbook/Workbook.h"
#include "workspace/WorkspaceSetup.h"

namespace {

// The semester whose roster table Pages fills at start-up and whose leave table leaveRecords reads
// when no semester is given.
const QString kNow = QStringLiteral("2024上期");  // the running semester on 15 March 2024
// A semester that has no leave table when a test starts, which
// olderSemesterInTheRosterBoxTakesTheLeave checks before it enters leave there.
const QString kOlder = QStringLiteral("2023下期");

// Builds one roster record per name, in list order. Only the name and gender boxes are filled, so
// every other field stays an empty string.
QList<Record> rosterOf(const QStringList& names) {
    QList<Record> out;
    for (int i = 0; i < names.size(); ++i) {
        // Sizing the list to roster::kFieldCount makes every field index valid before the two
        // assignments below, and fills the rest with empty strings.
        QStringList boxes(roster::kFieldCount);
        boxes[roster::Name] = names.at(i);
        boxes[roster::Gender] = QStringLiteral("男");
        // Numbers start at 1, so three names get the numbers 1, 2 and 3.
        out << roster::recordFromBoxes(i + 1, boxes);
    }
    return out;
}

// numberedNames(3) gives 学生1, 学生2 and 学生3. Counting from 1 is why index 119 of a 120-name roster
// reads 学生120.
QStringList numberedNames(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("学生%1").arg(i);
    return names;
}

// Reads one column of the top-level rows, top to bottom. Child items are not visited.
QStringList texts(const QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}
// The model-view twin of the overload above. It reads the display text of each row under the root,
// so either kind of list compares against a QStringList in the same way.
QStringList texts(const QTreeView* list, int column) {
    QStringList out;
    const QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
    return out;
}

// The class page and the leave page on one program-wide state, as the two windows have them,
// started on 15 March 2024 at 9:05.
struct Pages : TestContext {
    // The one state object shared by both pages. A rosterChanged emitted on it reaches the leave
    // page, as it does between the two real windows.
    MainState state;
    std::unique_ptr<ClassPage> classPage;
    std::unique_ptr<QWidget> resident;  // stands in for the resident window
    // Owned by resident through Qt's parent-child link, so this pointer stays valid only as long
    // as resident does.
    LeavePage* leavePage = nullptr;

    explicit Pages(const QStringList& names = {QStringLiteral("张三"), QStringLiteral("李四"),
                                               QStringLiteral("王小明")}) {
        QVERIFY(setup::firstRunSetUp(workspace, tw.workDir()).ok);
        workspace.loadAreas();
        shell.desktop = tw.root() + QStringLiteral("/desktop");
        QDir().mkpath(shell.desktop);
        // The clock is set before either page starts, so startUp presets the time boxes to 9 and 5
        // and the date boxes to 15 March.
        clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 5)));
        // The roster is written to the running semester's table before the pages start, so their
        // startUp reads these names.
        QVERIFY(roster::replaceRoster(workspace.rosterTable(kNow), rosterOf(names)));
        classPage = std::make_unique<ClassPage>(context, state);
        classPage->resize(700, 500);
        classPage->startUp();
        resident = std::make_unique<QWidget>();
        leavePage = new LeavePage(context, state, resident.get());
        leavePage->startUp();
    }

    // Finds a control by object name anywhere under w. A missing name calls qFatal, which stops
    // the whole test run rather than failing one check, so a renamed control cannot go unnoticed.
    template <typename T>
    T* on(QWidget* w, const char* name) const {
        T* child = w->findChild<T*>(QString::fromUtf8(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }
    QTreeWidget* students() const {
        return on<QTreeWidget>(leavePage, "常驻窗口_请假_超级列表框_学生列表");
    }
    QTreeWidget* chosen() const {
        return on<QTreeWidget>(leavePage, "常驻窗口_请假_超级列表框_请假学生");
    }
    QLineEdit* box(const char* name) const { return on<QLineEdit>(leavePage, name); }
    QCheckBox* contact(const char* name) const { return on<QCheckBox>(leavePage, name); }
    QComboBox* reason() const { return on<QComboBox>(leavePage, "常驻窗口_请假_组合框_请假事由"); }
    QTreeView* leaveList() const {
        return on<QTreeView>(classPage.get(), "班级管理_请假管理_超级列表框");
    }
    QComboBox* rosterBox() const {
        return on<QComboBox>(classPage.get(), "班级管理_花名册_组合框_学期");
    }

    // For each name, makes the exact-match row current and calls chooseStudent, as a teacher
    // selecting a row and adding it would. If a name is missing, QVERIFY returns early and the
    // names after it are not chosen.
    void choose(const QStringList& names) {
        for (const QString& name : names) {
            const auto found = students()->findItems(name, Qt::MatchExactly);
            QVERIFY(!found.isEmpty());
            students()->setCurrentItem(found.first());
            leavePage->chooseStudent();
        }
    }
    // Clicks the button instead of calling enterLeave, so the entry goes through the same signal a
    // teacher's click does.
    void pressEnter() { on<QPushButton>(leavePage, "常驻窗口_请假_超级按钮_请假")->click(); }
    // Chooses students, moves the end an hour on and presses "请  假".
    void enterLeave(const QStringList& names) {
        choose(names);
        // The start stays at the preset 9:05, so the period runs from 9:05 to 10:05. That is the
        // "3月15日10时5分" that leaveListColumnsAndMenu expects.
        box("常驻窗口_请假_编辑框_结束时")->setText(QStringLiteral("10"));
        pressEnter();
    }
    void selectLeaveRow(int row) {
        // Sets the current index on column 0. The list's menu actions work on that row.
        leaveList()->setCurrentIndex(leaveList()->model()->index(row, 0));
    }
    // Triggers the first menu action whose text matches. With no match, QFAIL records the failure
    // and returns.
    void menu(const QString& item) {
        for (QAction* a : classPage->leaveList()->menu()->actions())
            if (a->text() == item) return a->trigger();
        QFAIL("no such menu item");
    }
    QList<Record> leaveRecords(const QString& semester = kNow) const {
        // A missing table and an unreadable one both come back as an empty list here, so callers
        // cannot tell the two apart.
        return leave::load(workspace.leaveTable(semester)).value_or(QList<Record>{});
    }
    // Column 6 is the "销假时间" column. value() gives an empty string for a row that is not there.
    QString returned(int row) const { return texts(leaveList(), 6).value(row); }
};

// A finished workspace whose start-up roster holds 张三 and 李四, and the program's windows
// started on it, the main window in the tray.
struct Windows : TestContext {
    std::unique_ptr<MainWindow> window;
    // Returns a bool instead of using QVERIFY, because QVERIFY expands to a bare return, which
    // only works in a void function. Callers wrap the call in QVERIFY.
    bool start() {
        if (!setup::firstRunSetUp(workspace, tw.workDir()).ok) return false;
        workspace.loadAreas();
        if (!roster::replaceRoster(workspace.rosterTable(kNow),
                                   rosterOf({QStringLiteral("张三"), QStringLiteral("李四")})))
            return false;
        MainWindow::Options options;
        options.trayAvailable = true;
        options.useHotKey = false;
        window = std::make_unique<MainWindow>(context, options);
        if (!window->startUp()) return false;
        // Hiding the window makes backOnLeaveListOf's isVisible check show that entering leave
        // brought the window back.
        window->hide();
        return true;
    }
};

// "请  假" for the student in `row` of the leave page's list, until 23 o'clock today.
void enterLeaveFor(LeavePage* page, int row) {
    // Like Pages::enterLeave, but on a page this file did not build. It calls enterLeave directly
    // rather than clicking, and sets the end hour to 23 so the period is not empty.
    auto* students =
        page->findChild<QTreeWidget*>(QStringLiteral("常驻窗口_请假_超级列表框_学生列表"));
    students->setCurrentItem(students->topLevelItem(row));
    page->chooseStudent();
    page->findChild<QLineEdit*>(QStringLiteral("常驻窗口_请假_编辑框_结束时"))
        ->setText(QStringLiteral("23"));
    page->enterLeave();
}

// The main window came back on the class page's leave list, which holds only `name`.
bool backOnLeaveListOf(MainWindow& window, ClassPage* classPage, const QString& name) {
    // All four must hold: the window is shown, the navigation is on the class page, the class
    // page's tab is the leave list, and the name column holds exactly the one name.
    return window.isVisible() &&
           window.navigation()->currentIndex() == int(MainWindow::PageClass) &&
           classPage->findChild<QTabWidget*>(QStringLiteral("班级管理_选择夹"))->currentWidget() ==
               classPage->leaveList() &&
           texts(classPage->leaveList()->list(), 1) == QStringList{name};
}

}  // namespace

// QtTest runs each private slot below as its own test. Each slot builds its own Pages or Windows,
// so no widgets carry over from one test to the next.
class LeavePagesTest : public QObject {
    Q_OBJECT

private slots:
    void refreshOffersTheRosterAndPresetsTheBoxes();
    void choosingAStudentTwiceKeepsOneRow();
    void checksShowTheirMessageAndWriteNothing();
    void threeStudentsWithATypedReason();
    void olderSemesterInTheRosterBoxTakesTheLeave();
    void leaveListColumnsAndMenu();
    void returnAtNineAndTwice();
    void deleteNeedsARowAndClosesTheGap();
    void lockedWorkbookStopsTheReturn();
    void exportWritesTheListAsShown();
    void throughTheWindows();
    void leaveEnteredBeforeTheClassPageWasOpened();
    void reasonOfBlanksIsRefused();
    void datesFollowTheDay();
    void newLeaveIsSelectedAndScrolledIntoView();
    void columnsFitTheirContent();
    void deleteAsksFirst();
    void unreadableTableGetsNothingWritten();
};

void LeavePagesTest::refreshOffersTheRosterAndPresetsTheBoxes() {
    Pages p(numberedNames(120));  // every student of a large class, not only the first 100
    // With 120 students, the check on row 119 shows that the list keeps rows past 100.
    QCOMPARE(p.students()->topLevelItemCount(), 120);
    QCOMPARE(p.students()->topLevelItem(119)->text(0), QStringLiteral("学生120"));
    // Both hour boxes take the hour of 9:05, and the minute boxes below take 5 with no leading
    // zero.
    for (const char* name : {"常驻窗口_请假_编辑框_请假时", "常驻窗口_请假_编辑框_结束时"})
        QCOMPARE(p.box(name)->text(), QStringLiteral("9"));
    for (const char* name : {"常驻窗口_请假_编辑框_请假分", "常驻窗口_请假_编辑框_结束分"})
        QCOMPARE(p.box(name)->text(), QStringLiteral("5"));
    QVERIFY(p.contact("常驻窗口_请假_选择框_办公室电话")->isChecked());
    QCOMPARE(p.reason()->currentText(), QStringLiteral("普通感冒"));
    QCOMPARE(p.reason()->count(), 4);
    QCOMPARE(p.on<QDateEdit>(p.leavePage, "常驻窗口_请假_日期框_请假结束日期")->date(),
             QDate(2024, 3, 15));

    // The leave box's semester names the workbook copy; an existing copy is never replaced.
    const QString copy = leave::workbookPath(p.workspace, kNow);
    // A readable first sheet shows that start-up already wrote the semester's workbook copy.
    // Overwriting it with plain text lets the check at the end see whether a refresh replaced it.
    QVERIFY(workbook::readFirstSheet(copy).ok());
    QFile f(copy);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("teacher's notes");
    f.close();

    // A roster change keeps the chosen students, the reason, the dates and the time the teacher
    // typed; the time boxes not typed into show the time of now.
    p.choose({QStringLiteral("学生7")});
    p.reason()->setEditText(QStringLiteral("牙痛"));
    p.contact("常驻窗口_请假_选择框_办公室电话")->setChecked(false);
    p.box("常驻窗口_请假_编辑框_结束时")->setText(QStringLiteral("18"));
    p.box("常驻窗口_请假_编辑框_请假分")->setText(QStringLiteral("30"));
    // The clock moves to 14:00 before the roster change, so the boxes nobody typed into show 14
    // and 0, while the typed 18 and 30 stay.
    p.clock.set(QDateTime(QDate(2024, 3, 15), QTime(14, 0)));
    // Emitting the signal directly is enough, because the leave page follows the roster through
    // the shared state.
    emit p.state.rosterChanged();
    QCOMPARE(texts(p.chosen(), 0), QStringList{QStringLiteral("学生7")});
    QCOMPARE(p.reason()->currentText(), QStringLiteral("牙痛"));
    QCOMPARE(p.box("常驻窗口_请假_编辑框_结束时")->text(), QStringLiteral("18"));
    QCOMPARE(p.box("常驻窗口_请假_编辑框_请假分")->text(), QStringLiteral("30"));
    QCOMPARE(p.box("常驻窗口_请假_编辑框_请假时")->text(), QStringLiteral("14"));
    QCOMPARE(p.box("常驻窗口_请假_编辑框_结束分")->text(), QStringLiteral("0"));
    // The office-phone box was unticked above but is ticked again, so the contact boxes go back to
    // their preset on a roster change even though the typed values stay.
    QVERIFY(p.contact("常驻窗口_请假_选择框_办公室电话")->isChecked());
    // The file still holds the text written above, so the refresh left the existing copy alone.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("teacher's notes"));
}

void LeavePagesTest::choosingAStudentTwiceKeepsOneRow() {
    Pages p;
    p.choose({QStringLiteral("李四"), QStringLiteral("张三"), QStringLiteral("李四")});
    // The second 李四 adds no row, and the rows keep the order of first choice.
    QCOMPARE(texts(p.chosen(), 0), (QStringList{QStringLiteral("李四"), QStringLiteral("张三")}));

    p.chosen()->setCurrentItem(p.chosen()->topLevelItem(0));
    p.leavePage->unchooseStudent();
    QCOMPARE(texts(p.chosen(), 0), QStringList{QStringLiteral("张三")});
    // clearSelection leaves the current item in place, so this step shows that unchoosing follows
    // the selection, not the current item.
    p.chosen()->clearSelection();
    p.leavePage->unchooseStudent();  // nothing selected: nothing goes
    QCOMPARE(p.chosen()->topLevelItemCount(), 1);

    // The chosen list's menu: "删除" takes the row off, "住校生" has nothing to do here.
    auto* menu = p.on<QMenu>(p.leavePage, "请假学生");
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("住校生"));
    QVERIFY(!menu->actions().at(0)->isEnabled());
    p.chosen()->setCurrentItem(p.chosen()->topLevelItem(0));
    // Action 1 is "删除", taken by position after the count and first-item checks above.
    menu->actions().at(1)->trigger();
    QCOMPARE(p.chosen()->topLevelItemCount(), 0);
}

void LeavePagesTest::checksShowTheirMessageAndWriteNothing() {
    Pages p;
    p.pressEnter();
    // Pressing with no students chosen is refused with kNoStudents, under the leave title.
    QCOMPARE(p.prompter.lastText(), leave::kNoStudents);
    QCOMPARE(p.prompter.lastTitle(), leave::kTitle);

    // Start and end both today at the preset 9:05: no period.
    p.choose({QStringLiteral("张三")});
    p.pressEnter();
    QCOMPARE(p.prompter.lastText(), leave::kBadPeriod);

    // Only the end minute changed from 5 to 05: the texts differ, the entry goes in.
    p.box("常驻窗口_请假_编辑框_结束分")->setText(QStringLiteral("05"));
    p.pressEnter();
    // Two messages in total: the two refusals above. The successful entry adds none.
    QCOMPARE(p.prompter.messages.size(), 2);
    QCOMPARE(p.leaveRecords().size(), 1);
    QCOMPARE(p.chosen()->topLevelItemCount(), 0);

    // A remark longer than its field is refused, not cut; the chosen students stay.
    p.choose({QStringLiteral("李四")});
    // At two or more bytes a character, 128 characters come to at least 256 bytes, which is past
    // the 255 the message names.
    p.box("常驻窗口_请假_编辑框_备注")->setText(QString(128, QChar(u'注')));
    p.pressEnter();
    QVERIFY(p.prompter.lastText().contains(QStringLiteral("“备注”最长255个字节")));
    QCOMPARE(p.leaveRecords().size(), 1);
    QCOMPARE(p.chosen()->topLevelItemCount(), 1);
}

void LeavePagesTest::threeStudentsWithATypedReason() {
    Pages p;
    // One earlier record for 赵一 goes straight into the table, so the three new rows must take
    // numbers 2 to 4 after it.
    QVERIFY(leave::enter(p.workspace.leaveTable(kNow), {{QStringLiteral("赵一")},
                                                        QStringLiteral("发烧"),
                                                        QDate(2024, 3, 1),
                                                        "8",
                                                        "0",
                                                        QDate(2024, 3, 2),
                                                        "8",
                                                        "0",
                                                        {true},
                                                        {}}));
    // The spy is made before the entry, so it counts only the show request caused by this entry.
    QSignalSpy shown(p.classPage.get(), &MainPage::showRequested);
    p.reason()->setEditText(QStringLiteral("牙痛"));
    p.contact("常驻窗口_请假_选择框_办公室电话")->setChecked(false);
    // With office off and these two on, the contact text is "+家长微信联系+学生的电话联系": each ticked box
    // adds its text after a "+".
    p.contact("常驻窗口_请假_选择框_家长微信")->setChecked(true);
    p.contact("常驻窗口_请假_选择框_学生电话")->setChecked(true);
    p.box("常驻窗口_请假_编辑框_备注")->setText(QStringLiteral("医院复查"));
    p.enterLeave({QStringLiteral("王小明"), QStringLiteral("张三"), QStringLiteral("李四")});
    QVERIFY2(p.prompter.messages.isEmpty(), qPrintable(p.prompter.lastText()));

    const QList<Record> records = p.leaveRecords();
    // Four rows: the earlier record plus the three new ones.
    QCOMPARE(records.size(), 4);
    const QStringList names{QStringLiteral("王小明"), QStringLiteral("张三"),
                            QStringLiteral("李四")};
    for (int j = 0; j < 3; ++j) {
        // Adding 1 skips 赵一's row. The numbers run 2, 3, 4 in the order the students were chosen,
        // so 王小明, who is last in the roster, comes first.
        const Record& r = records.at(j + 1);
        QCOMPARE(r.at(leave::Number).toInt(), j + 2);
        QCOMPARE(r.at(leave::Student).toString(), names.at(j));
        QCOMPARE(r.at(leave::Reason).toString(), QStringLiteral("牙痛"));
        QCOMPARE(r.at(leave::Contact).toString(), QStringLiteral("+家长微信联系+学生的电话联系"));
        QCOMPARE(r.at(leave::Remarks).toString(), QStringLiteral("医院复查"));
    }
    // The chosen list empties, the other boxes keep their contents for the next entry.
    QCOMPARE(p.chosen()->topLevelItemCount(), 0);
    QCOMPARE(p.reason()->currentText(), QStringLiteral("牙痛"));
    QCOMPARE(p.box("常驻窗口_请假_编辑框_备注")->text(), QStringLiteral("医院复查"));

    // The main window is asked forward and shows the leave list with the new rows.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(
        p.classPage->findChild<QTabWidget*>(QStringLiteral("班级管理_选择夹"))->currentWidget(),
        p.classPage->leaveList());
    // The leave list shows the earlier row and then the new ones, which shows it re-read the table
    // after the entry.
    QCOMPARE(texts(p.leaveList(), 1), (QStringList{QStringLiteral("赵一")} + names));
}

void LeavePagesTest::olderSemesterInTheRosterBoxTakesTheLeave() {
    Pages p;
    QVERIFY(!QFileInfo::exists(p.workspace.leaveTable(kOlder)));
    // Choosing the older semester in the roster box decides which semester's leave table the entry
    // goes to.
    p.rosterBox()->setCurrentText(kOlder);
    p.enterLeave({QStringLiteral("张三")});
    QVERIFY2(p.prompter.messages.isEmpty(), qPrintable(p.prompter.lastText()));

    // The table of the older semester is made and takes the leave; the running one stays empty.
    QCOMPARE(p.leaveRecords(kOlder).size(), 1);
    QCOMPARE(p.leaveRecords(kNow).size(), 0);
    QCOMPARE(texts(p.leaveList(), 1), QStringList{QStringLiteral("张三")});

    // 销假 works on the same semester's table.
    p.selectLeaveRow(0);
    p.menu(QStringLiteral("销假"));
    // The clock is still at 9:05, and the return text carries the year: "2024年3月15日9时5分".
    QCOMPARE(p.leaveRecords(kOlder).first().at(leave::Returned).toString(),
             QStringLiteral("2024年3月15日9时5分"));
}

void LeavePagesTest::leaveListColumnsAndMenu() {
    Pages p;
    QTreeView* list = p.leaveList();
    // Eight columns, each checked by title and minimum width. Only column 0 must be exactly 40.
    QCOMPARE(list->model()->columnCount(), 8);
    const QStringList titles{"序号",     "姓名",     "请假事由", "联系家长",
                             "请假时间", "结束时间", "销假时间", "备注"};
    const QList<int> widths{40, 58, 100, 68, 130, 130, 130, 40};
    for (int c = 0; c < 8; ++c) {
        QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), titles.at(c));
        QVERIFY(list->columnWidth(c) >= widths.at(c));
    }
    QCOMPARE(list->columnWidth(0), 40);
    QStringList items;
    for (QAction* a : p.classPage->leaveList()->menu()->actions()) items << a->text();
    QCOMPARE(items, (QStringList{"销假", "导出到桌面", "删除"}));
    // The menu's object name is checked too, alongside its three items in order.
    QCOMPARE(p.classPage->leaveList()->menu()->objectName(), QStringLiteral("班级管理_请假管理"));
    QCOMPARE(p.on<QComboBox>(p.classPage.get(), "班级管理_请假管理_组合框_学期")->currentText(),
             kNow);

    p.enterLeave({QStringLiteral("李四")});
    // The list shows start and planned end without the year: 9:05 and 10:05 from enterLeave.
    QCOMPARE(texts(list, 4), QStringList{QStringLiteral("3月15日9时5分")});
    QCOMPARE(texts(list, 5), QStringList{QStringLiteral("3月15日10时5分")});
    QCOMPARE(texts(list, 6), QStringList{leave::kAway});
}

void LeavePagesTest::returnAtNineAndTwice() {
    Pages p;
    p.enterLeave({QStringLiteral("张三"), QStringLiteral("李四")});
    // The next day at 9:00:00. The return text below becomes "2024年3月16日9时", with no minutes or
    // seconds written when they are zero.
    p.clock.set(QDateTime(QDate(2024, 3, 16), QTime(9, 0, 0)));
    p.selectLeaveRow(1);
    p.menu(QStringLiteral("销假"));
    QVERIFY(p.prompter.messages.isEmpty());
    // Only the selected row 1 is returned. Row 0 still shows kAway.
    QCOMPARE(p.returned(1), QStringLiteral("2024年3月16日9时"));
    QCOMPARE(p.returned(0), leave::kAway);

    // The row stays selected; a second 销假 is refused and changes nothing.
    p.clock.advance(60);
    p.menu(QStringLiteral("销假"));
    QCOMPARE(p.prompter.lastText(), leave::kAlreadyReturned);
    QCOMPARE(p.prompter.lastTitle(), leave::kTitle);
    QCOMPARE(p.leaveRecords().at(1).at(leave::Returned).toString(),
             QStringLiteral("2024年3月16日9时"));

    // Without a selected row nothing is written.
    p.leaveList()->clearSelection();
    // Resetting the prompter means the empty check below sees only what this 销假 shows.
    p.prompter.reset();
    p.menu(QStringLiteral("销假"));
    QVERIFY(p.prompter.messages.isEmpty());
    QCOMPARE(p.leaveRecords().at(0).at(leave::Returned).toString(), leave::kAway);
}

void LeavePagesTest::deleteNeedsARowAndClosesTheGap() {
    Pages p(numberedNames(5));
    p.enterLeave(numberedNames(5));
    p.leaveList()->clearSelection();
    p.menu(QStringLiteral("删除"));
    // The no-row message comes under the default title, unlike the leave messages that use kTitle.
    QCOMPARE(p.prompter.lastText(), leave::kNoRow);
    QCOMPARE(p.prompter.lastTitle(), Prompter::kDefaultTitle);
    QCOMPARE(p.leaveRecords().size(), 5);

    // Deleting row 1 removes 学生2, and the numbers close up to 1 to 4.
    p.selectLeaveRow(1);
    p.menu(QStringLiteral("删除"));
    QCOMPARE(texts(p.leaveList(), 0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(texts(p.leaveList(), 1), (QStringList{"学生1", "学生3", "学生4", "学生5"}));

    // 销假 on the new row 3 returns the student that row shows.
    p.selectLeaveRow(2);
    p.menu(QStringLiteral("销假"));
    // Row 2 of the list and record 2 of the file are both 学生4, so the list and the table agree
    // after the renumbering.
    QCOMPARE(p.leaveRecords().at(2).at(leave::Student).toString(), QStringLiteral("学生4"));
    QVERIFY(p.returned(2) != leave::kAway);
    QCOMPARE(p.returned(1), leave::kAway);
}

void LeavePagesTest::lockedWorkbookStopsTheReturn() {
    Pages p;
    p.enterLeave({QStringLiteral("张三")});
    const QString workbookPath = leave::workbookPath(p.workspace, kNow);
    QVERIFY(QFileInfo::exists(workbookPath));
    // Another program has the semester's leave workbook open.
    HeldOpen other(workbookPath);
    QVERIFY(other.held());

    p.selectLeaveRow(0);
    p.menu(QStringLiteral("销假"));
    // The message names the workbook with native separators after "请先关闭文件：", and the row stays
    // unreturned.
    QCOMPARE(p.prompter.lastText(),
             QStringLiteral("请先关闭文件：") + QDir::toNativeSeparators(workbookPath));
    QCOMPARE(p.prompter.lastTitle(), leave::kTitle);
    QCOMPARE(p.returned(0), leave::kAway);

    QVERIFY(other.release());
    // After release, the same row is still current, and the retried 销假 goes through.
    p.menu(QStringLiteral("销假"));
    QVERIFY(p.returned(0) != leave::kAway);
}

void LeavePagesTest::exportWritesTheListAsShown() {
    Pages p;
    p.enterLeave({QStringLiteral("张三"), QStringLiteral("李四")});
    // The target has no extension. The export adds ".xlsx", which is the file read below.
    const QString target = p.shell.desktop + QStringLiteral("/请假");
    // The queued path answers the save dialog the export opens.
    p.prompter.saveFiles.enqueue(target);
    p.menu(QStringLiteral("导出到桌面"));
    // The export runs through the workbooks queue. Waiting and then processing events delivers any
    // finished message before messages is checked.
    p.workbooks.waitForIdle();
    QCoreApplication::processEvents();
    QVERIFY2(p.prompter.messages.isEmpty(), qPrintable(p.prompter.lastText()));

    const auto read = workbook::readFirstSheet(target + QStringLiteral(".xlsx"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    // A1 holds the title and row 2 the eight headers. Data starts at row 3, so 李四, entered second,
    // is on row 4, and four rows are used in all.
    QCOMPARE(read.grid.cell(QStringLiteral("A1")), QStringLiteral("导出请假数据"));
    QCOMPARE(read.grid.cell(QStringLiteral("A2")), QStringLiteral("序号"));
    QCOMPARE(read.grid.cell(QStringLiteral("H2")), QStringLiteral("备注"));
    QCOMPARE(read.grid.cell(QStringLiteral("B4")), QStringLiteral("李四"));
    QCOMPARE(read.grid.cell(QStringLiteral("G4")), leave::kAway);
    QCOMPARE(read.grid.rowCount, 4);
}

void LeavePagesTest::throughTheWindows() {
    Windows env;
    QVERIFY(env.start());
    MainWindow& window = *env.window;

    ResidentWindow* resident = window.residentWindow();
    QVERIFY(resident);
    // The leave page is reached through the resident window the main window made.
    auto* page = qobject_cast<LeavePage*>(resident->page(ResidentWindow::Leave));
    QVERIFY(page);
    auto* students =
        page->findChild<QTreeWidget*>(QStringLiteral("常驻窗口_请假_超级列表框_学生列表"));
    QCOMPARE(texts(students, 0), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));

    // Deleting a student on the roster reaches the resident window's student list.
    auto* classPage = qobject_cast<ClassPage*>(window.page(MainWindow::PageClass));
    auto* roster = classPage->findChild<QTreeWidget*>(QStringLiteral("班级管理_花名册_超级列表框"));
    roster->setCurrentItem(roster->topLevelItem(0));
    // Deletes the first roster row, 张三, through the roster menu's "删除学生" action.
    for (QAction* a : classPage->findChild<QMenu*>(QStringLiteral("班级管理_花名册"))->actions())
        if (a->text() == QStringLiteral("删除学生")) a->trigger();
    QCOMPARE(texts(students, 0), QStringList{QStringLiteral("李四")});
    // The roster asked before deleting; that question is not part of entering leave.
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("张三")));
    // Clearing the messages lets the check after the entry see only what entering leave showed.
    env.prompter.messages.clear();

    // Leave entered on the resident window: the hidden main window comes back on its leave list.
    enterLeaveFor(page, 0);
    QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.lastText()));
    QVERIFY(backOnLeaveListOf(window, classPage, QStringLiteral("李四")));
}

void LeavePagesTest::leaveEnteredBeforeTheClassPageWasOpened() {
    // The class page waits to be shown; the names it would have read reach the leave page all
    // the same, and entered leave makes the page and shows its leave list.
    Windows env;
    QVERIFY(env.start());
    MainWindow& window = *env.window;
    // No ClassPage exists right after start-up.
    QVERIFY(!window.findChild<ClassPage*>());

    auto* page = qobject_cast<LeavePage*>(window.residentWindow()->page(ResidentWindow::Leave));
    QVERIFY(page);
    auto* students =
        page->findChild<QTreeWidget*>(QStringLiteral("常驻窗口_请假_超级列表框_学生列表"));
    QCOMPARE(texts(students, 0), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    // Row 1 is 李四, since the roster still holds both names here.
    enterLeaveFor(page, 1);
    QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.lastText()));
    auto* classPage = window.findChild<ClassPage*>();
    // Entering leave made the ClassPage and showed it.
    QVERIFY(classPage && classPage->isVisible());
    QVERIFY(backOnLeaveListOf(window, classPage, QStringLiteral("李四")));
}

void LeavePagesTest::reasonOfBlanksIsRefused() {
    Pages p;
    p.choose({QStringLiteral("张三")});
    // Spaces around an ideographic space. Once trimmed, the reason is empty, and the end of 10
    // makes the period valid, so the refusal comes from the reason alone.
    p.reason()->setEditText(QStringLiteral("  \u3000 "));
    p.box("常驻窗口_请假_编辑框_结束时")->setText(QStringLiteral("10"));
    p.pressEnter();
    QCOMPARE(p.prompter.lastText(), leave::kNoReason);
    QVERIFY(p.leaveRecords().isEmpty());
    // The chosen student stays after the refusal, ready for a corrected entry.
    QCOMPARE(p.chosen()->topLevelItemCount(), 1);
}

void LeavePagesTest::datesFollowTheDay() {
    Pages p;  // 15 March 2024, 9:05
    auto* start = p.on<QDateEdit>(p.leavePage, "常驻窗口_请假_日期框_请假起始日期");
    auto* end = p.on<QDateEdit>(p.leavePage, "常驻窗口_请假_日期框_请假结束日期");
    // Left open overnight: the next morning offers the new day.
    p.clock.set(QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1)));
    p.leavePage->pageShown();
    QCOMPARE(start->date(), QDate(2024, 3, 16));
    QCOMPARE(end->date(), QDate(2024, 3, 16));
    // A day the teacher picked stays; the other box follows.
    end->setDate(QDate(2024, 3, 20));
    p.clock.set(QDateTime(QDate(2024, 3, 18), QTime(7, 50)));
    p.leavePage->pageShown();
    QCOMPARE(start->date(), QDate(2024, 3, 18));
    QCOMPARE(end->date(), QDate(2024, 3, 20));
    // An entry made a day later without the page being shown again still takes the new day.
    p.clock.set(QDateTime(QDate(2024, 3, 19), QTime(7, 50)));
    p.enterLeave({QStringLiteral("张三")});
    QVERIFY2(p.prompter.messages.isEmpty(), qPrintable(p.prompter.lastText()));
    QCOMPARE(p.leaveRecords().value(0).value(leave::StartDate).toDateTime().date(),
             QDate(2024, 3, 19));
    QCOMPARE(p.leaveRecords().value(0).value(leave::EndDate).toDateTime().date(),
             QDate(2024, 3, 20));
}

void LeavePagesTest::newLeaveIsSelectedAndScrolledIntoView() {
    Pages p(numberedNames(60));
    // Sixty earlier records fill the list past what a 400-pixel-high view shows, so the two new
    // rows can only be seen after scrolling.
    leave::Entry earlier;
    earlier.students = numberedNames(60);
    earlier.reason = QStringLiteral("发烧");
    earlier.startDate = earlier.endDate = QDate(2024, 3, 1);
    earlier.startHour = earlier.endHour = QStringLiteral("8");
    earlier.startMinute = QStringLiteral("0");
    earlier.endMinute = QStringLiteral("30");
    earlier.contacts.office = true;
    QVERIFY(leave::enter(p.workspace.leaveTable(kNow), earlier));
    p.classPage->resize(700, 400);
    // visualRect needs a laid-out view, so the page is shown and exposed before the checks below.
    p.classPage->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.classPage.get()));

    p.enterLeave({QStringLiteral("学生5"), QStringLiteral("学生6")});
    QVERIFY2(p.prompter.messages.isEmpty(), qPrintable(p.prompter.lastText()));
    QCoreApplication::processEvents();
    QTreeView* list = p.leaveList();
    // 62 rows: the 60 earlier records plus the two new ones, which sit at rows 60 and 61.
    QCOMPARE(list->model()->rowCount(), 62);
    QList<int> selected;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) selected << i.row();
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, (QList<int>{60, 61}));
    const QRect view = list->viewport()->rect();
    for (int row : {60, 61})
        QVERIFY2(view.contains(list->visualRect(list->model()->index(row, 1))),
                 qPrintable(QString::number(row)));

    // 销假 takes the row the teacher clicks among them.
    list->setCurrentIndex(list->model()->index(61, 0));
    p.menu(QStringLiteral("销假"));
    QCOMPARE(p.returned(60), leave::kAway);
    QVERIFY(p.returned(61) != leave::kAway);
}

void LeavePagesTest::columnsFitTheirContent() {
    Pages p;
    // Together with the preset office phone, all four contacts give the longest contact text.
    p.contact("常驻窗口_请假_选择框_班主任电话")->setChecked(true);
    p.contact("常驻窗口_请假_选择框_家长微信")->setChecked(true);
    p.contact("常驻窗口_请假_选择框_学生电话")->setChecked(true);
    const QString remarks = QStringLiteral("下午三点由母亲接回，明天复查后再决定是否返校上课");
    p.box("常驻窗口_请假_编辑框_备注")->setText(remarks);
    p.enterLeave({QStringLiteral("张三")});
    // 23:59:58 keeps both the minutes and the seconds, so the return text "2024年12月28日23时59分58秒"
    // is the longest form.
    p.clock.set(QDateTime(QDate(2024, 12, 28), QTime(23, 59, 58)));
    p.selectLeaveRow(0);
    p.menu(QStringLiteral("销假"));
    QTreeView* list = p.leaveList();
    const QFontMetrics cells(list->font());
    const QString contact = texts(list, 3).value(0);
    QCOMPARE(contact, QStringLiteral("+办公室电话联系+班主任电话联系+家长微信联系+学生的电话联系"));
    // Wide enough for its text, up to the cap; what is still cut shows whole in a tooltip.
    QVERIFY(list->columnWidth(3) >= std::min(360, cells.horizontalAdvance(contact)));
    QVERIFY(list->columnWidth(6) >=
            cells.horizontalAdvance(QStringLiteral("2024年12月28日23时59分58秒")));
    QVERIFY(list->header()->stretchLastSection());
    p.classPage->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.classPage.get()));
    const QRect cell = list->visualRect(list->model()->index(0, 3));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    // Any showing tooltip is cleared first, so QToolTip::text afterwards comes from this help
    // event.
    QToolTip::showText(QPoint(), QString());
    QCoreApplication::sendEvent(list->viewport(), &help);
    // A tooltip is expected only when the column is narrower than its text.
    if (cells.horizontalAdvance(contact) > list->columnWidth(3))
        QCOMPARE(QToolTip::text(), contact);
    QVERIFY(list->columnWidth(7) >= 40);
}

void LeavePagesTest::deleteAsksFirst() {
    Pages p;
    p.enterLeave({QStringLiteral("张三"), QStringLiteral("李四")});
    p.selectLeaveRow(1);
    // The queued Cancel answers the question, so both records stay.
    p.prompter.answers.enqueue(Prompter::Answer::Cancel);
    p.menu(QStringLiteral("删除"));
    const TestPrompter::Shown& asked = p.prompter.messages.last();
    // The question names the student, the period and the return state, which here is kAway's
    // "请假中...".
    QCOMPARE(asked.text, QStringLiteral("确定要删除李四的请假记录（3月15日9时5分至3月15日10时5分，"
                                        "请假中...）吗？删除后无法恢复！"));
    QCOMPARE(asked.buttons, Prompter::Buttons::OkCancel);
    QCOMPARE(asked.defaultAnswer, std::optional(Prompter::Answer::Cancel));
    QCOMPARE(p.leaveRecords().size(), 2);
    // Answering Ok deletes row 1, leaving only 张三.
    p.prompter.answers.enqueue(Prompter::Answer::Ok);
    p.menu(QStringLiteral("删除"));
    QCOMPARE(texts(p.leaveList(), 1), QStringList{QStringLiteral("张三")});
}

void LeavePagesTest::unreadableTableGetsNothingWritten() {
    Pages p;
    p.enterLeave({QStringLiteral("张三"), QStringLiteral("李四")});
    const QString table = p.workspace.leaveTable(kNow);
    // Only 李四's record is damaged. Row 0 (张三) is selected below, yet both actions are refused,
    // because the whole table cannot be read.
    QVERIFY(damageRecordHolding(table, QStringLiteral("李四")));
    // Reads the whole table file, or returns an empty array if it cannot be opened.
    auto bytes = [&table] {
        QFile f(table);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // The list still shows both rows from before the damage (销假 shows the list again).
    for (const char* item : {"删除", "销假"}) {
        p.prompter.reset();
        p.selectLeaveRow(0);
        p.menu(QString::fromUtf8(item));
        // Each action shows the unreadable message first, and the file's bytes stay exactly as
        // before.
        QCOMPARE(p.prompter.messages.value(0).text, Table::unreadableMessage(table));
        QCOMPARE(bytes(), before);
    }
}

// QTEST_MAIN makes a full QApplication, which the widgets and tooltips in these tests need.
QTEST_MAIN(LeavePagesTest)
#include "tst_leave_pages.moc"
