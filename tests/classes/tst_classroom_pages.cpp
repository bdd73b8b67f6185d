// The duty rota tab, the random picker's window and the resident window's duty line on the
// offscreen platform: grouping by hand and in roster order, the month and its export, draws
// without repeats, undo, students on leave, the pick history and its export, and the two buttons
// that bring up one picker.
#include <QApplication>
#include <QDateEdit>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "calendar/DutyRota.h"
#include "classes/ClassPage.h"
#include "classes/DutyRotaTab.h"
#include "classes/LeaveRules.h"
#include "classes/PickerRules.h"
#include "classes/PickerWindow.h"
#include "frame/MainState.h"
#include "resident/DutyLine.h"
#include "resident/ResidentWindow.h"
#include "store/Store.h"
#include "support/TestContext.h"
#include "workbook/Workbook.h"
#include "workspace/WorkspaceSetup.h"

// Registers Prompter::Answer with Qt's meta-type system so values of it can be held in a QVariant.
Q_DECLARE_METATYPE(Prompter::Answer)

namespace {

// Env puts the roster, leave register, rota and pick history under this semester and opens it at
// startup. The clock starts at 08:00 on its first Monday, so a pick 61 seconds later is stamped
// 08:01:01.
const QString kSemester = QStringLiteral("2024下期");
// Monday of the first week of 2024下期.
const QDateTime kMonday(QDate(2024, 9, 2), QTime(8, 0));

// Each test gets a fresh work folder, a desktop folder for exports, and a clock fixed at kMonday.
// There is a roster of 学生1 to 学生n in that order, numbered 1 to n. With 0 students no roster table
// is written, leaving the setup to the test.
struct Env : TestContext {
    MainState state;

    explicit Env(int students = 10) {
        workspace.setAreasFromWorkFolder(tw.workDir());
        shell.desktop = tw.root() + QStringLiteral("/desktop");
        QDir().mkpath(shell.desktop);
        clock.set(kMonday);
        state.startupSemester = kSemester;
        QStringList names;
        for (int i = 1; i <= students; ++i) names << QStringLiteral("学生%1").arg(i);
        if (!names.isEmpty()) setRoster(names);
    }
    // replaceAll swaps in the whole roster, numbered from 1 in list order. A failed QVERIFY here
    // returns from this helper only, but the failure still counts against the running test.
    void setRoster(const QStringList& names) {
        const QString path = workspace.rosterTable(kSemester);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFileInfo::exists(path)) QVERIFY(Table::create(path, schemas::roster()));
        QList<Record> records;
        for (int i = 0; i < names.size(); ++i) records.append({i + 1, names[i]});
        QVERIFY(Table::open(path)->replaceAll(records));
    }
    // `name` away from `from` to `to` in the semester's leave register, not yet back.
    void addLeave(const QString& name, const QDateTime& from, const QDateTime& to) {
        // The register is created on first use, and each call appends one record. Start and end
        // are stored as a date at midnight plus hour and minute texts. The record is marked not
        // returned, so the picker tests depend on the end time alone to count 学生5, and later 学生3,
        // as back.
        const QString path = workspace.leaveTable(kSemester);
        if (!QFileInfo::exists(path)) QVERIFY(Table::create(path, schemas::leave()));
        Record r(leave::kFieldCount);
        r[leave::Number] = 1;
        r[leave::Student] = name;
        r[leave::Reason] = QStringLiteral("病假");
        r[leave::StartDate] = QDateTime(from.date(), QTime(0, 0));
        r[leave::StartHour] = QString::number(from.time().hour());
        r[leave::StartMinute] = QString::number(from.time().minute());
        r[leave::EndDate] = QDateTime(to.date(), QTime(0, 0));
        r[leave::EndHour] = QString::number(to.time().hour());
        r[leave::EndMinute] = QString::number(to.time().minute());
        r[leave::Returned] = leave::kAway;
        QVERIFY(Table::open(path)->append(r));
    }
    // Reads what the tab saved. A missing or unreadable table gives an empty Rota, so comparisons
    // fail instead of touching an empty optional.
    duty::Rota storedRota() const {
        return duty::load(workspace.dutyRotaTable(kSemester)).value_or(duty::Rota{});
    }
    QList<picker::Pick> storedPicks() const {
        return picker::loadHistory(workspace.pickHistoryTable(kSemester))
            .value_or(QList<picker::Pick>{});
    }
    // Lets the workbook queue finish and its results arrive.
    void settle() {
        // Exports run on the workbook queue. Waiting for it to go idle and then processing events
        // delivers the queued results before the test looks for the file.
        workbooks.waitForIdle();
        QCoreApplication::processEvents();
    }
    // The tray counts as available and the hot key stays off. Should startup bring up the work
    // folder window, the callback enters the test's work folder and saves, answering as accepted.
    MainWindow::Options options() {
        MainWindow::Options o;
        o.trayAvailable = true;
        o.useHotKey = false;
        o.runWorkFolderWindow = [this](WorkFolderWindow& window) {
            window.folderEdit()->setText(tw.workDir());
            window.save();
            return window.result() == QDialog::Accepted;
        };
        return o;
    }
};

