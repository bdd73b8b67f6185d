// The roster page and the record editor on the offscreen platform: controls, menu commands,
// messages, import and export through the page.

#include <zip.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "../workbook/PackageKit.h"
#include "SheetWriter.h"
#include "app/MainWindow.h"
#include "base/Semester.h"
#include "classes/ClassPage.h"
#include "classes/RecordEditor.h"
#include "classes/RosterImport.h"
#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "frame/AppContext.h"
#include "frame/MainState.h"
#include "support/DamagedTable.h"
#include "support/TempWorkspace.h"
#include "support/TestClock.h"
#include "support/TestPrompter.h"
#include "support/TestShell.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

using namespace roster;

// Drives the roster page and its record editor through a Fixture that builds a temporary
// workspace, test doubles for prompting, clock and shell, and a workbook queue, then constructs
// and starts a ClassPage on them. Each test seeds a semester's roster table, acts through named
// child widgets, menu actions or the modal editor, and checks the prompter's recorded messages,
// the records read back from the table, and the list widget together with the shared MainState.
// Import and export go through the queue, so those tests call settle before checking anything.
// Files and answers the page will ask for are queued on the prompter before the action that asks.
// The metatype declaration lets QFETCH carry Prompter::Answer in data-driven rows.
Q_DECLARE_METATYPE(Prompter::Answer)

namespace {

// One page on a fresh workspace, started up on 15 March 2024 (semester 2024上期).
struct Fixture {
    // Declared first so it is constructed before workspace reads its program folder and destroyed
    // after everything that uses its folders.
    TempWorkspace tmp;
    Workspace workspace{tmp.programDir()};
    TestPrompter prompter;
    TestClock clock;
    TestShell shell;
    WorkbookQueue queue;
    // Built from the five members declared above it; declaration order guarantees they already
    // exist when ctx is initialised.
    AppContext ctx{workspace, prompter, clock, shell, queue};
    // Shared by the page and the tests: the page publishes its startup semester, current folder,
    // table, workbook path and names here, and the tests read them back.
    MainState state;
    // Held by pointer so it can be built in the constructor body, after the members it takes and
    // after any seeding.
    std::unique_ptr<ClassPage> page;

    // With students at 0 the current semester has no roster table; a positive count seeds 2024上期
    // before the page exists, so startUp already finds those records.
    explicit Fixture(int students = 0) {
        workspace.setAreasFromWorkFolder(tmp.workDir());
        // Downloaded templates and export targets are written under this desktop folder inside the
        // temporary root.
        shell.desktop = tmp.root() + QStringLiteral("/desktop");
        QDir().mkpath(shell.desktop);
        if (students > 0) seed(QStringLiteral("2024上期"), students);
        page = std::make_unique<ClassPage>(ctx, state);
        page->resize(700, 500);
        // startUp fills the semester box and loads the startup semester's roster, which
        // startUpOffersSemestersAndShowsRoster checks.
        page->startUp();
    }

    // QVERIFY inside this helper returns only from seed, so after a failed write the constructor
    // still goes on to build the page.
    void seed(const QString& semester, int students) {
        QVERIFY(replaceRoster(workspace.rosterTable(semester), records(sheets::roster(students))));
    }
    // Rows are converted by running checkSheet over a grid built from them, and only its records
    // member is kept.
    static QList<Record> records(const QList<QStringList>& sheetRows) {
        return checkSheet(grid(sheetRows)).records;
    }
    // rowCount follows the rows given, while columnCount is always kFieldCount whatever length
    // each row has.
    static workbook::Grid grid(const QList<QStringList>& rows) {
        workbook::Grid g;
        g.rows = rows;
        g.rowCount = int(rows.size());
        g.columnCount = kFieldCount;
        return g;
    }

