// The "加班" page: entries with their texts, full and month views, delete, clear and export.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "resident/OvertimeListModel.h"
#include "resident/OvertimePage.h"
#include "support/DamagedTable.h"
#include "support/TestContext.h"
#include "workbook/Workbook.h"
#include "workspace/Workspace.h"

namespace {

// Each test builds its own Env. It holds a clock at 3 June 2024 17:40, an empty overtime table in
// the workspace and a started page, so nothing carries over from one test to the next.
struct Env : TestContext {
    std::unique_ptr<OvertimePage> page;
    Env() {
        clock.set(QDateTime(QDate(2024, 6, 3), QTime(17, 40)));
        // The table's folder is made first so Table::create has a place to write the empty table.
        QDir().mkpath(QFileInfo(workspace.overtimeTable()).path());
        Table::create(workspace.overtimeTable(), schemas::overtime());
        page = std::make_unique<OvertimePage>(context);
        page->startUp();
    }
    // Widgets are looked up by the object names the page gives them. A renamed widget gives a null
    // pointer here.
    template <typename T>
    T* find(const QString& name) const {
        return page->findChild<T*>(name);
    }
    // row and cell read the view's model, so they see what the list currently shows (the month
    // view or all entries), not what the table holds.
    QTreeView* list() const { return find<QTreeView>("常驻窗口_加班_超级列表框_加班列表"); }
    int rowCount() const { return list()->model()->rowCount(); }
    QString cell(int row, int column) const {
        return list()->model()->index(row, column).data().toString();
    }
    // ClearAndSelect with Rows leaves exactly one whole row selected, which is what delete acts
    // on.
    void select(int row) {
        list()->selectionModel()->select(
            list()->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QCheckBox* box(const QString& caption) const {
        for (QCheckBox* b : page->findChildren<QCheckBox*>())
            if (b->text() == caption) return b;
        return nullptr;
    }
    // Fills the date, ticks boxes by caption and sets the remark, then clicks 添加. Kind and
    // students are left as they stand, so a test sets those first.
    void add(const QDate& day, const QStringList& ticks = {"第一节"},
             const QString& remark = QStringLiteral("备注")) {
        find<QDateEdit>("常驻窗口_加班_日期框_加班日期")->setDate(day);
        for (const QString& t : ticks) box(t)->setChecked(true);
        find<QLineEdit>("常驻窗口_加班_编辑框_加班备注")->setText(remark);
        find<QPushButton>("常驻窗口_加班_超级按钮_加班_添加")->click();
    }
    // Triggers a menu action by its text. An unknown text fails the test with the item as the
    // message.
    void menu(const QString& item) {
        for (QAction* a : page->menu()->actions())
            if (a->text() == item) return a->trigger();
        QFAIL(qPrintable(item));
    }
    // Column `column` of every shown row.
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < rowCount(); ++i) out << cell(i, c);
        return out;
    }
    // Reads the table file through Table, bypassing the page. An unreadable table gives an empty
    // list.
    QList<Record> stored() const {
        return Table::open(workspace.overtimeTable())->readAll().value_or(QList<Record>());
    }
    // Raw file bytes, compared before and after to show that nothing was written.
    QByteArray tableBytes() const {
        QFile f(workspace.overtimeTable());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QDateEdit* dateBox() const { return find<QDateEdit>("常驻窗口_加班_日期框_加班日期"); }
};

}  // namespace

class OvertimePageTest : public QObject {
    Q_OBJECT

private slots:
    void controls();
    void periodsAreStoredInTheirFixedOrder();
    void dayTexts();
    void entryIsResetAfterAdd();
    void monthViewAndDeleteThere();
    void deleteWithoutSelectionDoesNothing();
    void questionsNameWhatIsLost_data();
    void questionsNameWhatIsLost();
    void textLongerThanItsFieldIsRefused();
    void exportWritesWhatTheListShows();
    void missingTableIsCreatedByAdd();
    void unreadableTableGetsNothingWritten();
    void dateBoxFollowsTheDay();
    void columnsFitTheirContent();
};

void OvertimePageTest::controls() {
    Env env;
    auto* kind = env.find<QComboBox>("常驻窗口_加班_组合框_加班类型");
    QCOMPARE(kind->currentText(), QStringLiteral("课后服务"));
    QCOMPARE(kind->itemText(1), QStringLiteral("优生弱科"));
    QCOMPARE(env.find<QLineEdit>("常驻窗口_加班_编辑框_加班辅导学生")->text(),
             QStringLiteral("全体学生"));
    QCOMPARE(env.find<QLineEdit>("常驻窗口_加班_编辑框_加班备注")->text(), QStringLiteral("备注"));
    QVERIFY(env.find<QDateEdit>("常驻窗口_加班_日期框_加班日期"));
    // Period boxes are named with the fixed prefix plus their caption. Only five of them are
    // checked here.
    for (const char* name : {"第一节", "第五节", "第八节", "晚一", "晚四"}) {
        auto* box = env.find<QCheckBox>(QStringLiteral("常驻窗口_加班_选择框_") + name);
        QVERIFY2(box, name);
        QCOMPARE(box->text(), QString::fromUtf8(name));
    }
    // Twelve checkboxes in all on the page.
    QCOMPARE(env.page->findChildren<QCheckBox*>().size(), 12);
    QCOMPARE(env.find<QPushButton>("常驻窗口_加班_超级按钮_加班_添加")->text(),
             QStringLiteral("添加"));
    QStringList titles;
    for (int c = 0; c < env.list()->model()->columnCount(); ++c)
        titles << env.list()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles,
             (QStringList{"序号", "日期", "星期", "学生", "加班类型", "上课节次", "节数", "备注"}));
    QStringList items;
    for (QAction* a : env.page->menu()->actions()) items << a->text();
    // The list's own commands, then (after a separator) the statistics and the printed sheet.
    QCOMPARE(items, (QStringList{"月加班", "显示所全部", "删除", "清空加班", "导出加班", "", "统计",
                                 "打印加班表"}));
    QCOMPARE(env.page->menu()->title(), QStringLiteral("加班"));
}