template <typename T>
T* child(const QWidget* parent, const char* name) {
    // Controls are found by object name. A miss is logged with that name and null is returned, so
    // a renamed control is named in the output.
    T* widget = parent->findChild<T*>(QString::fromUtf8(name));
    if (!widget) qWarning() << "no control" << name;
    return widget;
}

// Each top-level item is a group heading, here read as its text followed by its members' names.
// The last heading is always 未分组, with its head count in the text.
QList<QStringList> groupsShown(QTreeWidget* tree) {
    QList<QStringList> groups;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QStringList names{tree->topLevelItem(i)->text(0)};
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            names << tree->topLevelItem(i)->child(c)->text(0);
        groups << names;
    }
    return groups;
}

QTreeWidgetItem* nameItem(QTreeWidget* tree, const QString& name) {
    // Searches the whole tree for an exact name and returns the first match, or null if there is
    // none.
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A drop of the selected names at `pos` of the list, as the end of a drag delivers it.
void dropAt(QTreeWidget* tree, const QPoint& pos) {
    QMimeData mime;
    // The format is the one Qt item views put on an item drag, so the list takes the drag as its
    // own. The names that move are the list's selected items.
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
    // Enter, move and drop are sent in the order a real drag delivers them, all at the same point,
    // with the move action.
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop starts out not accepted, so an accepted state afterwards can only come from the
    // list's handling.
    drop.ignore();
    QApplication::sendEvent(tree->viewport(), &drop);
    // The list makes the move itself and tells the drag that nothing is left to remove.
    QVERIFY2(drop.isAccepted() && drop.dropAction() == Qt::IgnoreAction,
             qPrintable(QStringLiteral("enter %1 move %2 drop %3 action %4")
                            .arg(enter.isAccepted())
                            .arg(move.isAccepted())
                            .arg(drop.isAccepted())
                            .arg(int(drop.dropAction()))));
}

// Reads the first sheet. On failure the error is logged and the grid that came back is returned
// anyway, so the following comparisons report what is missing.
workbook::Grid readBack(const QString& path) {
    const workbook::ReadResult read = workbook::readFirstSheet(path);
    if (!read.ok()) qWarning() << read.error;
    return read.grid;
}

}  // namespace

class ClassroomPagesTest : public QObject {
    Q_OBJECT

private slots:
    void autoGroupSplitsInRosterOrderAndAsksFirst();
    void namesAreDraggedBetweenGroups();
    void monthOfTheRotaExportsAndReadsBack();
    void unreadableRotaIsLeftAlone();
    void residentLineAfterAWeekOff();
    void pickerDrawsRoundsWithoutRepeatsAndLeavesOutLeave();
    void undoTakesBackTheLastPick();
    void historyExportsAndTheRoundGoesOnAfterARestart();
    void bothButtonsBringUpOnePicker();
};