    // Returns null, with a warning naming the control, when the page has no child of that type and
    // object name.
    template <typename T>
    T* find(const QString& name) const {
        T* widget = page->findChild<T*>(name);
        if (!widget) qWarning() << "no control" << name;
        return widget;
    }
    QTreeWidget* list() const {
        return find<QTreeWidget>(QStringLiteral("班级管理_花名册_超级列表框"));
    }
    QComboBox* semesters() const {
        return find<QComboBox>(QStringLiteral("班级管理_花名册_组合框_学期"));
    }
    // Triggers the first action whose text matches exactly and returns; when none matches, QFAIL
    // records the failure and leaves only this helper.
    void menu(const QString& item) const {
        const auto* m = find<QMenu>(QStringLiteral("班级管理_花名册"));
        for (QAction* action : m->actions())
            if (action->text() == item) return action->trigger();
        QFAIL(qPrintable("no menu item " + item));
    }
    void click(const QString& button) const { find<QPushButton>(button)->click(); }
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so
    // the helper emits it to run the page's handler as a user pick would.
    void pick(const QString& semester) const {
        const int index = semesters()->findText(semester);
        semesters()->setCurrentIndex(index);
        emit semesters()->activated(index);
    }
    // A row of -1 leaves nothing selected, which the tests use for the no-selection paths.
    void select(int row) const {
        list()->clearSelection();
        if (row >= 0) list()->topLevelItem(row)->setSelected(true);
    }
    QStringList columnTexts(int column) const {
        QStringList texts;
        for (int r = 0; r < list()->topLevelItemCount(); ++r)
            texts << list()->topLevelItem(r)->text(column);
        return texts;
    }
    // Every column at least its set width and wide enough for its title and every value (up to
    // the cap); the first column that is not, or -1.
    int narrowColumn() const {
        const QFontMetrics cells(list()->font());
        const QFontMetrics header(list()->header()->font());
        for (int c = 0; c < kFieldCount; ++c) {
            const int width = list()->columnWidth(c);
            // The title is measured with the header's font and the cell texts with the list's
            // font, and need is the largest of these widths.
            int need = header.horizontalAdvance(titles()[c]);
            for (const QString& text : columnTexts(c))
                need = std::max(need, cells.horizontalAdvance(text));
            // A column passes only when it reaches both its set width and its need capped at
            // kMaxColumnWidth; for example, with a set width of 60, a need of 200 and a cap of
            // 150, it must be at least 150 wide.
            if (width < columnWidths()[c] || width < std::min(need, kMaxColumnWidth)) return c;
        }
        return -1;
    }
    QStringList headerTexts() const {
        QStringList texts;
        for (int c = 0; c < list()->columnCount(); ++c) texts << list()->headerItem()->text(c);
        return texts;
    }
    // value_or turns a failed load into an empty list, so a missing or unreadable table reads as
    // zero records.
    QList<Record> records(const QString& semester = QStringLiteral("2024上期")) const {
        return load(workspace.rosterTable(semester)).value_or(QList<Record>{});
    }
    // Lets background workbook jobs finish and their results arrive.
    void settle() {
        // Blocks until queued workbook jobs are done; the two event passes then deliver their
        // results and any events posted while the first pass was handled.
        queue.waitForIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Runs `interact` on the record editor once the page has opened it modally.
    void withEditor(std::function<void(RecordEditor&)> interact) {
        // The zero-delay timer fires from the event loop the modal editor runs, so withEditor must
        // be called before the action that opens the editor; interact is captured by value so it
        // outlives this call.
        QTimer::singleShot(0, [interact] {
            auto* editor = qobject_cast<RecordEditor*>(QApplication::activeModalWidget());
            if (!editor) {
                // QVERIFY failures inside interact leave only the lambda, so a test can also check
                // the effects after the editor closes.
                qWarning("the record editor did not open");
                return;
            }
            interact(*editor);
            // Rejecting an editor the interaction left open ends its modal loop so the page's call
            // returns and the test goes on.
            if (editor->isVisible()) editor->reject();
        });
    }
};

// QStringList::value gives an empty string past the end, so a short list clears the remaining
// boxes.
void fill(RecordEditor& editor, const QStringList& boxes) {
    for (int field = 0; field < kFieldCount; ++field)
        editor.box(Column(field))->setText(boxes.value(field));
}

// Looks the button up by object name; null when the editor has no such button.
QPushButton* button(RecordEditor& editor, const QString& name) {
    return editor.findChild<QPushButton*>(name);
}

// Reads the raw XML of the first worksheet straight from the xlsx archive; an archive that cannot
// be opened, or one without that entry, gives an empty result.
QByteArray sheetXml(const QString& xlsx) {
    int error = 0;
    zip_t* archive = zip_open(kit::zipOpenName(xlsx).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    QByteArray xml;
    if (zip_file_t* file = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0)) {
        char buffer[8192];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) xml.append(buffer, n);
        zip_fclose(file);
    }
    zip_close(archive);
    return xml;
}

}  // namespace

// Each private slot is one test; a slot with a _data partner runs once per row that partner adds.
class TestRosterPage : public QObject {
    Q_OBJECT

private slots:
    void startUpOffersSemestersAndShowsRoster();
    void pageRefreshPointsAtTheSemesterInTheBox();
    void deleteWithoutSelection();
    void damagedRosterIsReportedAndKept();
    void showRosterVersusSelectSemesterAfterDelete();
    void addStudentSelectsTheNewLastRow();
    void addToASemesterWithoutTable();
    void failedSaveCheckKeepsEditorOpen_data();
    void failedSaveCheckKeepsEditorOpen();
    void modifyRewritesTheSelectedStudent();
    void enterChecksAndMovesFocus();
    void leavingAParentBoxEmptyComplains();
    void editorStartsInTheNameBox_data();
    void editorStartsInTheNameBox();
    void deleteAsksFirst();
    void importAsksBeforeReplacing_data();
    void importAsksBeforeReplacing();
    void importReplacesRoster();
    void importRefusesForeignHeader();
    void importOfSheetWithoutStudentsKeepsRoster();
    void damagedWorkbookLeavesRosterUntouched();
    void exportFortyStudents();
    void exportEmptyList();
    void exportFailureIsReported();
    void downloadTemplateToDesktop();
    void openFolderExploresTheSemesterFolder();
    void mainWindowStartsTheRosterAsPageOne();
};

