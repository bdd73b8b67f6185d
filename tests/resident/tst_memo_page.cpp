// The "备忘" page: commands and their messages, reminders driven by the clock, the expired-memo
// log.
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "base/GbkText.h"
#include "resident/MemoLogWindow.h"
#include "resident/MemoPage.h"
#include "resident/MemoRules.h"
#include "support/DamagedTable.h"
#include "support/TestContext.h"
#include "workspace/Workspace.h"

namespace {

// A fixed day, so the expected date texts such as "2024年3月15日…" and the day arithmetic in every
// test stay the same.
const QDate kToday(2024, 3, 15);
QDateTime today(int h, int m, int s = 0) {
    return QDateTime(kToday, QTime(h, m, s));
}

// Gives each test a fresh memo table with the memo schema in its workspace, and sets the clock to
// 9:00 before any page exists. The page itself is made only by start(), so a test can store
// records or move the clock first and have the page's startUp() see them.
struct Env : TestContext {
    std::unique_ptr<MemoPage> page;
    Env() {
        QDir().mkpath(QFileInfo(workspace.memoTable()).path());
        Table::create(workspace.memoTable(), schemas::memo());
        clock.set(today(9, 0));
    }
    void start() {
        page = std::make_unique<MemoPage>(context);
        page->startUp();
    }
    template <typename T>
    T* find(const char* name) const {
        return page->findChild<T*>(QString::fromUtf8(name));
    }
    // Finds the list by object name. findChild returns null when the page has not made its
    // controls yet, which remindsBeforeItsControlsAreMade relies on.
    QTreeView* list() const { return find<QTreeView>("常驻窗口_备忘_超级列表框_备忘列表"); }
    QString cell(int row, int column) const {
        return list()->model()->index(row, column).data().toString();
    }
    QStringList subjects() const {
        QStringList out;
        // Reads column 1 of every row in the order shown, so comparisons also check the list's
        // ordering.
        for (int i = 0; i < list()->model()->rowCount(); ++i) out << cell(i, 1);
        return out;
    }
    // Through the editor and "添加", as a user does.
    void add(const QString& subject, const QDate& day, const QString& hour, const QString& minute,
             const QString& content = QStringLiteral("内容")) {
        // Each field is set directly and then the add button is clicked. Any refusal therefore
        // shows up in the prompter's messages, not as a failed call.
        find<QComboBox>("常驻窗口_备忘_组合框_主题")->setEditText(subject);
        find<QDateEdit>("常驻窗口_备忘_日期框_日期")->setDate(day);
        find<QLineEdit>("常驻窗口_备忘_编辑框_时")->setText(hour);
        find<QLineEdit>("常驻窗口_备忘_编辑框_分")->setText(minute);
        find<QLineEdit>("常驻窗口_备忘_编辑框_内容")->setText(content);
        find<QPushButton>("常驻窗口_备忘_超级按钮_添加备忘")->click();
    }
    // Records put straight into the table, as an earlier run left them.
    void store(const QList<Record>& memos) {
        auto table = Table::open(workspace.memoTable());
        // QVERIFY only returns from this helper. A failure here is recorded, but the calling test
        // goes on unless it checks afterwards.
        QVERIFY(table);
        QVERIFY(table->appendMany(memos));
    }
    void select(int row) {
        // The selection is cleared first, so select(-1) leaves nothing selected.
        list()->clearSelection();
        if (row >= 0)
            list()->selectionModel()->select(
                list()->model()->index(row, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString log() const {
        QFile f(page->logPath());
        // The log is decoded as GBK. A log that is missing or cannot be opened reads as an empty
        // string.
        return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
    }
    QByteArray tableBytes() const {
        QFile f(workspace.memoTable());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<Record> stored() const {
        const auto table = Table::open(workspace.memoTable());
        // Returns an empty list both when the table cannot be opened and when readAll() fails, so
        // an empty result does not tell those two cases apart.
        return table ? table->readAll().value_or(QList<Record>{}) : QList<Record>{};
    }
};

Record memoOf(const QString& subject, const QDate& day, const QString& hour,
              const QString& minute) {
    // Every stored memo gets the same content "内容"; the tests tell memos apart by subject and time
    // only.
    return memo::make(subject, day, hour, minute, QStringLiteral("内容"));
}

}  // namespace

// Each private slot is one QTest test. A slot ending in _data supplies the rows for the slot of
// the same name.
class MemoPageTest : public QObject {
    Q_OBJECT

private slots:
    void controls();
    void startUpLogsWhatWasMissed();
    void addShowsTheListAndResetsTheEditor();
    void remindsOnceAtTheFirstPointAhead_data();
    void remindsOnceAtTheFirstPointAhead();
    void lateTickStillRemindsOnce();
    void remindsBeforeItsControlsAreMade();
    void equalTimesFollowOneAnother();
    void newDayBringsItsMemos();
    void idleTickLeavesTheFilesAlone();
    void freshLogHasItsHeadAndExactLines();
    void modifyWritesTheLoadedMemo();
    void deleteWritesNothingToTheLog();
    void messages();
    void textLongerThanItsFieldIsRefused();
    void unwritableLogKeepsTheMemo();
    void openLogShowsItNewestFirst();
    void unreadableTableLosesNothing();
    void timeNotAheadIsRefusedAtAdd_data();
    void timeNotAheadIsRefusedAtAdd();
    void lateTickRemindsEveryMemoInTheGap();
    void lineBreaksInContentBecomeSpaces();
    void unreadableTableGetsNothingWritten();
    void deleteAsksFirst();
    void columnsFitTheirContent();
    void logWindowPicture();
};

void MemoPageTest::controls() {
    Env env;
    env.start();
    auto* subject = env.find<QComboBox>("常驻窗口_备忘_组合框_主题");
    QVERIFY(subject && subject->isEditable());
    // Expects four preset subjects, with "考务会" fourth and nothing chosen at first.
    QCOMPARE(subject->count(), 4);
    QCOMPARE(subject->itemText(3), QStringLiteral("考务会"));
    QVERIFY(subject->currentText().isEmpty());
    for (const char* name : {"常驻窗口_备忘_日期框_日期", "常驻窗口_备忘_编辑框_时",
                             "常驻窗口_备忘_编辑框_分", "常驻窗口_备忘_编辑框_内容"})
        QVERIFY2(env.find<QWidget>(name), name);
    const QStringList buttons = {"添加", "修改", "删除", "打开过期备忘"};
    const char* names[] = {"常驻窗口_备忘_超级按钮_添加备忘", "常驻窗口_备忘_超级按钮_修改备忘",
                           "常驻窗口_备忘_超级按钮_删除备忘",
                           "常驻窗口_备忘_超级按钮_打开过期备忘"};
    for (int i = 0; i < 4; ++i) {
        auto* b = env.find<QPushButton>(names[i]);
        QVERIFY2(b, names[i]);
        QCOMPARE(b->text(), buttons[i]);
        // Only the modify button (index 1) starts disabled; it is enabled only once a memo has
        // been loaded into the editor.
        QCOMPARE(b->isEnabled(), i != 1);
    }
    QCOMPARE(env.list()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("时间"));
    QCOMPARE(env.list()->model()->columnCount(), 4);

    env.clock.set(today(7, 5));
    // pageShown() fills the hour and minute from the clock without leading zeros: 7:05 shows as
    // "7" and "5".
    env.page->pageShown();
    QCOMPARE(env.find<QLineEdit>("常驻窗口_备忘_编辑框_时")->text(), QStringLiteral("7"));
    QCOMPARE(env.find<QLineEdit>("常驻窗口_备忘_编辑框_分")->text(), QStringLiteral("5"));
}

void MemoPageTest::startUpLogsWhatWasMissed() {
    Env env;
    // The clock reads 9:00, so at start-up the memos for yesterday, 8:00 and 9:00 (equal to now,
    // so not ahead) count as missed. They are logged in stored order with the missed banner. Only
    // 15:30 and tomorrow stay in the list.
    env.store({memoOf("昨天", kToday.addDays(-1), "10", "0"), memoOf("早上", kToday, "8", "0"),
               memoOf("此刻", kToday, "9", "0"), memoOf("下午", kToday, "15", "30"),
               memoOf("明天", kToday.addDays(1), "8", "0")});
    env.start();
    QCOMPARE(env.subjects(), (QStringList{"下午", "明天"}));
    QCOMPARE(env.cell(0, 0), QStringLiteral("1"));
    QCOMPARE(env.cell(0, 2), QStringLiteral("2024年3月15日15时30分"));
    // nextDue() counts seconds since midnight for today's next memo time: 15 × 3600 + 30 × 60 =
    // 55800.
    QCOMPARE(env.page->nextDue(), 15 * 3600 + 30 * 60);
    const QString log = env.log();
    QCOMPARE(log.count(QStringLiteral("非正常提醒删除")), 3);
    QVERIFY(log.indexOf("主题：昨天") < log.indexOf("主题：早上"));
    QVERIFY(log.indexOf("主题：早上") < log.indexOf("主题：此刻"));
    QVERIFY(!log.contains("下午") && !log.contains("明天"));
}

void MemoPageTest::addShowsTheListAndResetsTheEditor() {
    Env env;
    env.start();
    env.clock.set(today(9, 7, 30));
    // The hour is left empty at 9:07:30, so the memo takes hour 9 with minute 45, two days ahead.
    env.add(QStringLiteral("巡河巡塘"), kToday.addDays(2), QString(), QStringLiteral("45"));
    QCOMPARE(env.subjects(), QStringList{"巡河巡塘"});
    // An empty hour takes the current one.
    QCOMPARE(env.cell(0, 2), QStringLiteral("2024年3月17日9时45分"));
    QVERIFY(env.find<QComboBox>("常驻窗口_备忘_组合框_主题")->currentText().isEmpty());
    QVERIFY(env.find<QLineEdit>("常驻窗口_备忘_编辑框_内容")->text().isEmpty());
    // After the add, the time boxes show the current time (9 and 7) again, while the date keeps
    // the chosen day.
    QCOMPARE(env.find<QLineEdit>("常驻窗口_备忘_编辑框_时")->text(), QStringLiteral("9"));
    QCOMPARE(env.find<QLineEdit>("常驻窗口_备忘_编辑框_分")->text(), QStringLiteral("7"));
    QCOMPARE(env.find<QDateEdit>("常驻窗口_备忘_日期框_日期")->date(), kToday.addDays(2));
    const auto table = Table::open(env.workspace.memoTable());
    // The 日期 field of the first record holds the day at midnight; the hour and minute are kept
    // apart from it.
    QCOMPARE(table->dateTime(1, QStringLiteral("日期")), QDateTime(kToday.addDays(2), QTime(0, 0)));
}

void MemoPageTest::remindsOnceAtTheFirstPointAhead_data() {
    QTest::addColumn<QDateTime>("addedAt");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QDateTime>("remindedAt");
    // The reminder points are 10 minutes before, 1 minute before, and at the memo's time. A memo
    // is reminded at the first of these still ahead when it is added. At 9:00, a 9:05 memo has
    // already passed 8:55, so it is reminded at 9:04. At 9:00:30, a 9:01 memo has passed 8:51 and
    // 9:00, so it is reminded at 9:01.
    QTest::newRow("30 minutes ahead: 10 minutes before") << today(9, 0) << "9"
                                                         << "30" << today(9, 20);
    QTest::newRow("5 minutes ahead: 1 minute before") << today(9, 0) << "9"
                                                      << "5" << today(9, 4);
    QTest::newRow("30 seconds ahead: at its time") << today(9, 0, 30) << "9"
                                                   << "1" << today(9, 1);
}

void MemoPageTest::remindsOnceAtTheFirstPointAhead() {
    QFETCH(QDateTime, addedAt);
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QDateTime, remindedAt);
    Env env;
    env.clock.set(addedAt);
    env.start();
    env.add(QStringLiteral("班主任会"), kToday, hour, minute, QStringLiteral("带上成绩单"));
    QCOMPARE(env.subjects(), QStringList{"班主任会"});
    QSignalSpy reminders(env.page.get(), &MemoPage::reminded);
    QDateTime firstAt;
    // Ticks one second at a time up to 9:40 and notes the clock at the tick where the first
    // reminder arrives. After that, the count must stay at 1.
    while (env.clock.now() < today(9, 40)) {
        env.clock.advance(1);
        env.page->tick();
        if (!firstAt.isValid() && reminders.count() == 1) firstAt = env.clock.now();
    }
    QCOMPARE(reminders.count(), 1);
    QCOMPARE(firstAt, remindedAt);
    // A memo is removed from the list once it has been reminded.
    QVERIFY(env.subjects().isEmpty());

    // The reminder window is the first argument of the reminded signal.
    auto* reminder = reminders.first().first().value<QWidget*>();
    QCOMPARE(reminder->windowTitle(), QStringLiteral("备忘到时提醒"));
    QCOMPARE(reminder->size(), QSize(255, 326));
    QVERIFY(reminder->isVisible());
    auto text = [reminder](const char* name) {
        return reminder->findChild<QLineEdit*>(QString::fromUtf8(name))->text();
    };
    QCOMPARE(text("编辑框_备忘到时_主题"), QStringLiteral("班主任会"));
    QCOMPARE(text("编辑框_备忘到时_时"), hour);
    QCOMPARE(text("编辑框_备忘到时_分"), minute);
    QCOMPARE(
        reminder->findChild<QPlainTextEdit*>(QStringLiteral("编辑框_备忘到时_内容"))->toPlainText(),
        QStringLiteral("带上成绩单"));
    // The log line ends with CRLF and repeats the hour and minute exactly as typed.
    QVERIFY(env.log().endsWith(QStringLiteral("㊣正常提醒◥█▇▆▅▄▃▂▁主题：班主任会   日期时间："
                                              "2024年3月15日%1时%2分   备忘内容：带上成绩单\r\n")
                                   .arg(hour, minute)));
    QVERIFY(!env.log().contains(QStringLiteral("非正常")));

    // Closing it shows the list as the table has it.
    env.store({memoOf("新的", kToday.addDays(1), "8", "0")});
    reminder->close();
    QCOMPARE(env.subjects(), QStringList{"新的"});
}

void MemoPageTest::lateTickStillRemindsOnce() {
    Env env;
    env.clock.set(today(8, 0));
    env.start();
    env.add(QStringLiteral("考务会"), kToday, "9", "10");
    QSignalSpy reminders(env.page.get(), &MemoPage::reminded);
    // 9:10 minus 10 minutes is 9:00, so at 8:59:58 nothing is due yet.
    env.clock.set(today(8, 59, 58));
    env.page->tick();
    QCOMPARE(reminders.count(), 0);
    // The machine was busy: the tick of 9:00:00 comes at 9:00:03.
    env.clock.set(today(9, 0, 3));
    env.page->tick();
    QCOMPARE(reminders.count(), 1);
    // Fifteen more minutes of ticks pass the 9:09 and 9:10 points, but the memo is already gone,
    // so no second reminder comes.
    for (int i = 0; i < 15 * 60; ++i) {
        env.clock.advance(1);
        env.page->tick();
    }
    QCOMPARE(reminders.count(), 1);
    QCOMPARE(env.log().count(QStringLiteral("正常提醒")), 1);

    // Asleep over two reminder points: one reminder.
    env.add(QStringLiteral("班主任会"), kToday, "10", "0");
    // This jump from 9:00:03+ to 9:59:30 passes both 9:50 and 9:59 for the 10:00 memo. It must
    // give a single reminder, and the tick at 10:00:30 must add none.
    env.clock.set(today(9, 59, 30));
    env.page->tick();
    QCOMPARE(reminders.count(), 2);
    env.clock.set(today(10, 0, 30));
    env.page->tick();
    QCOMPARE(reminders.count(), 2);
    QVERIFY(env.subjects().isEmpty());
}

void MemoPageTest::remindsBeforeItsControlsAreMade() {
    // The window's memo page makes its controls when first shown; its reminders run from the
    // start, and the list shown later is the one the last pass left.
    Env env;
    env.clock.set(today(8, 0));
    env.store({memoOf(QStringLiteral("考务会"), kToday, "9", "10"),
               memoOf(QStringLiteral("家长会"), kToday.addDays(1), "9", "0")});
    // Controls::WhenShown delays the widgets until show(), while startUp() and tick() still run
    // the reminder passes.
    env.page = std::make_unique<MemoPage>(env.context, nullptr, MemoPage::Controls::WhenShown);
    env.page->startUp();
    QVERIFY(!env.list());
    QSignalSpy reminders(env.page.get(), &MemoPage::reminded);
    env.clock.set(today(9, 0));
    env.page->tick();
    QCOMPARE(reminders.count(), 1);
    qobject_cast<QWidget*>(reminders.first().first().value<QWidget*>())->close();
    QVERIFY(!env.list());
    QCOMPARE(env.log().count(QStringLiteral("正常提醒")), 1);

    env.page->show();
    QVERIFY(env.list() && env.list()->isVisible());
    // After the 9:00 reminder of "考务会", only tomorrow's "家长会" is left.
    QCOMPARE(env.subjects(), QStringList{"家长会"});
    env.page->pageShown();
    // pageShown() still fills the hour box from the clock once the controls exist.
    QCOMPARE(env.find<QLineEdit>("常驻窗口_备忘_编辑框_时")->text(), QStringLiteral("9"));
}

void MemoPageTest::equalTimesFollowOneAnother() {
    Env env;
    env.clock.set(today(8, 0));
    env.start();
    env.add(QStringLiteral("第一"), kToday, "9", "0");
    env.add(QStringLiteral("第二"), kToday, "9", "0");
    QSignalSpy reminders(env.page.get(), &MemoPage::reminded);
    QList<QDateTime> at;
    while (env.clock.now() < today(9, 1)) {
        env.clock.advance(1);
        env.page->tick();
        if (reminders.count() > at.size()) at << env.clock.now();
    }
    // Both memos are due at 9:00, but they are reminded one after another: the first at 8:50, the
    // second only at the next point, 8:59. The log keeps the order in which they were added.
    QCOMPARE(at, (QList<QDateTime>{today(8, 50), today(8, 59)}));
    const QString log = env.log();
    QVERIFY(log.indexOf("主题：第一") < log.indexOf("主题：第二"));
}

void MemoPageTest::newDayBringsItsMemos() {
    Env env;
    env.clock.set(today(23, 59, 59));
    env.start();
    env.add(QStringLiteral("早读"), kToday.addDays(1), "0", "20");
    // At 23:59:59 nothing is due today, so nextDue() is -1 even though a memo exists for tomorrow.
    QCOMPARE(env.page->nextDue(), -1);
    env.clock.set(QDateTime(kToday.addDays(1), QTime(0, 0, 1)));
    env.page->tick();
    // After midnight, a tick takes up the new day's memos: 0:20 gives 20 × 60 = 1200 seconds.
    QCOMPARE(env.page->nextDue(), 20 * 60);
    QSignalSpy reminders(env.page.get(), &MemoPage::reminded);
    env.clock.set(QDateTime(kToday.addDays(1), QTime(0, 10)));
    // 0:10 is the 10-minute point for 0:20.
    env.page->tick();
    QCOMPARE(reminders.count(), 1);
}

void MemoPageTest::idleTickLeavesTheFilesAlone() {
    Env env;
    env.start();
    env.add(QStringLiteral("甲"), kToday, "11", "0");
    // A pass would make the log again; a tick with nothing due must not even look.
    QVERIFY(QFile::remove(env.page->logPath()));
    // Two minutes of ticks after 9:00 stay well away from the 11:00 memo's first point at 10:50.
    for (int i = 0; i < 120; ++i) {
        env.clock.advance(1);
        env.page->tick();
    }
    QVERIFY(!QFile::exists(env.page->logPath()));
    QCOMPARE(env.subjects(), QStringList{"甲"});
}

void MemoPageTest::freshLogHasItsHeadAndExactLines() {
    Env env;
    env.start();
    QFile::remove(env.page->logPath());
    // At 10:00, the stored 9:30 memo is already past. The added 10:10 memo is reminded by the
    // 10:09 tick, one minute before its time.
    env.clock.set(today(10, 0));
    // Left from an earlier run: missed while the program was not running.
    env.store(
        {memo::make(QStringLiteral("学校点评会"), kToday, "9", "30", QStringLiteral("第三周"))});
    env.add(QStringLiteral("考务会"), kToday, "10", "10", QStringLiteral("监考"));
    env.clock.set(today(10, 9));
    env.page->tick();
    QFile file(env.page->logPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A fresh log starts with "开始：" and no line break. It is followed by the missed line and then
    // the reminded line, each ending in CRLF, all encoded as GBK.
    const QByteArray expected =
        gbk::encode(QStringLiteral("开始：") +
                    QStringLiteral("▁▂▃▄▅▆▇█◤非正常提醒删除◥█▇▆▅▄▃▂▁主题：学校点评会   日期时间："
                                   "2024年3月15日9时30分   备忘内容：第三周\r\n") +
                    QStringLiteral("▁▂▃▄▅▆▇█◤㊣正常提醒◥█▇▆▅▄▃▂▁主题：考务会   日期时间："
                                   "2024年3月15日10时10分   备忘内容：监考\r\n"));
    QCOMPARE(file.readAll(), expected);
    // No picture file with the log's base name is created beside the log.
    QVERIFY(!QFile::exists(QFileInfo(env.page->logPath()).dir().filePath("过期备忘数据库.jpg")));
}

void MemoPageTest::modifyWritesTheLoadedMemo() {
    Env env;
    env.clock.set(today(8, 0));
    env.start();
    env.add(QStringLiteral("甲"), kToday, "9", "0");
    env.add(QStringLiteral("乙"), kToday.addDays(1), "9", "0");
    env.select(1);
    // load_memo() copies the selected row into the editor; row 1 is "乙", the day after.
    env.page->load_memo();
    QCOMPARE(env.find<QComboBox>("常驻窗口_备忘_组合框_主题")->currentText(), QStringLiteral("乙"));
    QCOMPARE(env.find<QDateEdit>("常驻窗口_备忘_日期框_日期")->date(), kToday.addDays(1));
    auto* modify = env.find<QPushButton>("常驻窗口_备忘_超级按钮_修改备忘");
    QVERIFY(modify->isEnabled());
    // A reminder takes "甲" away meanwhile: "乙" moves up a row, and still gets the change.
    env.clock.set(today(8, 50));
    // 8:50 is the 10-minute point for "甲" at 9:00, so this tick reminds and removes it.
    env.page->tick();
    QCOMPARE(env.subjects(), QStringList{"乙"});
    env.find<QLineEdit>("常驻窗口_备忘_编辑框_内容")->setText(QStringLiteral("改过"));
    modify->click();
    // After a modify, the button is disabled again until another memo is loaded.
    QVERIFY(!modify->isEnabled());
    const auto table = Table::open(env.workspace.memoTable());
    QCOMPARE(table->count(), 1);
    QCOMPARE(table->text(1, QStringLiteral("备忘内容")), QStringLiteral("改过"));
    QCOMPARE(table->text(1, QStringLiteral("主题")), QStringLiteral("乙"));
}

void MemoPageTest::deleteWritesNothingToTheLog() {
    Env env;
    env.start();
    env.add(QStringLiteral("甲"), kToday, "11", "0");
    env.add(QStringLiteral("乙"), kToday, "12", "0");
    const QString before = env.log();
    env.select(0);
    // The answer is queued before the click, because the prompter takes its next answer from this
    // queue when the delete question is asked.
    env.prompter.answers.enqueue(Prompter::Answer::Ok);
    env.find<QPushButton>("常驻窗口_备忘_超级按钮_删除备忘")->click();
    QCOMPARE(env.subjects(), QStringList{"乙"});
    QCOMPARE(env.log(), before);
    QCOMPARE(env.prompter.messages.size(), 1);  // the question
    // With "甲" gone, the next memo today is "乙" at 12:00: 12 × 3600 = 43200.
    QCOMPARE(env.page->nextDue(), 12 * 3600);
}

void MemoPageTest::messages() {
    Env env;
    env.start();
    env.add(QString(), kToday, "11", "0");
    QCOMPARE(env.prompter.lastText(), QStringLiteral("请输入或选择备忘主题"));
    QCOMPARE(env.prompter.lastTitle(), QStringLiteral("信息："));
    QVERIFY(env.subjects().isEmpty());

    env.find<QPushButton>("常驻窗口_备忘_超级按钮_删除备忘")->click();
    QCOMPARE(env.prompter.lastText(), QStringLiteral("请先选择一个要删除的备忘！"));

    env.add(QStringLiteral("甲"), kToday, "11", "0");
    env.select(-1);
    // The click lands on an empty part of the list with nothing selected, and the page responds
    // with the modify message.
    QTest::mouseClick(env.list()->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
    QCOMPARE(env.prompter.lastText(), QStringLiteral("请先选择一个要修改的备忘！"));
    env.page->modify_memo();
    QCOMPARE(env.prompter.lastText(), QStringLiteral("请先选择一个要修改的备忘！"));
    // Four messages: the empty subject, the delete without a selection, the click on the list, and
    // modify_memo(). The successful add of "甲" shows nothing.
    QCOMPARE(env.prompter.messages.size(), 4);
}

void MemoPageTest::textLongerThanItsFieldIsRefused() {
    Env env;
    env.start();
    // "123" is three characters, more than the two-byte limit of the hour field.
    env.add(QStringLiteral("甲"), kToday, "123", "0");
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("“备忘时”最长2个字节")));
    // 128 characters of '字' go over the 255-byte limit of the content field.
    env.add(QStringLiteral("甲"), kToday, "11", "0", QString(128, QChar(u'字')));
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("“备忘内容”最长255个字节")));
    QVERIFY(env.subjects().isEmpty());
    // Nothing the user typed is lost.
    QCOMPARE(env.find<QLineEdit>("常驻窗口_备忘_编辑框_内容")->text().size(), 128);
}

void MemoPageTest::unwritableLogKeepsTheMemo() {
    Env env;
    env.clock.set(today(8, 0));
    env.start();
    env.add(QStringLiteral("甲"), kToday, "9", "0");
    QFile::remove(env.page->logPath());
    // A folder at the log's path keeps the log file from being opened for writing.
    QVERIFY(QDir().mkpath(env.page->logPath()));  // a folder where the file should be
    QSignalSpy reminders(env.page.get(), &MemoPage::reminded);
    env.clock.set(today(8, 50));
    env.page->tick();
    QCOMPARE(reminders.count(), 1);
    // The memo is reminded but stays in the list, because its log line could not be written.
    QCOMPARE(env.subjects(), QStringList{"甲"});
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("无法写入")));
    // Not reminded again at the following points; logged and removed once the log can be written.
    for (int i = 0; i < 20 * 60; ++i) {
        env.clock.advance(1);
        env.page->tick();
    }
    QCOMPARE(reminders.count(), 1);
    QVERIFY(QDir().rmdir(env.page->logPath()));
    // Once the folder is removed, the pass run by this add writes the pending line for "甲" with
    // the normal banner and removes "甲".
    env.add(QStringLiteral("乙"), kToday.addDays(1), "9", "0");
    QCOMPARE(env.subjects(), QStringList{"乙"});
    QVERIFY(env.log().contains(QStringLiteral("正常提醒◥█▇▆▅▄▃▂▁主题：甲")));
    QVERIFY(!env.log().contains(QStringLiteral("非正常")));
}