// Before any grouping the list holds only the 未分组 heading with all 10 students.
void ClassroomPagesTest::autoGroupSplitsInRosterOrderAndAsksFirst() {
    Env env(10);
    DutyRotaTab tab(env.context, env.state);
    QSignalSpy changed(&env.state, &MainState::dutyRotaChanged);
    tab.showSemester(kSemester);
    auto* tree = child<QTreeWidget>(&tab, "班级管理_值日安排_分组列表");
    QCOMPARE(groupsShown(tree).size(), 1);  // everyone ungrouped
    QCOMPARE(groupsShown(tree)[0].first(), QStringLiteral("未分组（10人）"));

    // Three groups from 10 students in roster order: 4, 3 and 3. The extra student goes to the
    // first group, and the rota's start becomes the clock's date.
    child<QSpinBox>(&tab, "班级管理_值日安排_微调框_组数")->setValue(3);
    child<QPushButton>(&tab, "班级管理_值日安排_按钮_自动分组")->click();
    // With no groups yet there is nothing to replace, so no question is asked.
    QCOMPARE(env.prompter.messages.size(), 0);  // nothing to lose, nothing asked
    const QList<QStringList> three{{"学生1", "学生2", "学生3", "学生4"},
                                   {"学生5", "学生6", "学生7"},
                                   {"学生8", "学生9", "学生10"}};
    QCOMPARE(env.storedRota().groups, three);
    QCOMPARE(env.storedRota().start, kMonday.date());
    QCOMPARE(groupsShown(tree)[0],
             (QStringList{"第1组（4人）", "学生1", "学生2", "学生3", "学生4"}));
    QCOMPARE(groupsShown(tree).last(), QStringList{"未分组（0人）"});
    // dutyRotaChanged fires once for the one saved change, which is how other views learn of it.
    QCOMPARE(changed.size(), 1);

    // Regrouping replaces what the teacher arranged: asked first, No kept as the default.
    child<QSpinBox>(&tab, "班级管理_值日安排_微调框_组数")->setValue(2);
    // The queued No answers the question. The stored groups stay the three from before, and the
    // question's own default is No.
    env.prompter.answers.enqueue(Prompter::Answer::No);
    child<QPushButton>(&tab, "班级管理_值日安排_按钮_自动分组")->click();
    QCOMPARE(env.prompter.messages.size(), 1);
    QCOMPARE(env.prompter.lastTitle(), QStringLiteral("自动分组"));
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("现有的分组将被取代")));
    QCOMPARE(env.prompter.messages.last().defaultAnswer, std::optional(Prompter::Answer::No));
    QCOMPARE(env.storedRota().groups, three);
    // Yes regroups 10 students into two groups of 5, so the second group starts at 学生6.
    env.prompter.answers.enqueue(Prompter::Answer::Yes);
    child<QPushButton>(&tab, "班级管理_值日安排_按钮_自动分组")->click();
    QCOMPARE(env.storedRota().groups.size(), 2);
    QCOMPARE(env.storedRota().groups[1].first(), QStringLiteral("学生6"));
}

void ClassroomPagesTest::namesAreDraggedBetweenGroups() {
    Env env(7);
    // The saved rota holds 5 of the 7 roster students, so 学生6 and 学生7 appear only under 未分组.
    duty::save(env.workspace.dutyRotaTable(kSemester),
               {kMonday.date(), {{"学生1", "学生2", "学生3"}, {"学生4", "学生5"}}});
    DutyRotaTab tab(env.context, env.state);
    tab.resize(800, 500);
    // The tab must be shown and exposed so visualItemRect gives real positions to drop on.
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    tab.showSemester(kSemester);
    auto* tree = child<QTreeWidget>(&tab, "班级管理_值日安排_分组列表");
    // Students added to the roster after the grouping wait in 未分组.
    QCOMPARE(groupsShown(tree).last(), (QStringList{"未分组（2人）", "学生6", "学生7"}));

    // Two names of group 1 dropped on the line of group 2: at its end, in list order.
    tree->clearSelection();
    // 学生3 is selected before 学生1, yet both land in list order, 学生1 then 学生3, at the end of group
    // 2.
    nameItem(tree, "学生3")->setSelected(true);
    nameItem(tree, "学生1")->setSelected(true);
    dropAt(tree, tree->visualItemRect(tree->topLevelItem(1)).center());
    QCOMPARE(env.storedRota().groups,
             (QList<QStringList>{{"学生2"}, {"学生4", "学生5", "学生1", "学生3"}}));

    // A name dropped on the upper half of another goes before it; a lower half, after it.
    tree->clearSelection();
    nameItem(tree, "学生6")->setSelected(true);
    QRect target = tree->visualItemRect(nameItem(tree, "学生2"));
    // Two pixels below the top of 学生2's row is its upper half, so 学生6 goes before 学生2.
    dropAt(tree, QPoint(target.center().x(), target.top() + 2));
    QCOMPARE(env.storedRota().groups[0], (QStringList{"学生6", "学生2"}));
    tree->clearSelection();
    nameItem(tree, "学生4")->setSelected(true);
    target = tree->visualItemRect(nameItem(tree, "学生1"));
    // Group 2 was 学生4, 学生5, 学生1, 学生3. 学生4 dropped on the lower half of 学生1 moves after it, giving
    // 学生5, 学生1, 学生4, 学生3.
    dropAt(tree, QPoint(target.center().x(), target.bottom() - 2));
    QCOMPARE(env.storedRota().groups[1], (QStringList{"学生5", "学生1", "学生4", "学生3"}));
    // Back to 未分组: out of the rota, still on the roster.
    tree->clearSelection();
    nameItem(tree, "学生5")->setSelected(true);
    // Top-level item 2 is the 未分组 heading, after the two groups. A name dropped there leaves the
    // rota but stays on the roster.
    dropAt(tree, tree->visualItemRect(tree->topLevelItem(2)).center());
    QCOMPARE(env.storedRota().groups[1], (QStringList{"学生1", "学生4", "学生3"}));
    QCOMPARE(groupsShown(tree).last(), (QStringList{"未分组（2人）", "学生5", "学生7"}));

    // A group removed gives its members back to 未分组, after asking.
    tree->setCurrentItem(tree->topLevelItem(0));
    env.prompter.answers.enqueue(Prompter::Answer::Yes);
    child<QPushButton>(&tab, "班级管理_值日安排_按钮_删除一组")->click();
    QCOMPARE(env.prompter.lastTitle(), QStringLiteral("删除一组"));
    QCOMPARE(env.storedRota().groups, (QList<QStringList>{{"学生1", "学生4", "学生3"}}));
    // A new group is appended empty and numbered after the existing one.
    child<QPushButton>(&tab, "班级管理_值日安排_按钮_添加一组")->click();
    QCOMPARE(env.storedRota().groups.size(), 2);
    QCOMPARE(groupsShown(tree)[1], QStringList{"第2组（0人）"});
}