void TestRosterPage::startUpOffersSemestersAndShowsRoster() {
    Fixture f(3);
    // 花名册, 请假管理 and 值日安排.
    const auto* tabs = f.page->findChild<QTabWidget*>(QStringLiteral("班级管理_选择夹"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QStringLiteral("值日安排"));
    QVERIFY(f.page->findChild<QComboBox*>(QStringLiteral("班级管理_请假管理_组合框_学期")));
    QVERIFY(f.page->findChild<QTreeView*>(QStringLiteral("班级管理_请假管理_超级列表框")));
    for (const char* name :
         {"班级管理_花名册_超级按钮_下载模板", "班级管理_花名册_超级按钮_导入花名册",
          "班级管理_花名册_超级按钮_导出花名册"})
        QVERIFY2(f.page->findChild<QPushButton*>(QString::fromUtf8(name)), name);

    QStringList labels;
    for (int i = 0; i < f.semesters()->count(); ++i) labels << f.semesters()->itemText(i);
    // The box offers every semester from 2022上期 up to the startup semester, which the test clock
    // puts at 2024上期.
    QCOMPARE(labels, (QStringList{"2022上期", "2022下期", "2023上期", "2023下期", "2024上期"}));
    QCOMPARE(f.semesters()->currentText(), QStringLiteral("2024上期"));
    QCOMPARE(f.state.startupSemester, QStringLiteral("2024上期"));
    // The names of the startup semester's roster, in stored order, are published for the other
    // pages.
    QCOMPARE(f.state.currentSemesterNames, (QStringList{"学生1", "学生2", "学生3"}));

    QCOMPARE(f.headerTexts(), titles());
    // -1 means every column reaches both its set width and the width its title and values need.
    QCOMPARE(f.narrowColumn(), -1);
    QCOMPARE(f.columnTexts(Number), (QStringList{"1", "2", "3"}));
}

void TestRosterPage::pageRefreshPointsAtTheSemesterInTheBox() {
    Fixture f;
    f.pick(QStringLiteral("2023下期"));
    f.page->findChild<QTabWidget*>(QStringLiteral("班级管理_选择夹"))->setCurrentIndex(1);
    // Showing the page again returns to the roster tab and points the state at the semester in the
    // box, while the startup semester stays as it was.
    f.page->pageShown();
    QCOMPARE(f.page->findChild<QTabWidget*>(QStringLiteral("班级管理_选择夹"))->currentIndex(), 0);
    QCOMPARE(f.state.currentFolder, f.tmp.workDir() + QStringLiteral("/班级管理/花名册/2023下期"));
    QCOMPARE(f.state.currentListTable, f.workspace.rosterTable(QStringLiteral("2023下期")));
    QCOMPARE(f.state.rosterWorkbookPath,
             f.tmp.workDir() + QStringLiteral("/班级管理/花名册/2023下期/2023下期花名册.xlsx"));
    QCOMPARE(f.state.startupSemester, QStringLiteral("2024上期"));
}

void TestRosterPage::deleteWithoutSelection() {
    Fixture f(2);
    // With no row selected, the delete only tells the user and the table keeps both records.
    f.select(-1);
    f.menu(QStringLiteral("删除学生"));
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.prompter.lastText(), kNoSelection);
    QCOMPARE(f.prompter.lastTitle(), QStringLiteral("信息："));
    QCOMPARE(f.records().size(), 2);
}