void OvertimePageTest::periodsAreStoredInTheirFixedOrder() {
    Env env;
    // The boxes are ticked out of order, yet the stored text follows the boxes' fixed order. Day
    // periods are written as numbers and evening ones by name, each followed by 、. The count is
    // the number ticked, here 3.
    env.add(QDate(2024, 6, 3), {"晚二", "第二节", "第一节"});
    // add clears the boxes (see entryIsResetAfterAdd), so this second entry has nothing ticked.
    env.add(QDate(2024, 6, 3), {});
    const QList<Record> stored = env.stored();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0][overtime::Periods].toString(), QStringLiteral("1、2、晚二、"));
    QCOMPARE(stored[0][overtime::Count].toString(), QStringLiteral("3"));
    // Nothing ticked is stored as it is.
    QCOMPARE(stored[1][overtime::Periods].toString(), QString());
    QCOMPARE(stored[1][overtime::Count].toString(), QStringLiteral("0"));
    QCOMPARE(env.cell(0, 5), QStringLiteral("1、2、晚二、"));
    QCOMPARE(env.cell(0, 6), QStringLiteral("3"));
}

void OvertimePageTest::dayTexts() {
    Env env;
    // 5 May 2024 is a Sunday. 30 December 2024 is a Monday and checks a two-digit month. The month
    // is stored without a leading zero.
    env.add(QDate(2024, 5, 5));
    env.add(QDate(2024, 12, 30));
    const QList<Record> stored = env.stored();
    QCOMPARE(stored[0][overtime::Day].toString(), QStringLiteral("2024年5月5日"));
    QCOMPARE(stored[0][overtime::Weekday].toString(), QStringLiteral("星期日"));
    QCOMPARE(stored[0][overtime::Month].toString(), QStringLiteral("5"));
    QCOMPARE(stored[1][overtime::Weekday].toString(), QStringLiteral("星期一"));
    QCOMPARE(stored[1][overtime::Month].toString(), QStringLiteral("12"));
    // Column 0 is a running number for the shown rows. The month view renumbers it from 1.
    QCOMPARE(env.column(0), (QStringList{"1", "2"}));
    QCOMPARE(env.column(1), (QStringList{"2024年5月5日", "2024年12月30日"}));
    QCOMPARE(env.column(2), (QStringList{"星期日", "星期一"}));
    QCOMPARE(env.column(3), (QStringList{"全体学生", "全体学生"}));
    QCOMPARE(env.column(4), (QStringList{"课后服务", "课后服务"}));
}