void ClassroomPagesTest::monthOfTheRotaExportsAndReadsBack() {
    Env env(6);
    // Wednesday 9月4日. From a Monday 9月2日 start with three groups, the school days run groups 1, 2,
    // 3, so today is group 3.
    env.clock.set(QDateTime(QDate(2024, 9, 4), QTime(7, 30)));
    duty::save(env.workspace.dutyRotaTable(kSemester),
               {kMonday.date(), {{"学生1", "学生2"}, {"学生3", "学生4"}, {"学生5", "学生6"}}});
    ClassPage page(env.context, env.state);
    page.resize(1000, 600);
    page.startUp();
    auto* tabs = child<QTabWidget>(&page, "班级管理_选择夹");
    // The rota is the third tab, index 2, of the class page.
    QCOMPARE(tabs->tabText(2), QStringLiteral("值日安排"));
    tabs->setCurrentIndex(2);
    DutyRotaTab* tab = page.dutyRota();
    QCOMPARE(tab->semester(), kSemester);
    QCOMPARE(child<QLabel>(tab, "班级管理_值日安排_标签_今日")->text(),
             QStringLiteral("今日值日：第3组 学生5、学生6"));

    auto* days = child<QTreeWidget>(tab, "班级管理_值日安排_列表框_月历");
    // One row per day of the clock's month, 30 for September. Weekends show no group.
    QCOMPARE(days->topLevelItemCount(), 30);
    auto row = [days](int day) {
        QStringList texts;
        for (int c = 0; c < 4; ++c) texts << days->topLevelItem(day - 1)->text(c);
        return texts;
    };
    QCOMPARE(row(1), (QStringList{"2024年9月1日", "星期日", "", ""}));
    QCOMPARE(row(2), (QStringList{"2024年9月2日", "星期一", "第1组", "学生1、学生2"}));
    // School days 9月2日 to 6日 take groups 1, 2, 3, 1, 2. The weekend is skipped, so Monday 9月9日
    // takes group 3.
    QCOMPARE(row(9), (QStringList{"2024年9月9日", "星期一", "第3组", "学生5、学生6"}));

    // A later start moves every turn; the list and the stored rota follow.
    child<QDateEdit>(tab, "班级管理_值日安排_日期框_开始日期")->setDate(QDate(2024, 9, 3));
    QCOMPARE(env.storedRota().start, QDate(2024, 9, 3));
    QCOMPARE(row(2), (QStringList{"2024年9月2日", "星期一", "", ""}));
    QCOMPARE(row(3), (QStringList{"2024年9月3日", "星期二", "第1组", "学生1、学生2"}));

    const QString path = env.shell.desktop + QStringLiteral("/九月值日.xlsx");
    // The queued path answers the save dialog. saveProposals records the name the tab suggested,
    // made from the semester and the month.
    env.prompter.saveFiles.enqueue(path);
    child<QPushButton>(tab, "班级管理_值日安排_按钮_导出本月")->click();
    QVERIFY(env.prompter.saveProposals.last().endsWith(
        QStringLiteral("2024下期 2024年9月值日表.xlsx")));
    // The file is written on the workbook queue, so the test settles first and then keeps polling
    // for it.
    env.settle();
    QTRY_VERIFY(QFileInfo::exists(path));
    const workbook::Grid grid = readBack(path);
    // Row 1 is the title and row 2 the header, then 30 day rows, giving 32. grid.rows is 0-based,
    // so value(4) is the fifth row, the one for 9月3日.
    QCOMPARE(grid.cell(1, 1), QStringLiteral("2024下期 2024年9月值日表"));
    QCOMPARE(grid.rows.value(1), (QStringList{"日期", "星期", "值日组", "值日学生"}));
    QCOMPARE(grid.rowCount, 32);
    QCOMPARE(grid.rows.value(4), row(3));
    QCOMPARE(grid.cell(32, 1), QStringLiteral("2024年9月30日"));

    // Screenshots are taken only when the variable names a folder. No check depends on them.
    const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (!shots.isEmpty()) {
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.grab().save(shots + QStringLiteral("/duty-rota.png")));
    }
}