void MemoPageTest::openLogShowsItNewestFirst() {
    Env env;
    env.start();
    QFile::remove(env.page->logPath());
    auto* open = env.find<QPushButton>("常驻窗口_备忘_超级按钮_打开过期备忘");
    // Opening with no log file creates the log holding only its header, and does not go through
    // the shell.
    open->click();
    MemoLogWindow* window = env.page->logWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("过期备忘"));
    QVERIFY(window->shownEntries().isEmpty());
    QCOMPARE(env.log(), QStringLiteral("开始："));
    QVERIFY(env.shell.opened.isEmpty());

    // Two memos logged while the window is open: it follows, the newest on top.
    env.store(
        {memoOf("学校点评会", kToday, "8", "0"), memoOf("考务会", kToday.addDays(-1), "9", "0")});
    // memo_maintenance() runs a pass that logs both stored memos as missed. The window updates
    // while open and lists "考务会", stored second, at the top.
    env.page->memo_maintenance();
    QStringList shown = window->shownEntries();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.at(0).contains(QStringLiteral("主题：考务会")));
    QVERIFY(shown.at(1).startsWith(QStringLiteral("▁▂▃▄▅▆▇█◤非正常提醒删除")));
    QVERIFY(shown.at(1).contains(QStringLiteral("主题：学校点评会")));
    // Entries are split on line ends, so no trailing '\r' remains from the CRLF.
    QVERIFY(!shown.at(1).endsWith(u'\r'));

    auto* search = window->findChild<QLineEdit*>(QStringLiteral("过期备忘_编辑框_查找"));
    // The search box filters the entries as its text changes and updates the count label.
    search->setText(QStringLiteral("点评"));
    QCOMPARE(window->shownEntries().size(), 1);
    QVERIFY(window->shownEntries().first().contains(QStringLiteral("学校点评会")));
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("过期备忘_标签_条数"))
                ->text()
                .contains(QStringLiteral("找到 1 条")));
    search->setText(QStringLiteral("没有这样的"));
    QVERIFY(window->shownEntries().isEmpty());

    // The file itself, for the desktop's own viewer.
    window->findChild<QPushButton*>(QStringLiteral("过期备忘_按钮_打开文件"))->click();
    QCOMPARE(env.shell.opened, QStringList{env.page->logPath()});
    // With hasProgram false, the shell has no program for .txt files, so the page reports that
    // through the prompter instead.
    env.shell.hasProgram = false;
    env.prompter.reset();
    window->findChild<QPushButton*>(QStringLiteral("过期备忘_按钮_打开文件"))->click();
    QVERIFY(env.prompter.messages.value(0).text.startsWith(
        QStringLiteral("没有可以打开《过期备忘数据库.txt》的程序")));

    // A second click shows the same window again, not a second one.
    open->click();
    QCOMPARE(env.page->logWindow(), window);
    QCOMPARE(env.page->findChildren<MemoLogWindow*>().size(), 1);
}