void OvertimePageTest::entryIsResetAfterAdd() {
    Env env;
    // Kind and students are set before add to see which fields reset afterwards. The date goes
    // back to the clock's day, kind goes to its first item, and boxes and remark are cleared,
    // while students is kept.
    env.find<QComboBox>("常驻窗口_加班_组合框_加班类型")->setCurrentIndex(1);
    env.find<QLineEdit>("常驻窗口_加班_编辑框_加班辅导学生")->setText(QStringLiteral("李明"));
    env.add(QDate(2024, 5, 5), {"第三节", "晚四"}, QStringLiteral("数学"));
    QCOMPARE(env.stored()[0][overtime::Kind].toString(), QStringLiteral("优生弱科"));
    QCOMPARE(env.stored()[0][overtime::Students].toString(), QStringLiteral("李明"));
    QCOMPARE(env.stored()[0][overtime::Remark].toString(), QStringLiteral("数学"));

    QCOMPARE(env.find<QDateEdit>("常驻窗口_加班_日期框_加班日期")->date(), QDate(2024, 6, 3));
    QCOMPARE(env.find<QComboBox>("常驻窗口_加班_组合框_加班类型")->currentText(),
             QStringLiteral("课后服务"));
    for (QCheckBox* b : env.page->findChildren<QCheckBox*>()) QVERIFY(!b->isChecked());
    QVERIFY(env.find<QLineEdit>("常驻窗口_加班_编辑框_加班备注")->text().isEmpty());
    QCOMPARE(env.find<QLineEdit>("常驻窗口_加班_编辑框_加班辅导学生")->text(),
             QStringLiteral("李明"));
}

void OvertimePageTest::monthViewAndDeleteThere() {
    Env env;
    // Stored order is 甲 4-30, 乙 5-5, 丙 6-1, 丁 5-20, 戊 2023-5-8. Month 5 matches across years, so
    // the view shows 乙, 丁, 戊 in stored order.
    env.add(QDate(2024, 4, 30), {"第一节"}, "甲");
    env.add(QDate(2024, 5, 5), {"第一节"}, "乙");
    env.add(QDate(2024, 6, 1), {"第一节"}, "丙");
    env.add(QDate(2024, 5, 20), {"第一节"}, "丁");
    env.add(QDate(2023, 5, 8), {"第一节"}, "戊");

    env.prompter.inputs.enqueue(QStringLiteral("5"));
    env.menu("月加班");
    QCOMPARE(env.prompter.inputTitles, QStringList{"查看月加班记录"});
    QCOMPARE(env.column(7), (QStringList{"乙", "丁", "戊"}));
    QCOMPARE(env.column(0), (QStringList{"1", "2", "3"}));

    // Cancel keeps the view; a month without entries shows none.
    env.menu("月加班");
    QCOMPARE(env.column(7), (QStringList{"乙", "丁", "戊"}));
    // 13 is taken as a month and matches no entry. A non-numeric answer gets a message showing an
    // example month instead.
    env.prompter.inputs.enqueue(QStringLiteral("13"));
    env.menu("月加班");
    QCOMPARE(env.rowCount(), 0);
    env.prompter.inputs.enqueue(QStringLiteral("五月"));
    env.menu("月加班");
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("请输入一个月份如：12")));

    env.prompter.inputs.enqueue(QStringLiteral("5"));
    env.menu("月加班");
    // Shown row 1 is 丁, stored at index 3, so delete removes that stored record. Afterwards the
    // list shows every entry again, renumbered 1 to 4.
    env.select(1);  // 丁, the fourth record
    env.menu("删除");
    QCOMPARE(env.column(7), (QStringList{"甲", "乙", "丙", "戊"}));
    QCOMPARE(env.column(0), (QStringList{"1", "2", "3", "4"}));

    // From the month view, 显示所全部 brings back all four remaining entries.
    env.prompter.inputs.enqueue(QStringLiteral("5"));
    env.menu("月加班");
    env.menu("显示所全部");
    QCOMPARE(env.rowCount(), 4);
}