void ClassroomPagesTest::unreadableRotaIsLeftAlone() {
    Env env(4);
    const QString path = env.workspace.dutyRotaTable(kSemester);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("damaged");
    file.close();
    DutyRotaTab tab(env.context, env.state);
    tab.showSemester(kSemester);
    // Opening the semester reports the unreadable table by its path.
    QCOMPARE(env.prompter.lastText(), Table::unreadableMessage(path));
    auto* autoGroup = child<QPushButton>(&tab, "班级管理_值日安排_按钮_自动分组");
    // The button is disabled. Neither a click nor a direct autoGroup call may write, as the
    // unchanged bytes show.
    QVERIFY(!autoGroup->isEnabled());
    autoGroup->click();
    tab.autoGroup();
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("damaged"));
}

// The line under the timetable counts school days by date: after a week with the computer off
// it shows what it would have shown after running every day.
void ClassroomPagesTest::residentLineAfterAWeekOff() {
    Env env(6);
    duty::save(env.workspace.dutyRotaTable(kSemester),
               {kMonday.date(), {{"学生1", "学生2"}, {"学生3", "学生4"}, {"学生5", "学生6"}}});
    // Created on Monday 9月2日, the first school day of the rota, so group 1.
    DutyLine everyDay(env.context);
    QCOMPARE(everyDay.line(), QStringLiteral("今日值日：第1组 学生1、学生2"));
    QStringList seen;
    // One follow per day for ten days after the start. seen[0] is Tuesday 9月3日, seen[4] Saturday
    // 9月7日, seen[9] Thursday 9月12日.
    for (int d = 1; d <= 10; ++d) {
        env.clock.set(kMonday.addDays(d));
        everyDay.follow();
        seen << everyDay.line();
    }
    QCOMPARE(seen[4], QStringLiteral("今日无值日"));                    // Saturday 7th
    // 9月2日 to 6日 take groups 1, 2, 3, 1, 2, so Monday 9月9日 is group 3.
    QCOMPARE(seen[6], QStringLiteral("今日值日：第3组 学生5、学生6"));  // Monday 9th

    // Off from Monday evening to Thursday of the next week.
    env.clock.set(kMonday);
    DutyLine offAWeek(env.context);
    // The clock jumps ten days, but the line keeps its Monday text until follow is called.
    env.clock.set(kMonday.addDays(10));
    QCOMPARE(offAWeek.line(), QStringLiteral("今日值日：第1组 学生1、学生2"));
    offAWeek.follow();
    // Counting school days by date gives 9月12日 the ninth school day: 9 mod 3 = 0, group 3, the
    // same as running every day.
    QCOMPARE(offAWeek.line(), seen[9]);
    QCOMPARE(offAWeek.line(), QStringLiteral("今日值日：第3组 学生5、学生6"));

    // No rota for the semester: no line.
    QVERIFY(QFile::remove(env.workspace.dutyRotaTable(kSemester)));
    // With the rota table removed, refresh hides the line.
    offAWeek.refresh();
    QVERIFY(offAWeek.isHidden());
}