void MemoPageTest::unreadableTableLosesNothing() {
    Env env;
    env.store({memoOf("昨天", kToday.addDays(-1), "10", "0"),
               memoOf("明天", kToday.addDays(1), "8", "0")});
    // The record holding "明天" is damaged after it was stored and before the page reads the table.
    QVERIFY(damageRecordHolding(env.workspace.memoTable(), QStringLiteral("明天")));
    env.start();
    QCOMPARE(env.prompter.lastText(), Table::unreadableMessage(env.workspace.memoTable()));
    // Since the table cannot be read, the past "昨天" is neither logged nor removed.
    QVERIFY(!env.log().contains(QStringLiteral("昨天")));
}

void MemoPageTest::timeNotAheadIsRefusedAtAdd_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QString>("message");
    // At 9:07:30.
    QTest::newRow("the time the page offers") << kToday << "9"
                                              << "7" << memo::kTimePassed;
    QTest::newRow("earlier today") << kToday << "8"
                                   << "30" << memo::kTimePassed;
    // Empty hour and minute take 9 and 7, which is not ahead of 9:07:30.
    QTest::newRow("empty boxes take now") << kToday << ""
                                          << "" << memo::kTimePassed;
    QTest::newRow("yesterday") << kToday.addDays(-1) << "10"
                               << "0" << memo::kTimePassed;
    // Hour 24 is refused as out of range even on a future day.
    QTest::newRow("hour over 23") << kToday.addDays(1) << "24"
                                  << "0" << memo::kTimeOutOfRange;
    QTest::newRow("minute over 59") << kToday << "10"
                                    << "75" << memo::kTimeOutOfRange;
    // An empty message marks a row that must be accepted.
    QTest::newRow("next minute") << kToday << "9"
                                 << "8" << QString();
}