void TestRosterPage::damagedRosterIsReportedAndKept() {
    Fixture f(3);
    const QString table = f.workspace.rosterTable(QStringLiteral("2024上期"));
    // Damages the stored record holding 学生2 so the table can no longer be read as a whole.
    QVERIFY(damageRecordHolding(table, QStringLiteral("学生2")));
    QFile file(table);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    f.prompter.reset();
    // Starting up again reports the unreadable table and shows an empty list instead of the
    // readable part.
    f.page->startUp();
    QCOMPARE(f.prompter.lastText(), Table::unreadableMessage(table));
    QCOMPARE(f.list()->topLevelItemCount(), 0);
    // Adding returns -1 and deleting returns false on the damaged table, and the byte comparison
    // below shows neither rewrote the file.
    QCOMPARE(addStudent(table, sheets::student(0, QStringLiteral("李四"))), -1);
    QVERIFY(!deleteStudent(table, 0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestRosterPage::showRosterVersusSelectSemesterAfterDelete() {
    Fixture f(5);
    QSignalSpy changed(f.page.get(), &ClassPage::rosterChanged);
    f.select(1);
    f.menu(QStringLiteral("删除学生"));
    QCOMPARE(f.prompter.messages.size(), 1);  // the question, answered yes
    QCOMPARE(changed.size(), 1);
    // Right after a delete the list is numbered by position, 1 to 4.
    QCOMPARE(f.columnTexts(Number), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(f.state.currentSemesterNames, (QStringList{"学生1", "学生3", "学生4", "学生5"}));

    f.pick(QStringLiteral("2024上期"));
    // Reloading the semester shows the stored numbers instead, so the gap left by deleting number
    // 2 appears: 1, 3, 4, 5.
    QCOMPARE(f.columnTexts(Number), (QStringList{"1", "3", "4", "5"}));

    // Another semester's roster never touches the names the leave page offers.
    f.pick(QStringLiteral("2023下期"));
    QCOMPARE(f.list()->topLevelItemCount(), 0);
    QCOMPARE(f.state.currentSemesterNames.size(), 4);
}

void TestRosterPage::addStudentSelectsTheNewLastRow() {
    Fixture f(30);
    QSignalSpy changed(f.page.get(), &ClassPage::rosterChanged);
    QStringList boxes = sheets::student(0, QStringLiteral("李四"));
    f.withEditor([&](RecordEditor& editor) {
        QVERIFY(!button(editor, "修改个人信息_超级按钮_添加")->isHidden());
        QVERIFY(button(editor, "修改个人信息_超级按钮_修改")->isHidden());
        QVERIFY(editor.box(Name)->text().isEmpty());
        fill(editor, boxes);
        // The 99 typed here is ignored; the stored number comes from the new row's position.
        editor.box(Number)->setText(QStringLiteral("99"));  // adding numbers by position
        button(editor, "修改个人信息_超级按钮_添加")->click();
        QVERIFY(!editor.isVisible());
    });
    f.menu(QStringLiteral("添加学生"));

    QVERIFY(f.prompter.messages.isEmpty());
    QCOMPARE(changed.size(), 1);
    const QList<Record> records = f.records();
    QCOMPARE(records.size(), 31);
    // Thirty rows were seeded, so the added student lands at position 31 and is stored with that
    // number.
    QCOMPARE(records.last()[Number].toInt(), 31);
    QCOMPARE(records.last()[Name].toString(), QStringLiteral("李四"));
    QCOMPARE(f.list()->topLevelItemCount(), 31);
    // The list shows a two-character name with two spaces between its characters; the stored name
    // has none.
    QCOMPARE(f.list()->topLevelItem(30)->text(Name), QStringLiteral("李  四"));
    QVERIFY(f.list()->topLevelItem(30)->isSelected());
    QCOMPARE(f.state.currentSemesterNames.last(), QStringLiteral("李四"));
}

void TestRosterPage::addToASemesterWithoutTable() {
    Fixture f;
    f.pick(QStringLiteral("2022上期"));
    const QString table = f.workspace.rosterTable(QStringLiteral("2022上期"));
    // The 2022上期 semester has no table yet, so the add must create it.
    QVERIFY(!QFileInfo::exists(table));
    f.withEditor([&](RecordEditor& editor) {
        fill(editor, sheets::student(1, QStringLiteral("王小明")));
        button(editor, "修改个人信息_超级按钮_添加")->click();
    });
    f.menu(QStringLiteral("添加学生"));
    QCOMPARE(f.records(QStringLiteral("2022上期")).size(), 1);
    QCOMPARE(f.columnTexts(Name), QStringList{QStringLiteral("王小明")});
    // The names published in the state stay those of the startup semester, which here has no
    // roster.
    QVERIFY(f.state.currentSemesterNames.isEmpty());
}

void TestRosterPage::failedSaveCheckKeepsEditorOpen_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The trailing space alone makes the gender fail its check.
    QTest::newRow("男 and a space") << int(Gender) << "男 " << kBadGender;
    // Longer than the field: named with its limit, never cut.
    QTest::newRow("住校 in 是否住校")
        << int(Boarding) << "住校"
        << "“是否住校”最长2个字节（一个汉字占2个字节），现在是4个字节，请缩短。";
}

void TestRosterPage::failedSaveCheckKeepsEditorOpen() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Fixture f(1);
    f.withEditor([&](RecordEditor& editor) {
        QStringList boxes = sheets::student(2, QStringLiteral("张三"));
        boxes[field] = text;
        fill(editor, boxes);
        button(editor, "修改个人信息_超级按钮_添加")->click();
        // The failed check leaves the editor open with the offending text still in its box.
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.box(Column(field))->text(), text);
    });
    f.menu(QStringLiteral("添加学生"));
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.prompter.lastText(), message);
    QCOMPARE(f.prompter.lastTitle(), QStringLiteral("信息："));
    // The one seeded student is all the table holds; nothing was added.
    QCOMPARE(f.records().size(), 1);
}

void TestRosterPage::modifyRewritesTheSelectedStudent() {
    Fixture f(4);
    // The editor numbers by position even after a delete left gaps in the stored numbers.
    f.select(0);
    f.menu(QStringLiteral("删除学生"));
    f.prompter.reset();
    // After deleting row 0 the stored numbers are 2, 3, 4, so row 1 is 学生3 at position 2.
    f.select(1);
    f.withEditor([&](RecordEditor& editor) {
        QVERIFY(!button(editor, "修改个人信息_超级按钮_修改")->isHidden());
        QVERIFY(button(editor, "修改个人信息_超级按钮_添加")->isHidden());
        QCOMPARE(editor.box(Number)->text(), QStringLiteral("2"));
        QCOMPARE(editor.box(Name)->text(), QStringLiteral("学生3"));
        // Full-width digits pass the identity check when modifying.
        editor.box(IdNumber)->setText(QStringLiteral("４３０１０２２００８０１０１１２３４"));
        editor.box(Father)->setText(QString());
        button(editor, "修改个人信息_超级按钮_修改")->click();
    });
    // Double-clicking a row opens the editor in modify mode for that row.
    emit f.list()->itemDoubleClicked(f.list()->topLevelItem(1), 1);
    QVERIFY(f.prompter.messages.isEmpty());
    const QList<Record> records = f.records();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[1][Number].toInt(), 2);
    // The full-width digits are stored as ASCII digits.
    QCOMPARE(records[1][IdNumber].toString(), QStringLiteral("430102200801011234"));
    QCOMPARE(records[1][Father].toString(), QString());
    // The first record keeps its stored number 2 from before the delete, while the modified record
    // took 2 from the editor's box.
    QCOMPARE(records[0][Number].toInt(), 2);
    QVERIFY(f.list()->topLevelItem(1)->isSelected());

    // Without a selection the editor opens empty and its 修改 writes nothing.
    f.select(-1);
    f.withEditor([&](RecordEditor& editor) {
        QVERIFY(editor.box(Name)->text().isEmpty());
        QVERIFY(!button(editor, "修改个人信息_超级按钮_修改")->isHidden());
        QVERIFY(!button(editor, "修改个人信息_超级按钮_添加")->isHidden());
        fill(editor, sheets::student(9, QStringLiteral("赵六")));
        button(editor, "修改个人信息_超级按钮_修改")->click();
    });
    f.menu(QStringLiteral("修改个人信息"));
    QCOMPARE(f.records().size(), 3);
    // The 修改 click without a selection left the names exactly as they were.
    QCOMPARE(names(f.records()), (QStringList{"学生2", "学生3", "学生4"}));
}