void ClassroomPagesTest::pickerDrawsRoundsWithoutRepeatsAndLeavesOutLeave() {
    Env env(5);
    // 学生3 is away from 07:00 to 12:00 on Monday, and the clock is at 08:00. 学生5's leave ended two
    // days before, so only 学生3 is left out.
    env.addLeave(QStringLiteral("学生3"), kMonday.addSecs(-3600), kMonday.addSecs(4 * 3600));
    env.addLeave(QStringLiteral("学生5"), kMonday.addDays(-3), kMonday.addDays(-2));  // back
    // A fixed seed makes the draws repeat run to run. The checks below compare sorted names, so
    // they do not depend on the order drawn.
    QRandomGenerator rng(20240902);
    PickerWindow window(env.context, env.state);
    window.setRandomGenerator(&rng);
    window.open();
    auto* name = child<QLabel>(&window, "随机点名_标签_姓名");
    auto* away = child<QLabel>(&window, "随机点名_标签_请假");
    auto* info = child<QLabel>(&window, "随机点名_标签_本轮");
    auto* pick = child<QPushButton>(&window, "随机点名_按钮_点名");
    QCOMPARE(away->text(), QStringLiteral("请假中，不参加点名：学生3"));
    QCOMPARE(info->text(), QStringLiteral("2024下期  第1轮：已点 0 人，还有 4 人"));

    QStringList drawn;
    // Four draws for four available students: each is drawn once before anyone repeats.
    for (int i = 0; i < 4; ++i) {
        env.clock.advance(60);
        pick->click();
        drawn << name->text();
        QVERIFY(name->font().pointSize() >= 72);
        QCOMPARE(name->alignment(), Qt::AlignCenter);
    }
    QStringList sorted = drawn;
    sorted.sort();
    QCOMPARE(sorted, (QStringList{"学生1", "学生2", "学生4", "学生5"}));
    QCOMPARE(info->text(), QStringLiteral("2024下期  第1轮已全部点到，下次点名开始第2轮"));
    QStringList stored;
    for (const picker::Pick& p : env.storedPicks()) stored << p.name;
    // The history stores the picks in the order drawn.
    QCOMPARE(stored, drawn);

    // 学生3 is back by noon and is drawn in the next round like everyone else.
    env.clock.set(kMonday.addSecs(5 * 3600));
    QStringList next;
    for (int i = 0; i < 5; ++i) {
        pick->click();
        next << name->text();
    }
    QVERIFY(next.contains(QStringLiteral("学生3")));
    QCOMPARE(away->text(), QString());
    QCOMPARE(env.storedPicks().last().round, 2);

    // Everyone on leave: nothing to draw, and the window says why.
    for (const char* n : {"学生1", "学生2", "学生3", "学生4", "学生5"})
        env.addLeave(QString::fromUtf8(n), kMonday.addSecs(5 * 3600), kMonday.addDays(1));
    window.open();
    QVERIFY(!pick->isEnabled());
    QCOMPARE(name->text(), QStringLiteral("学生都在请假，无人可点"));

    const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (!shots.isEmpty()) {
        // Two days later every leave is over, so the screenshot shows a real pick.
        env.clock.set(kMonday.addDays(2));
        window.open();
        QTest::qWait(50);
        pick->click();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.grab().save(shots + QStringLiteral("/picker.png")));
    }
}