void MemoPageTest::timeNotAheadIsRefusedAtAdd() {
    QFETCH(QDate, day);
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QString, message);
    Env env;
    env.clock.set(today(9, 7, 30));
    env.start();
    const QString logBefore = env.log();
    env.add(QStringLiteral("班主任会"), day, hour, minute, QStringLiteral("带上成绩单"));
    if (message.isEmpty()) {
        QVERIFY(env.prompter.messages.isEmpty());
        QCOMPARE(env.subjects(), QStringList{"班主任会"});
        return;
    }
    QCOMPARE(env.prompter.lastText(), message);
    QCOMPARE(env.prompter.lastTitle(), QStringLiteral("信息："));
    // A refused add stores nothing and leaves the log byte for byte as it was.
    QVERIFY(env.stored().isEmpty());
    QCOMPARE(env.log(), logBefore);
    // What was typed stays for the teacher to correct.
    QCOMPARE(env.find<QComboBox>("常驻窗口_备忘_组合框_主题")->currentText(),
             QStringLiteral("班主任会"));
    QCOMPARE(env.find<QLineEdit>("常驻窗口_备忘_编辑框_内容")->text(),
             QStringLiteral("带上成绩单"));
}

void MemoPageTest::lateTickRemindsEveryMemoInTheGap() {
    Env env;
    env.clock.set(today(8, 0));
    env.start();
    env.add(QStringLiteral("后"), kToday, "9", "10");
    // Memos are added out of time order, so the check below shows the reminders follow time, not
    // the order of adding.
    env.add(QStringLiteral("先"), kToday, "9", "2");
    env.add(QStringLiteral("中"), kToday, "9", "5");
    env.add(QStringLiteral("未到"), kToday, "9", "40");
    env.add(QStringLiteral("明早"), kToday.addDays(1), "0", "5");
    QSignalSpy reminders(env.page.get(), &MemoPage::reminded);
    // A tick at 8:00:01 has nothing due; the next tick comes only at 9:12.
    env.clock.set(today(8, 0, 1));
    env.page->tick();
    // The machine slept from 8:00 to 9:12.
    env.clock.set(today(9, 12));
    env.page->tick();
    // All three memos between 9:02 and 9:10 are reminded in one tick, each with the normal banner
    // rather than the missed one.
    QCOMPARE(reminders.count(), 3);
    QStringList order;
    for (const auto& r : reminders)
        order << r.first()
                     .value<QWidget*>()
                     ->findChild<QLineEdit*>(QStringLiteral("编辑框_备忘到时_主题"))
                     ->text();
    QCOMPARE(order, (QStringList{"先", "中", "后"}));
    const QString log = env.log();
    QCOMPARE(log.count(QStringLiteral("㊣正常提醒")), 3);
    QVERIFY(!log.contains(QStringLiteral("非正常")));
    QVERIFY(log.indexOf("主题：先") < log.indexOf("主题：中"));
    QVERIFY(log.indexOf("主题：中") < log.indexOf("主题：后"));
    QCOMPARE(env.subjects(), (QStringList{"未到", "明早"}));
    // Each once: the next ticks bring no second reminder of them.
    for (int i = 0; i < 60; ++i) {
        env.clock.advance(1);
        env.page->tick();
    }
    QCOMPARE(reminders.count(), 3);

    // Asleep across midnight: 9:40 was passed in the evening, tomorrow's 0:05 in the gap.
    env.clock.set(today(9, 30));
    env.page->tick();
    QCOMPARE(reminders.count(), 4);
    env.clock.set(today(23, 50));
    env.page->tick();
    env.clock.set(QDateTime(kToday.addDays(1), QTime(0, 6)));
    env.page->tick();
    QCOMPARE(reminders.count(), 5);
    QVERIFY(env.subjects().isEmpty());
    QVERIFY(!env.log().contains(QStringLiteral("非正常")));
}