void TestRosterPage::enterChecksAndMovesFocus() {
    Fixture f;
    RecordEditor editor(f.ctx, f.workspace.rosterTable("2024上期"), EditMode::Add, -1);
    editor.show();
    editor.activateWindow();
    // The window must be active so focus changes and key clicks reach the boxes.
    QVERIFY(QTest::qWaitForWindowActive(&editor));

    fill(editor, sheets::student(1, QStringLiteral("张三")));
    editor.box(Name)->clear();
    editor.box(Name)->setFocus();
    QTest::keyClick(editor.box(Name), Qt::Key_Return);
    // Enter in an empty name box reports kBadName and keeps focus in that box.
    QCOMPARE(f.prompter.lastText(), kBadName);
    QCOMPARE(QApplication::focusWidget(), editor.box(Name));
    editor.box(Name)->setText(QStringLiteral("张三"));

    // Enter in 序号 neither checks nor saves.
    editor.box(Number)->setFocus();
    QTest::keyClick(editor.box(Number), Qt::Key_Return);
    // Still only the earlier name message.
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY(editor.isVisible());

    // Each Enter in a box moves focus to the next field in field order; the last box, Remark,
    // hands focus to the 添加 button below.
    const QList<std::pair<Column, Column>> walk{
        {Name, Gender},    {Gender, IdNumber}, {IdNumber, StudentNumber}, {StudentNumber, Father},
        {Father, Phone1},  {Phone1, Mother},   {Mother, Phone2},          {Phone2, Address},
        {Address, Talent}, {Talent, Language}, {Language, Post},          {Post, Boarding},
        {Boarding, Remark}};
    for (const auto& [from, to] : walk) {
        editor.box(from)->setFocus();
        QTest::keyClick(editor.box(from), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), editor.box(to));
    }
    QTest::keyClick(editor.box(Remark), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), button(editor, "修改个人信息_超级按钮_添加"));
    // Every box held valid text, so the walk added no messages.
    QCOMPARE(f.prompter.messages.size(), 1);

    // Enter on the focused button saves.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(f.records().size(), 1);
}

void TestRosterPage::leavingAParentBoxEmptyComplains() {
    Fixture f;
    RecordEditor editor(f.ctx, f.workspace.rosterTable("2024上期"), EditMode::Add, -1);
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    fill(editor, sheets::student(1, QStringLiteral("张三")));
    editor.box(Father)->clear();

    editor.box(Father)->setFocus();
    // The mouse focus reason is what makes leaving the empty father box trigger its check.
    editor.box(Address)->setFocus(Qt::MouseFocusReason);
    // QTRY_COMPARE waits because the message may arrive only after the focus change has been
    // processed.
    QTRY_COMPARE(f.prompter.messages.size(), 1);
    // The parents' boxes share the name rule; the message says which box it is about.
    QCOMPARE(f.prompter.lastText(), kBadFather);
    QCOMPARE(QApplication::focusWidget(), editor.box(Address));
    // A single letter fails the shared name rule, and Enter in the mother box reports it under
    // kBadMother.
    editor.box(Mother)->setText(QStringLiteral("a"));
    editor.box(Mother)->setFocus();
    QTest::keyClick(editor.box(Mother), Qt::Key_Return);
    QCOMPARE(f.prompter.lastText(), kBadMother);
    editor.box(Mother)->clear();

    // Moving on to a button is not complained about; saving with the parents empty works.
    f.prompter.reset();
    editor.box(Father)->setFocus();
    button(editor, "修改个人信息_超级按钮_添加")->setFocus(Qt::MouseFocusReason);
    // Gives any delayed check time to post a message before asserting that none came.
    QTest::qWait(20);
    QVERIFY(f.prompter.messages.isEmpty());
    button(editor, "修改个人信息_超级按钮_添加")->click();
    // The save succeeds with both parent boxes empty.
    QCOMPARE(f.records().size(), 1);
}

void TestRosterPage::editorStartsInTheNameBox_data() {
    QTest::addColumn<bool>("adding");
    QTest::newRow("adding") << true;
    QTest::newRow("modifying") << false;
}