void ClassroomPagesTest::undoTakesBackTheLastPick() {
    Env env(3);
    QRandomGenerator rng(7);
    PickerWindow window(env.context, env.state);
    window.setRandomGenerator(&rng);
    window.open();
    auto* name = child<QLabel>(&window, "随机点名_标签_姓名");
    auto* undo = child<QPushButton>(&window, "随机点名_按钮_撤销");
    // With no pick made yet there is nothing to undo.
    QVERIFY(!undo->isEnabled());
    child<QPushButton>(&window, "随机点名_按钮_点名")->click();
    const QString first = name->text();
    env.clock.advance(5);
    child<QPushButton>(&window, "随机点名_按钮_点名")->click();
    const QString second = name->text();
    QVERIFY(undo->isEnabled());
    // Undo takes back the second pick. The first name shows again, one pick stays stored, and 2 of
    // 3 are left in the round.
    undo->click();
    QCOMPARE(name->text(), first);
    QCOMPARE(env.storedPicks().size(), 1);
    QCOMPARE(window.picker().leftInRound(), 2);
    QVERIFY(child<QLabel>(&window, "随机点名_标签_本轮")
                ->text()
                .endsWith(QStringLiteral("（已撤销：%1）").arg(second)));
    // A second undo takes back the first pick too. Undo is then disabled, the prompt text returns,
    // all 3 are left, and today's list is empty.
    undo->click();
    QVERIFY(!undo->isEnabled());
    QCOMPARE(env.storedPicks().size(), 0);
    QCOMPARE(name->text(), QStringLiteral("点击“点名”开始"));
    QCOMPARE(window.picker().leftInRound(), 3);
    QCOMPARE(child<QTreeWidget>(&window, "随机点名_列表框_记录")->topLevelItemCount(), 0);
}

void ClassroomPagesTest::historyExportsAndTheRoundGoesOnAfterARestart() {
    Env env(4);
    QRandomGenerator rng(99);
    QStringList drawn;
    {
        PickerWindow window(env.context, env.state);
        window.setRandomGenerator(&rng);
        window.open();
        for (int i = 0; i < 2; ++i) {
            // 61 seconds before each pick puts them at 08:01:01 and 08:02:02.
            env.clock.advance(61);
            child<QPushButton>(&window, "随机点名_按钮_点名")->click();
            drawn << child<QLabel>(&window, "随机点名_标签_姓名")->text();
        }
    }
    // The next day, a new run of the program: the round goes on with the two not drawn, and the
    // day before is not taken back by "撤销".
    env.clock.set(kMonday.addDays(1));
    PickerWindow window(env.context, env.state);
    window.setRandomGenerator(&rng);
    window.open();
    // The new window reads the history: still round 1 with two left. Undo stays off because the
    // stored picks are from an earlier day.
    QCOMPARE(window.picker().round(), 1);
    QCOMPARE(window.picker().leftInRound(), 2);
    QVERIFY(!child<QPushButton>(&window, "随机点名_按钮_撤销")->isEnabled());
    auto* list = child<QTreeWidget>(&window, "随机点名_列表框_记录");
    // The list shows the picks of the chosen date, today by default.
    QCOMPARE(list->topLevelItemCount(), 0);  // today's picks: none yet
    child<QPushButton>(&window, "随机点名_按钮_点名")->click();
    // The third pick comes from the two not drawn the day before.
    QVERIFY(!drawn.contains(child<QLabel>(&window, "随机点名_标签_姓名")->text()));
    QCOMPARE(list->topLevelItemCount(), 1);

    // The first day's list, then its workbook.
    child<QDateEdit>(&window, "随机点名_日期框_记录日期")->setDate(kMonday.date());
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("08:01:01"));
    QCOMPARE(list->topLevelItem(1)->text(1), drawn[1]);
    const QString path = env.shell.desktop + QStringLiteral("/点名.xlsx");
    env.prompter.saveFiles.enqueue(path);
    // The day's export proposes a name from the chosen date.
    window.exportDay();
    QVERIFY(
        env.prompter.saveProposals.last().endsWith(QStringLiteral("2024年9月2日点名记录.xlsx")));
    env.settle();
    QTRY_VERIFY(QFileInfo::exists(path));
    workbook::Grid grid = readBack(path);
    QCOMPARE(grid.cell(1, 1), QStringLiteral("2024年9月2日点名记录"));
    QCOMPARE(grid.rows.value(1), (QStringList{"日期", "时间", "学生", "轮次"}));
    QCOMPARE(grid.rows.value(2), (QStringList{"2024-09-02", "08:01:01", drawn[0], "第1轮"}));
    QCOMPARE(grid.rows.value(3), (QStringList{"2024-09-02", "08:02:02", drawn[1], "第1轮"}));
    // Title, header and the two picks of 9月2日 give four rows.
    QCOMPARE(grid.rowCount, 4);

    const QString all = env.shell.desktop + QStringLiteral("/全部.xlsx");
    env.prompter.saveFiles.enqueue(all);
    window.exportSemester();
    env.settle();
    QTRY_VERIFY(QFileInfo::exists(all));
    grid = readBack(all);
    // The semester export holds all three picks, so title and header plus three rows. The last row
    // is 9月3日's pick.
    QCOMPARE(grid.rowCount, 5);
    QCOMPARE(grid.cell(5, 1), QStringLiteral("2024-09-03"));

    // A day without picks has nothing to export and says so.
    child<QDateEdit>(&window, "随机点名_日期框_记录日期")->setDate(QDate(2024, 9, 10));
    // A date without picks exports nothing and only shows the message.
    window.exportDay();
    QCOMPARE(env.prompter.lastText(), QStringLiteral("没有点名记录可以导出"));
}