void MemoPageTest::lineBreaksInContentBecomeSpaces() {
    Env env;
    env.start();
    env.add(QStringLiteral("班主任会"), kToday.addDays(1), "9", "0",
            QStringLiteral("带上成绩单\r\n和考勤表\n三楼"));
    // Both "\r\n" and "\n" become a single space before the memo is stored and shown.
    QCOMPARE(env.stored().value(0).value(memo::Content).toString(),
             QStringLiteral("带上成绩单 和考勤表 三楼"));
    QCOMPARE(env.cell(0, 3), QStringLiteral("带上成绩单 和考勤表 三楼"));
    // Logged as one line.
    env.clock.set(QDateTime(kToday.addDays(1), QTime(8, 50)));
    env.page->tick();
    const QString log = env.log();
    // The "开始：" header carries no line break, so a single '\n' means the entry took exactly one
    // line.
    QCOMPARE(log.count(u'\n'), 1);
    QVERIFY(log.endsWith(QStringLiteral("备忘内容：带上成绩单 和考勤表 三楼\r\n")));
}

void MemoPageTest::unreadableTableGetsNothingWritten() {
    Env env;
    env.store(
        {memoOf("明天", kToday.addDays(1), "8", "0"), memoOf("后天", kToday.addDays(2), "8", "0")});
    env.start();
    // The table is still readable at start-up, so both memos are listed.
    QCOMPARE(env.subjects(), (QStringList{"明天", "后天"}));
    // Damaged while the page shows it.
    QVERIFY(damageRecordHolding(env.workspace.memoTable(), QStringLiteral("明天")));
    const QByteArray before = env.tableBytes();
    const QString unreadable = Table::unreadableMessage(env.workspace.memoTable());
    env.add(QStringLiteral("新的"), kToday.addDays(3), "8", "0");
    QCOMPARE(env.prompter.lastText(), unreadable);
    // The refused add leaves the table file unchanged, down to its bytes.
    QCOMPARE(env.tableBytes(), before);
    env.select(1);
    env.prompter.reset();
    env.find<QPushButton>("常驻窗口_备忘_超级按钮_删除备忘")->click();
    QCOMPARE(env.prompter.lastText(), unreadable);
    // Delete on row 1 ("后天") fails on the unreadable table before it asks any question.
    QCOMPARE(env.prompter.messages.size(), 1);  // no question about a memo it cannot read
    QCOMPARE(env.tableBytes(), before);
}