void TestRosterPage::editorStartsInTheNameBox() {
    QFETCH(bool, adding);
    Fixture f(2);
    f.select(1);
    QWidget* focused = nullptr;
    QLineEdit* name = nullptr;
    f.withEditor([&](RecordEditor& editor) {
        // The editor must be active before reading the focus widget, otherwise focus may still be
        // elsewhere.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        focused = QApplication::focusWidget();
        name = editor.box(Name);
    });
    f.menu(adding ? QStringLiteral("添加学生") : QStringLiteral("修改个人信息"));
    // A null name means the editor never opened and the lambda never ran.
    QVERIFY(name);
    QCOMPARE(focused, name);
}

void TestRosterPage::importReplacesRoster() {
    Fixture f(40);
    QList<QStringList> rows{titles()};
    rows << sheets::student(3, QStringLiteral("李四")) << sheets::student(1, QStringLiteral("欧阳"))
         << sheets::student(2, QStringLiteral("王小明"));
    // The long address makes the list widen that column past its set width, checked below.
    rows[3][Address] = QStringLiteral("四川省成都市武侯区人民南路四段一号附二号");
    rows << QStringList{QString(), QStringLiteral("不导入")};  // column A empty: the end
    // Sits after the empty-column-A row, so the import stops before reaching it.
    rows << sheets::student(4, QStringLiteral("也不导入"));
    const QString file = f.tmp.file(QStringLiteral("desktop/花名册.xlsx"));
    QVERIFY(sheets::write(file, rows));

    QSignalSpy changed(f.page.get(), &ClassPage::rosterChanged);
    QSignalSpy status(f.page.get(), &MainPage::statusText);
    f.prompter.openFiles.enqueue(file);
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导入花名册"));
    f.settle();

    // The question that names what is replaced, answered yes.
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY2(
        f.prompter.lastText().startsWith(QStringLiteral("将用 3 名学生替换2024上期的 40 名学生")),
        qPrintable(f.prompter.lastText()));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(names(f.records()), (QStringList{"李四", "欧阳", "王小明"}));
    // The stored number is the workbook's 3, not the row's position.
    QCOMPARE(f.records()[0][Number].toInt(), 3);
    QCOMPARE(status.size(), 1);
    // The status text travels in the signal's second argument.
    QVERIFY2(status[0][1].toString().contains(QStringLiteral("已导入 3 名学生")),
             qPrintable(status[0][1].toString()));
    // The list shows what was stored, numbered as the workbook numbered it, readable.
    QCOMPARE(f.headerTexts(), titles());
    QCOMPARE(f.columnTexts(Number), (QStringList{"3", "1", "2"}));
    QCOMPARE(f.columnTexts(Name).first(), QStringLiteral("李  四"));
    QCOMPARE(f.narrowColumn(), -1);
    QVERIFY(f.list()->columnWidth(Address) > columnWidths()[Address]);
    QCOMPARE(f.state.currentSemesterNames, (QStringList{"李四", "欧阳", "王小明"}));

    // Only when the screenshot environment variable names a folder is the page shown and a picture
    // of it saved there.
    const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (!shots.isEmpty()) {
        f.page->resize(1240, 420);
        f.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
        QVERIFY(f.page->grab().save(shots + QStringLiteral("/roster-import.png")));
    }
}

void TestRosterPage::deleteAsksFirst() {
    Fixture f(3);
    f.select(1);
    // Answering No must leave all three records in place.
    f.prompter.answers.enqueue(Prompter::Answer::No);
    f.menu(QStringLiteral("删除学生"));
    QCOMPARE(f.prompter.messages.size(), 1);
    const auto& question = f.prompter.messages.last();
    // The question names the row by position and the student by name, with No as its default
    // answer.
    QCOMPARE(question.text, QStringLiteral("是否删除第2行的学生“学生2”？"));
    QCOMPARE(question.title, QStringLiteral("删除学生"));
    QCOMPARE(question.buttons, Prompter::Buttons::YesNo);
    QCOMPARE(question.defaultAnswer, std::optional(Prompter::Answer::No));
    QCOMPARE(names(f.records()), (QStringList{"学生1", "学生2", "学生3"}));

    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.menu(QStringLiteral("删除学生"));
    QCOMPARE(names(f.records()), (QStringList{"学生1", "学生3"}));
}

void TestRosterPage::importAsksBeforeReplacing_data() {
    QTest::addColumn<int>("students");  // in the semester's roster before the import
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<QString>("question");  // empty: none is asked
    QTest::addColumn<int>("stored");
    const QString replace = QStringLiteral("将用 3 名学生替换2024上期的 40 名学生");
    QTest::newRow("40 students, no") << 40 << Prompter::Answer::No << replace << 40;
    QTest::newRow("40 students, yes") << 40 << Prompter::Answer::Yes << replace << 3;
    // Nothing is lost, so nothing is asked.
    QTest::newRow("no students") << 0 << Prompter::Answer::No << QString() << 3;
}