void ClassroomPagesTest::bothButtonsBringUpOnePicker() {
    Env env(0);
    // Env(0) writes no roster, so first-run setup comes first. The roster and the rota of
    // single-student groups are written after it.
    QVERIFY(setup::firstRunSetUp(env.workspace, env.tw.workDir()).ok);
    env.clock.set(kMonday);
    env.setRoster({"张三", "李四"});
    duty::save(env.workspace.dutyRotaTable(kSemester), {kMonday.date(), {{"张三"}, {"李四"}}});
    MainWindow window(env.context, env.options());
    QVERIFY(window.startUp());
    // No picker exists until a button asks for one.
    QVERIFY(!window.pickerWindow());
    window.page(MainWindow::PageClass)
        ->findChild<QPushButton*>(QStringLiteral("班级管理_花名册_超级按钮_随机点名"))
        ->click();
    PickerWindow* picker = window.pickerWindow();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->picker().roster(), (QStringList{"张三", "李四"}));
    picker->hide();

    ResidentWindow* resident = window.residentWindow();
    auto* button = resident->findChild<QToolButton*>(QStringLiteral("常驻窗口_超级按钮_随机点名"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("随机点名"));
    button->click();
    // The resident window's button brings up the same picker instead of a second one.
    QCOMPARE(window.pickerWindow(), picker);
    QVERIFY(picker->isVisible());

    // Today's group beside the tabs, inside the window's own size.
    auto* line = resident->findChild<DutyLine*>(QStringLiteral("常驻窗口_课表_标签_值日"));
    QVERIFY(line);
    QCOMPARE(line->line(), QStringLiteral("今日值日：第1组 张三"));
    QVERIFY(!line->isHidden());
    // The resident window's size is fixed, and the duty line must fit inside it and be at least
    // one text line tall.
    QCOMPARE(resident->size(), QSize(600, 513));
    const QRect shown(line->mapTo(resident, QPoint(0, 0)), line->size());
    QVERIFY2(resident->rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(shown.x())
                                                              .arg(shown.y())
                                                              .arg(shown.width())
                                                              .arg(shown.height())));
    QVERIFY(line->height() >= line->fontMetrics().height());

    // A rota changed on the class page shows at once.
    auto* classPage = static_cast<ClassPage*>(window.page(MainWindow::PageClass));
    child<QTabWidget>(classPage, "班级管理_选择夹")->setCurrentIndex(2);
    // The new group is empty and follows the existing ones, so today's group is unchanged.
    classPage->dutyRota()->addGroup();
    QCOMPARE(line->line(), QStringLiteral("今日值日：第1组 张三"));
    // Starting on Sunday 9月1日 still makes Monday 9月2日 the first school day.
    child<QDateEdit>(classPage->dutyRota(), "班级管理_值日安排_日期框_开始日期")
        ->setDate(kMonday.date().addDays(-1));
    QCOMPARE(line->line(), QStringLiteral("今日值日：第1组 张三"));
    child<QDateEdit>(classPage->dutyRota(), "班级管理_值日安排_日期框_开始日期")
        ->setDate(QDate(2024, 8, 30));  // a Friday: today is the second school day
    // Friday 8月30日 takes group 1. After the weekend, Monday 9月2日 takes group 2.
    QCOMPARE(line->line(), QStringLiteral("今日值日：第2组 李四"));

    const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (!shots.isEmpty()) {
        resident->show();
        QVERIFY(QTest::qWaitForWindowExposed(resident));
        QVERIFY(resident->grab().save(shots + QStringLiteral("/timetable-duty.png")));
    }
}

// The pages are widgets, so this test runs under a QApplication.
QTEST_MAIN(ClassroomPagesTest)
#include "tst_classroom_pages.moc"