void MemoPageTest::deleteAsksFirst() {
    Env env;
    env.start();
    env.add(QStringLiteral("考务会"), kToday, "11", "5");
    env.add(QStringLiteral("家长会"), kToday.addDays(1), "15", "0");
    env.select(0);
    // Cancel is queued, so the question is asked and both memos stay.
    env.prompter.answers.enqueue(Prompter::Answer::Cancel);
    env.find<QPushButton>("常驻窗口_备忘_超级按钮_删除备忘")->click();
    const TestPrompter::Shown& asked = env.prompter.messages.last();
    QCOMPARE(asked.text,
             QStringLiteral("确定要删除备忘“考务会”（2024年3月15日11时5分）吗？删除后无法恢复！"));
    QCOMPARE(asked.buttons, Prompter::Buttons::OkCancel);
    // Cancel is the default answer, so confirming the delete needs a deliberate choice.
    QCOMPARE(asked.defaultAnswer, std::optional(Prompter::Answer::Cancel));
    QCOMPARE(env.subjects(), (QStringList{"考务会", "家长会"}));
    env.select(1);
    env.prompter.answers.enqueue(Prompter::Answer::Ok);
    env.find<QPushButton>("常驻窗口_备忘_超级按钮_删除备忘")->click();
    QVERIFY(env.prompter.lastText().contains(QStringLiteral("家长会")));
    QCOMPARE(env.subjects(), QStringList{"考务会"});
}