void TestRosterPage::importAsksBeforeReplacing() {
    QFETCH(int, students);
    QFETCH(Prompter::Answer, answer);
    QFETCH(QString, question);
    QFETCH(int, stored);
    Fixture f(students);
    const QString file = f.tmp.file(QStringLiteral("desktop/三人.xlsx"));
    QVERIFY(sheets::write(file, sheets::roster(3, 101)));
    QSignalSpy changed(f.page.get(), &ClassPage::rosterChanged);
    f.prompter.openFiles.enqueue(file);
    f.prompter.answers.enqueue(answer);
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导入花名册"));
    f.settle();
    QCOMPARE(f.records().size(), stored);
    QCOMPARE(f.list()->topLevelItemCount(), stored);
    // The page emits rosterChanged only when the table changed: refusing keeps 40 and emits
    // nothing, while replacing 40 with 3 or filling an empty roster with 3 emits once.
    QCOMPARE(changed.size(), stored == students ? 0 : 1);
    if (question.isEmpty()) {
        QVERIFY(f.prompter.messages.isEmpty());
        return;
    }
    QCOMPARE(f.prompter.messages.size(), 1);
    const auto& asked = f.prompter.messages.first();
    QVERIFY2(asked.text.startsWith(question), qPrintable(asked.text));
    QCOMPARE(asked.title, QStringLiteral("导入花名册"));
    QCOMPARE(asked.defaultAnswer, std::optional(Prompter::Answer::No));
}

void TestRosterPage::importRefusesForeignHeader() {
    Fixture f(40);
    QList<QStringList> rows = sheets::roster(3);
    // A sixteenth title lands in column P, past the template's 15 columns A to O, as the message
    // says.
    rows[0] << QStringLiteral("班级");
    const QString file = f.tmp.file(QStringLiteral("desktop/多一列.xlsx"));
    QVERIFY(sheets::write(file, rows));

    f.prompter.openFiles.enqueue(file);
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导入花名册"));
    f.settle();
    // The message says what is wrong with the header, not only that it is.
    QCOMPARE(
        f.prompter.lastText(),
        kWrongWorkbook + QStringLiteral("\nP1单元格多了标题“班级”：模板只有15列，到“备注”为止。"));
    QCOMPARE(f.prompter.lastTitle(), QStringLiteral("信息："));
    // The refused import leaves all 40 stored records and shows them again.
    QCOMPARE(f.records().size(), 40);
    // The message, then the semester's roster as it was.
    QCOMPARE(f.headerTexts(), titles());
    QCOMPARE(f.list()->topLevelItemCount(), 40);
    QCOMPARE(f.narrowColumn(), -1);

    // Cancelling the dialog changes nothing.
    f.prompter.reset();
    // No file was queued after the reset, so this click stands for a cancelled open dialog.
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导入花名册"));
    f.settle();
    QVERIFY(f.prompter.messages.isEmpty());
    QCOMPARE(f.list()->topLevelItemCount(), 40);
}

void TestRosterPage::importOfSheetWithoutStudentsKeepsRoster() {
    Fixture f(40);
    QList<QStringList> rows = sheets::roster(2);
    // With column A empty in the first data row the sheet yields no students at all.
    rows[1][Number].clear();  // the right titles, column A empty in row 2
    const QString file = f.tmp.file(QStringLiteral("desktop/空名单.xlsx"));
    QVERIFY(sheets::write(file, rows));

    QSignalSpy changed(f.page.get(), &ClassPage::rosterChanged);
    f.prompter.openFiles.enqueue(file);
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导入花名册"));
    f.settle();
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.prompter.lastText(), kNoStudents);
    // kNoStudents is reported and the 40 stored students stay, with no change signal.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(f.records().size(), 40);
    QCOMPARE(f.list()->topLevelItemCount(), 40);
}

void TestRosterPage::damagedWorkbookLeavesRosterUntouched() {
    Fixture f(40);
    const QString file = f.tmp.file(QStringLiteral("desktop/坏的.xlsx"));
    QVERIFY(sheets::write(file, sheets::roster(3)));
    QFile bytes(file);
    QVERIFY(bytes.open(QIODevice::ReadWrite));
    // Cutting the file to half its size leaves a workbook that cannot be read.
    QVERIFY(bytes.resize(bytes.size() / 2));
    bytes.close();

    f.prompter.openFiles.enqueue(file);
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导入花名册"));
    f.settle();
    QCOMPARE(f.prompter.messages.size(), 1);
    // The report says the existing list was left unchanged, which the counts below confirm.
    QVERIFY(f.prompter.lastText().contains(QStringLiteral("原有名单未改动")));
    QCOMPARE(f.records().size(), 40);
    QCOMPARE(f.list()->topLevelItemCount(), 40);
}

void TestRosterPage::exportFortyStudents() {
    Fixture f(40);
    const QString target = f.tmp.root() + QStringLiteral("/desktop/导出");  // extension added
    f.prompter.saveFiles.enqueue(target);
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导出花名册"));
    f.settle();
    QVERIFY2(f.prompter.messages.isEmpty(), qPrintable(f.prompter.lastText()));

    const auto read = workbook::readFirstSheet(target + QStringLiteral(".xlsx"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.grid.cell(QStringLiteral("A1")), QStringLiteral("导出花名册"));
    for (int c = 0; c < kFieldCount; ++c) QCOMPARE(read.grid.cell(2, c + 1), titles()[c]);
    // 42 rows: the merged title row, the header row, and the 40 students.
    QCOMPARE(read.grid.rowCount, 42);
    QCOMPARE(read.grid.cell(3, 2), QStringLiteral("学生1"));
    // Row 42, column 1 holds the last student's number, 40.
    QCOMPARE(read.grid.cell(42, 1), QStringLiteral("40"));
    QCOMPARE(read.grid.cell(42, 8), f.records()[39][StudentNumber].toString());
    // The title in A1 is merged across all 15 columns, A through O.
    QVERIFY(sheetXml(target + QStringLiteral(".xlsx")).contains("<mergeCell ref=\"A1:O1\""));
}

void TestRosterPage::exportEmptyList() {
    Fixture f;
    const QString target = f.tmp.root() + QStringLiteral("/desktop/空.xlsx");
    f.prompter.saveFiles.enqueue(target);
    f.menu(QStringLiteral("导出完整花名册"));
    f.settle();
    QVERIFY2(f.prompter.messages.isEmpty(), qPrintable(f.prompter.lastText()));
    const auto read = workbook::readFirstSheet(target);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.grid.cell(QStringLiteral("A1")), QStringLiteral("导出花名册"));
    // An empty roster exports only the title row.
    QCOMPARE(read.grid.rowCount, 1);
}