// Without a selection, delete removes nothing and shows no message at all.
void OvertimePageTest::deleteWithoutSelectionDoesNothing() {
    Env env;
    env.add(QDate(2024, 5, 5));
    env.list()->selectionModel()->clear();
    env.menu("删除");
    QCOMPARE(env.stored().size(), 1);
    QVERIFY(env.prompter.messages.isEmpty());
}

void OvertimePageTest::questionsNameWhatIsLost_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("leftAfterOk");
    // The question names the selected record's date, weekday, kind and period count. Here that is
    // 5 May 6 with 第一节 and 晚二, so 2节. The clear question gives the total of 3 records.
    QTest::newRow("删除")
        << "删除"
        << "确定要删除2024年5月6日（星期一，课后服务，2节）的加班记录吗？删除后无法恢复！" << 2;
    QTest::newRow("清空加班") << "清空加班"
                              << "确定要清空加班记录？全部3条加班记录都将删除，清空后无法恢复！"
                              << 0;
}

void OvertimePageTest::questionsNameWhatIsLost() {
    QFETCH(QString, item);
    QFETCH(QString, question);
    QFETCH(int, leftAfterOk);
    Env env;
    env.add(QDate(2024, 5, 5));
    env.add(QDate(2024, 5, 6), {"第一节", "晚二"});
    env.add(QDate(2024, 5, 7));
    env.select(1);
    // Cancel, the default: nothing goes.
    env.prompter.answers.enqueue(Prompter::Answer::Cancel);
    env.menu(item);
    QCOMPARE(env.prompter.lastText(), question);
    QCOMPARE(env.prompter.lastTitle(), QStringLiteral("信息："));
    QCOMPARE(env.prompter.messages.last().buttons, Prompter::Buttons::OkCancel);
    QCOMPARE(env.prompter.messages.last().defaultAnswer, std::optional(Prompter::Answer::Cancel));
    QCOMPARE(env.stored().size(), 3);
    QCOMPARE(env.rowCount(), 3);

    // Row 1 is selected again before the Ok round.
    env.select(1);
    env.prompter.answers.enqueue(Prompter::Answer::Ok);
    env.menu(item);
    QCOMPARE(env.stored().size(), leftAfterOk);
    QCOMPARE(env.rowCount(), leftAfterOk);
    // After deleting, 5月6日 is gone and 5日 and 7日 remain.
    if (leftAfterOk) QCOMPARE(env.column(1), (QStringList{"2024年5月5日", "2024年5月7日"}));

    // Nothing left to clear: said so, nothing asked.
    env.prompter.reset();
    // On an empty table, clear answers with a single Ok-only message and asks no question.
    if (leftAfterOk == 0) {
        env.menu(item);
        QCOMPARE(env.prompter.messages.size(), 1);
        QCOMPARE(env.prompter.messages.last().buttons, Prompter::Buttons::Ok);
    }
}