void MemoPageTest::columnsFitTheirContent() {
    Env env;
    env.start();
    const QString content(40, QChar(u'长'));
    // 300 days after 2024-03-15, counting leap-year February, is 2025-01-09, which gives a long
    // date text for the time column.
    env.add(QStringLiteral("学校点评会"), kToday.addDays(300), "23", "59", content);
    QTreeView* list = env.list();
    const QFontMetrics cells(list->font());
    QVERIFY(list->columnWidth(2) >=
            cells.horizontalAdvance(QStringLiteral("2025年1月9日23时59分")));
    QVERIFY(list->columnWidth(0) >= 44);  // never below the set width
    QVERIFY(list->header()->stretchLastSection());
}

// Not a check: with ZEVRIN_SCREENSHOTS=<folder> it saves the log window "过期备忘" over a week of
// memos as memo-log.png for the docs.
void MemoPageTest::logWindowPicture() {
    const QString shots = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    // Runs only when the screenshot environment variable names a folder; otherwise the test is
    // skipped.
    if (shots.isEmpty()) QSKIP("set ZEVRIN_SCREENSHOTS to a folder to take a picture");
    Env env;
    env.start();
    const struct {
        const char* subject;
        int day, hour, minute;
        const char* content;
    } week[] = {{"班主任会", 11, 16, 30, "带上本周考勤表"},
                {"巡河巡塘", 12, 7, 0, "河堤东段"},
                {"考务会", 13, 15, 0, "三楼会议室，领监考安排"},
                {"学校点评会", 14, 10, 0, "第三周卫生评比"},
                {"家长会", 14, 19, 30, "准备成绩单和座位表"}};
    QList<Record> memos;
    for (const auto& m : week)
        memos << memo::make(QString::fromUtf8(m.subject), QDate(2024, 3, m.day),
                            QString::number(m.hour), QString::number(m.minute),
                            QString::fromUtf8(m.content));
    // Five lines are written straight to the log through memo::appendToLog, the second with the
    // missed banner, so the picture shows both kinds.
    for (int i = 0; i < memos.size(); ++i)
        QVERIFY(memo::appendToLog(
            env.page->logPath(),
            memo::logLine(i == 1 ? memo::Banner::Missed : memo::Banner::Reminded, memos.at(i))));
    env.page->open_expired_log();
    MemoLogWindow* window = env.page->logWindow();
    // The window must be exposed before grab(), or the saved picture may be blank.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->grab().save(shots + QStringLiteral("/memo-log.png")));
}

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MemoPageTest)
#include "tst_memo_page.moc"