void TestRosterPage::exportFailureIsReported() {
    Fixture f(2);
    // The target's folder is a file: nothing can be written there.
    const QString blocker = f.tmp.file(QStringLiteral("desktop/不是目录"));
    // A plain file where the export needs a folder makes writing beneath it impossible.
    QFile(blocker).open(QIODevice::WriteOnly);
    f.prompter.saveFiles.enqueue(blocker + QStringLiteral("/花名册.xlsx"));
    f.click(QStringLiteral("班级管理_花名册_超级按钮_导出花名册"));
    f.settle();
    QCOMPARE(f.prompter.messages.size(), 1);
    // The failure is reported to the user with a message beginning 导出失败.
    QVERIFY(f.prompter.lastText().startsWith(QStringLiteral("导出失败")));
    QCOMPARE(f.prompter.lastTitle(), QStringLiteral("信息："));
}

void TestRosterPage::downloadTemplateToDesktop() {
    Fixture f;
    // The clock sets the date the template's file name is built from.
    f.clock.set(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    const QString target = f.shell.desktop + QStringLiteral("/2024年3月5日花名册模板.xlsx");
    for (int i = 0; i < 2; ++i) {  // the second download overwrites the first
        f.click(QStringLiteral("班级管理_花名册_超级按钮_下载模板"));
        QCOMPARE(f.prompter.lastText(),
                 QStringLiteral("模版已经复制到桌面：2024年3月5日花名册模板.xlsx"));
        QCOMPARE(f.prompter.lastTitle(), QStringLiteral("信息："));
    }
    // The copy has the same size as the program's template file.
    QCOMPARE(QFileInfo(target).size(),
             QFileInfo(f.workspace.program("class/花名册模板.xlsx")).size());
    // The downloaded template reads back as an importable sheet whose header passes the check.
    const auto sheet = readImport(target);
    QVERIFY2(sheet.readOk(), qPrintable(sheet.readError));
    QVERIFY(sheet.headerOk);
}

void TestRosterPage::openFolderExploresTheSemesterFolder() {
    Fixture f;
    f.pick(QStringLiteral("2023上期"));
    f.menu(QStringLiteral("打开文件夹"));
    // The shell records the semester's folder as the only one explored.
    QCOMPARE(f.shell.explored,
             QStringList{semesterFolder(f.workspace, QStringLiteral("2023上期"))});
}

void TestRosterPage::mainWindowStartsTheRosterAsPageOne() {
    TempWorkspace tmp;
    Workspace workspace(tmp.programDir());
    TestPrompter prompter;
    TestClock clock(QDateTime(QDate(2024, 9, 2), QTime(8, 0)));
    TestShell shell;
    WorkbookQueue queue;
    AppContext ctx{workspace, prompter, clock, shell, queue};
    // First-run setup must succeed before a roster can be written into the workspace.
    QVERIFY(setup::firstRunSetUp(workspace, tmp.workDir()).ok);
    const QString semester = QStringLiteral("2024下期");
    // Creates the semester's program folder before its roster table is written.
    QDir().mkpath(workspace.program("class/" + semester));
    QVERIFY(replaceRoster(workspace.rosterTable(semester), Fixture::records(sheets::roster(3))));

    MainWindow::Options options;
    options.trayAvailable = false;
    // The tray and the hot key are turned off for the test.
    options.useHotKey = false;
    MainWindow window(ctx, options);
    QVERIFY(window.startUp());
    auto* page = qobject_cast<ClassPage*>(window.page(MainWindow::PageClass));
    QVERIFY(page);
    QCOMPARE(page->semester(), semester);
    QCOMPARE(window.state().startupSemester, semester);
    // Starting the window loads the 2024下期 roster and publishes its names.
    QCOMPARE(window.state().currentSemesterNames, (QStringList{"学生1", "学生2", "学生3"}));

    // Switching navigation to the class page publishes the current table and folder into the
    // window's state.
    window.navigation()->setCurrentIndex(MainWindow::PageClass);
    QCOMPARE(window.state().currentListTable, workspace.rosterTable(semester));
    QCOMPARE(window.state().currentFolder, semesterFolder(workspace, semester));
    // Startup and the page switch must pass without any message to the user.
    QVERIFY(prompter.messages.isEmpty());
}

// QTEST_MAIN creates the application and runs each slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestRosterPage)
#include "tst_roster_page.moc"