void OvertimePageTest::textLongerThanItsFieldIsRefused() {
    Env env;
    // 65 characters of 生 are two bytes each in GBK, which makes 130 bytes and passes the 128-byte
    // limit the refusal names.
    env.find<QLineEdit>("常驻窗口_加班_编辑框_加班辅导学生")->setText(QString(65, QChar(u'生')));
    env.add(QDate(2024, 5, 5), {"第一节"}, QStringLiteral("长名单"));
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("“学生”最长128个字节")));
    QVERIFY(env.stored().isEmpty());
    // The entry is kept for the user to shorten.
    QCOMPARE(env.find<QLineEdit>("常驻窗口_加班_编辑框_加班辅导学生")->text().size(), 65);
    QVERIFY(env.box(QStringLiteral("第一节"))->isChecked());
}

void OvertimePageTest::exportWritesWhatTheListShows() {
    Env env;
    env.add(QDate(2024, 5, 5), {"第一节", "晚一"}, "乙");
    env.add(QDate(2024, 6, 1), {"第二节"}, "丙");
    // Only 乙 is in May, so the sheet holds a title row, the header row and one data row, three
    // rows in all.
    env.prompter.inputs.enqueue(QStringLiteral("5"));
    env.menu("月加班");
    const QString path = env.tw.file(QStringLiteral("desktop/五月加班"));
    // The save path has no extension; the file read back has .xlsx added.
    env.prompter.saveFiles.enqueue(path);
    env.menu("导出加班");
    // The workbook is written away from the test's thread. waitForIdle waits for the write, and
    // processEvents delivers its completion before the file is read.
    env.workbooks.waitForIdle();
    QCoreApplication::processEvents();
    const workbook::ReadResult read = workbook::readFirstSheet(path + QStringLiteral(".xlsx"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.grid.cell(1, 1), QStringLiteral("加班信息"));
    QCOMPARE(read.grid.cell(2, 8), QStringLiteral("备注"));
    QCOMPARE(read.grid.rows.value(2), (QStringList{"1", "2024年5月5日", "星期日", "全体学生",
                                                   "课后服务", "1、晚一、", "2", "乙"}));
    QCOMPARE(read.grid.rowCount, 3);
    // A successful export shows no message.
    QVERIFY(env.prompter.messages.isEmpty());
}

void OvertimePageTest::missingTableIsCreatedByAdd() {
    Env env;
    // The table is removed after startUp, so add has to create it anew.
    QVERIFY(QFile::remove(env.workspace.overtimeTable()));
    env.add(QDate(2024, 5, 5));
    QCOMPARE(env.stored().size(), 1);
}

void OvertimePageTest::unreadableTableGetsNothingWritten() {
    Env env;
    env.add(QDate(2024, 5, 5), {"第一节"}, QStringLiteral("损坏的那条"));
    env.add(QDate(2024, 5, 6));
    // The record holding 损坏的那条 is damaged in the file. The bytes and the unreadable message are
    // taken before anything else is tried.
    QVERIFY(damageRecordHolding(env.workspace.overtimeTable(), QStringLiteral("损坏的那条")));
    const QByteArray before = env.tableBytes();
    const QString unreadable = Table::unreadableMessage(env.workspace.overtimeTable());
    env.prompter.reset();
    // The add is refused with the unreadable message alone, and the file bytes do not change.
    env.add(QDate(2024, 5, 7));
    QCOMPARE(env.prompter.lastText(), unreadable);
    QCOMPARE(env.prompter.messages.size(), 1);
    QCOMPARE(env.tableBytes(), before);
    // The list still shows the rows it had: delete and clear refuse as well, without a question.
    QCOMPARE(env.rowCount(), 2);
    // Each round resets the prompter and reselects, so a single message means no confirmation was
    // asked.
    for (const char* item : {"删除", "清空加班"}) {
        env.prompter.reset();
        env.select(0);
        env.menu(QString::fromUtf8(item));
        QCOMPARE(env.prompter.lastText(), unreadable);
        QCOMPARE(env.prompter.messages.size(), 1);
        QCOMPARE(env.tableBytes(), before);
    }
}

void OvertimePageTest::dateBoxFollowsTheDay() {
    Env env;  // 3 June 2024, 17:40
    QCOMPARE(env.dateBox()->date(), QDate(2024, 6, 3));
    // Left open overnight: the next day is offered.
    env.clock.set(QDateTime(QDate(2024, 6, 4), QTime(0, 0, 5)));
    env.page->pageShown();
    QCOMPARE(env.dateBox()->date(), QDate(2024, 6, 4));
    // An entry made before the box was looked at again takes the new day too.
    env.clock.set(QDateTime(QDate(2024, 6, 5), QTime(7, 30)));
    env.box(QStringLiteral("第一节"))->setChecked(true);
    // add_overtime is called without pageShown, yet the stored day is 6-5, the clock's day at the
    // time of adding, not the 6-4 the box showed. Field 1 holds the day text.
    env.page->add_overtime();
    QCOMPARE(env.stored().value(0).value(1).toString(), QStringLiteral("2024年6月5日"));
    // Once the user has picked a date, pageShown leaves it alone.
    env.dateBox()->setDate(QDate(2024, 6, 1));  // the teacher picks a day
    env.clock.set(QDateTime(QDate(2024, 6, 6), QTime(8, 0)));
    env.page->pageShown();
    QCOMPARE(env.dateBox()->date(), QDate(2024, 6, 1));
    // After an entry the box is the program's again, and follows the day.
    env.add(QDate(2024, 6, 1));
    QCOMPARE(env.dateBox()->date(), QDate(2024, 6, 6));
    env.clock.set(QDateTime(QDate(2024, 6, 7), QTime(8, 0)));
    env.page->pageShown();
    QCOMPARE(env.dateBox()->date(), QDate(2024, 6, 7));
}

void OvertimePageTest::columnsFitTheirContent() {
    Env env;
    // Shown at a fixed size so column widths come from a real layout.
    env.page->resize(592, 480);
    env.page->show();
    const QString remark = QStringLiteral("这是一条很长的备注") + QString(60, QChar(u'字'));
    env.add(QDate(2026, 12, 13), {"第一节", "第二节", "第三节", "第四节", "晚一", "晚二"}, remark);
    env.add(QDate(2026, 12, 1));
    QTreeView* list = env.list();
    const QFontMetrics cells(list->font());
    // 日期 shows its whole text: 12月13日 and 12月1日 are told apart.
    QVERIFY(list->columnWidth(1) >= cells.horizontalAdvance(QStringLiteral("2026年12月13日")));
    QVERIFY(list->columnWidth(5) >=
            cells.horizontalAdvance(QStringLiteral("1、2、3、4、晚一、晚二、")));
    // The set widths stay the least.
    QVERIFY(list->columnWidth(0) >= 40);
    QVERIFY(list->columnWidth(6) >= 40);
    // The last column takes the rest of the row, up to the cap for a long remark.
    QVERIFY(list->header()->stretchLastSection());
    QVERIFY(list->columnWidth(7) <= 360 || list->columnWidth(7) == list->viewport()->width());
    // The cut remark shows whole in a tooltip; a text that fits has none.
    auto tipAt = [list](int row, int column) {
        // Showing empty text hides any tooltip at once.
        QToolTip::showText(QPoint(), QString());  // hidden at once, not after a delay
        const QRect cell = list->visualRect(list->model()->index(row, column));
        // A tooltip event at the cell's centre, sent to the viewport as a hover would be.
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        list->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // (a text that fits first: Qt hides a shown tooltip only after a delay)
    QCOMPARE(tipAt(0, 1), QString());
    // The remark column is scrolled into view so its cell has an on-screen rect for the event.
    list->scrollTo(list->model()->index(0, 7));
    QCOMPARE(tipAt(0, 7), remark);
}

// A full application, since the page has widgets and tooltips.
QTEST_MAIN(OvertimePageTest)
#include "tst_overtime_page.moc"
