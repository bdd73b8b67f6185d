// The print windows of the pages (offscreen): the roster's columns, the leave and overtime
// statistics with their charts, the timetable's buttons; what the teacher is told when there is no
// printer, when the dialog is cancelled and when the printer fails; a PDF through the save dialog.
// With ZEVRIN_REPORT_SHOTS=<folder> the statistics views and the print preview are saved there.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "classes/ClassReports.h"
#include "classes/LeaveRules.h"
#include "classes/LeaveSummary.h"
#include "classes/LeaveTable.h"
#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "report/ChartPainter.h"
#include "report/Layout.h"
#include "report/PdfExport.h"
#include "report/Printing.h"
#include "report/ReportDialog.h"
#include "report/ReportRunner.h"
#include "resident/OvertimePage.h"
#include "resident/OvertimeRules.h"
#include "resident/ResidentReports.h"
#include "resident/TimetablePage.h"
#include "support/TestContext.h"

namespace {

// Every roster, leave table and expected title in these tests uses this semester key; the PDF name
// proposed in pdfThroughSaveDialog, for example, must end in 2024上期花名册.pdf.
const QString kSemester = QStringLiteral("2024上期");

// Answers as a printer would, and keeps what it was given.
class FakePrinting : public report::Printing {
public:
    // The result that every print or preview call reports; a test sets it before clicking to steer
    // the dialog's status text and message box.
    Outcome outcome = Outcome::Printed;
    int calls = 0;
    int pages = 0;
    QStringList headers;
    // Print and preview both end in take, so a test sees only that a call happened and what was
    // laid out, not which of the two ran.
    Result print(QWidget*, const report::LaidOut& laid) override { return take(laid); }
    Result preview(QWidget*, const report::LaidOut& laid) override { return take(laid); }

private:
    // Counts the call and keeps the page count and the headers of the first Table block; a
    // document without a table leaves the headers of the previous call. Only Failed carries an
    // error text, and printOutcomes expects it after the failure message.
    Result take(const report::LaidOut& laid) {
        ++calls;
        pages = laid.pageCount();
        for (const auto& block : laid.document().blocks)
            if (const auto* t = std::get_if<report::Table>(&block)) {
                headers = t->headers;
                break;
            }
        return {outcome, QStringLiteral("办公室打印机"),
                outcome == Outcome::Failed ? QStringLiteral("缺纸") : QString()};
    }
};

// Each test builds its own Env, so workspace, clock and prompter start empty; printing lives here
// so run can hand its address to a dialog's runner for as long as the test runs.
struct Env : TestContext {
    FakePrinting printing;
    Env() {
        QDir().mkpath(workspace.programDir());
        // The fixed clock decides the defaults the tests rely on: the leave date range starts in
        // March and the overtime month reads 2024年3月.
        clock.set(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
    }
    // QVERIFY in this void helper returns only from the helper, so a failed step is recorded while
    // the calling test goes on.
    void makeRoster(int students) {
        QVERIFY(roster::ensureTable(workspace.rosterTable(kSemester)));
        for (int i = 0; i < students; ++i) {
            // Sized to kFieldCount so every field index is valid; fields other than name and
            // gender stay empty.
            QStringList boxes(roster::kFieldCount);
            boxes[roster::Name] = QStringLiteral("学生%1").arg(i + 1);
            boxes[roster::Gender] = QStringLiteral("女");
            QVERIFY(roster::addStudent(workspace.rosterTable(kSemester), boxes) >= 0);
        }
    }
    // Start and end are both at 8:00, so a leave counts whole 24-hour days: 4 to 6 March is 2
    // days, 30 March to 2 April is 3.
    void addLeave(const QString& name, const QDate& from, const QDate& to) {
        leave::Entry e;
        e.students = {name};
        e.reason = QStringLiteral("发烧");
        e.startDate = from;
        e.startHour = "8";
        e.startMinute = "0";
        e.endDate = to;
        e.endHour = "8";
        e.endMinute = "0";
        e.contacts.office = true;
        QVERIFY(leave::enter(workspace.leaveTable(kSemester), e));
    }
    void addOvertime(const QDate& day, int periods) {
        // The overtime table is created with its schema on the first call only; later calls append
        // to it.
        if (!QFileInfo::exists(workspace.overtimeTable())) {
            QDir().mkpath(QFileInfo(workspace.overtimeTable()).path());
            QVERIFY(Table::create(workspace.overtimeTable(), schemas::overtime()));
        }
        // Value-initialised to all false, then the first `periods` periods are ticked.
        std::array<bool, overtime::kPeriodCount> ticked{};
        for (int i = 0; i < periods; ++i) ticked[i] = true;
        QVERIFY(Table::open(workspace.overtimeTable())
                    ->append(overtime::make(day, QStringLiteral("课后服务"), ticked,
                                            QStringLiteral("全体学生"), QString())));
    }
    // Clicks a command button of `dialog` and waits until its runner has finished.
    QString run(ReportDialog* dialog, const QString& caption) {
        // The fake is attached before the click, so the runner reports its outcome instead of
        // reaching a printer.
        dialog->runner()->setPrinting(&printing);
        // The spy exists before the click, so a finish that happens during the click is still
        // recorded.
        QSignalSpy done(dialog->runner(), &ReportRunner::finished);
        dialog
            ->findChild<QPushButton*>(dialog->objectName() + QStringLiteral("_超级按钮_") + caption)
            ->click();
        // On a timeout this returns a marker string, so the caller's QCOMPARE fails and shows it
        // instead of reading an empty spy.
        if (!done.wait(20000)) return QStringLiteral("<not finished>");
        // The first argument of the first finished signal is the status text the dialog shows.
        return done.first().first().toString();
    }
};

// Writes only when ZEVRIN_REPORT_SHOTS is set; grab renders the widget as it is now, so callers
// save after the views have been filled.
void save(QWidget* w, const QString& file) {
    const QString folder = qEnvironmentVariable("ZEVRIN_REPORT_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    w->grab().save(folder + u'/' + file);
}

}  // namespace

class ReportPages : public QObject {
    Q_OBJECT
private slots:
    void rosterPrintsTickedColumns();
    void printOutcomes_data();
    void printOutcomes();
    void pdfThroughSaveDialog();
    void leaveStatistics();
    void overtimeStatisticsFromMenu();
    void timetableButtons();
    void printPreviewShot();
};

void ReportPages::rosterPrintsTickedColumns() {
    Env env;
    env.makeRoster(3);
    auto* dialog = classreports::openRosterPrint(env.context, kSemester, nullptr);
    // Clearing every box first means the printed headers are exactly the two ticked columns; three
    // students fit on one page.
    for (auto* box : dialog->findChildren<QCheckBox*>()) box->setChecked(false);
    dialog->findChild<QCheckBox*>(QStringLiteral("打印花名册_选择框_姓名"))->setChecked(true);
    dialog->findChild<QCheckBox*>(QStringLiteral("打印花名册_选择框_性别"))->setChecked(true);
    dialog->findChild<QLineEdit*>(QStringLiteral("打印花名册_编辑框_班级"))
        ->setText(QStringLiteral("高一(3)班"));
    QCOMPARE(env.run(dialog, QStringLiteral("打印")),
             QStringLiteral("已发送到打印机“办公室打印机”，共 1 页。"));
    QCOMPARE(env.printing.headers, (QStringList{"姓名", "性别"}));
    QVERIFY(env.prompter.messages.isEmpty());
    dialog->close();

    // The next window ticks the same columns and knows the class.
    auto* again = classreports::openRosterPrint(env.context, kSemester, nullptr);
    // The ID-number box is still unticked in a new window, so the column choice outlives the first
    // dialog.
    QVERIFY(
        !again->findChild<QCheckBox*>(QStringLiteral("打印花名册_选择框_身份证号"))->isChecked());
    QVERIFY(again->findChild<QCheckBox*>(QStringLiteral("打印花名册_选择框_性别"))->isChecked());
    QCOMPARE(again->className(), QStringLiteral("高一(3)班"));
    again->close();
}

void ReportPages::printOutcomes_data() {
    using O = report::Printing::Outcome;
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("status");
    // A non-empty message is compared as a prefix of the prompter's last text, so the failed row
    // passes when the fake's 缺纸 follows the colon.
    QTest::addColumn<QString>("message");  // empty: no message box
    QTest::newRow("no printer") << int(O::NoPrinter)
                                << QStringLiteral("没有可用的打印机，没有打印。")
                                << QStringLiteral("没有找到可用的打印机。");
    QTest::newRow("cancelled") << int(O::Cancelled) << QStringLiteral("已取消打印。") << QString();
    QTest::newRow("printer fails")
        << int(O::Failed) << QStringLiteral("打印失败。") << QStringLiteral("打印失败：缺纸");
}

void ReportPages::printOutcomes() {
    QFETCH(int, outcome);
    QFETCH(QString, status);
    QFETCH(QString, message);
    Env env;
    env.makeRoster(2);
    // The data column is an int and is cast back to the enum here, before the dialog opens.
    env.printing.outcome = report::Printing::Outcome(outcome);
    auto* dialog = classreports::openRosterPrint(env.context, kSemester, nullptr);
    QCOMPARE(env.run(dialog, QStringLiteral("打印")), status);
    QCOMPARE(dialog->status()->text(), status);
    if (message.isEmpty()) {
        QVERIFY(env.prompter.messages.isEmpty());
    } else {
        // startsWith allows extra text after the message; the full text is printed when the check
        // fails.
        QVERIFY2(env.prompter.lastText().startsWith(message), qPrintable(env.prompter.lastText()));
        QCOMPARE(env.prompter.lastTitle(), QStringLiteral("打印"));
    }
    // The buttons work again afterwards.
    QVERIFY(dialog->printButton()->isEnabled());
    dialog->close();
}

void ReportPages::pdfThroughSaveDialog() {
    Env env;
    env.makeRoster(5);
    auto* dialog = classreports::openRosterPrint(env.context, kSemester, nullptr);
    // The save dialog is answered from the queue with a path that has no extension; the status
    // must show that path with ".pdf" added, in native separators.
    const QString path = env.tw.file(QStringLiteral("桌面/花名册"));  // ".pdf" is added
    env.prompter.saveFiles.enqueue(path);
    const QString status = env.run(dialog, QStringLiteral("导出PDF"));
    QCOMPARE(status, QStringLiteral("PDF已保存：%1").arg(QDir::toNativeSeparators(path + ".pdf")));
    // saveProposals records the file name the dialog offered, built from the semester.
    QVERIFY(env.prompter.saveProposals.last().endsWith(QStringLiteral("2024上期花名册.pdf")));
    QFile pdf(path + QStringLiteral(".pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The first five bytes are the PDF header, so a real PDF was written and not an empty file.
    QVERIFY(pdf.read(5) == "%PDF-");
    // Cancelling the save dialog does nothing.
    QSignalSpy busy(dialog->runner(), &ReportRunner::busyChanged);
    dialog->pdfButton()->click();
    QCOMPARE(busy.size(), 0);
    dialog->close();
}

void ReportPages::leaveStatistics() {
    Env env;
    env.addLeave(QStringLiteral("张三"), QDate(2024, 3, 4), QDate(2024, 3, 6));
    env.addLeave(QStringLiteral("李四"), QDate(2024, 3, 30), QDate(2024, 4, 2));
    env.addLeave(QStringLiteral("张三"), QDate(2024, 5, 6), QDate(2024, 5, 7));
    auto* dialog = classreports::openLeaveStatistics(env.context, kSemester, nullptr);
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("请假统计_超级列表框_学生汇总"));
    auto* chart = dialog->findChild<ChartView*>(QStringLiteral("请假统计_图表_每周请假天数"));
    auto* totals = dialog->findChild<QLabel*>(QStringLiteral("请假统计_标签_合计"));
    QVERIFY(list && chart && totals);
    // The whole semester: 2 + 3 + 1 days; March to August in weeks.
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("3"));
    QVERIFY2(totals->text().contains(QStringLiteral("2 人请假 3 次，合计 6 天")),
             qPrintable(totals->text()));
    // Weeks start on Monday, so the week holding 1 March 2024 is labelled 2/26.
    QCOMPARE(chart->chart().labels.first(), QStringLiteral("2/26"));
    save(dialog, QStringLiteral("leave-statistics.png"));

    // March only (the range starts as the clock's month): 李四 is away from 30 March 8:00, 40 of
    // his 72 hours fall in March.
    dialog->findChild<QRadioButton*>(QStringLiteral("请假统计_单选框_日期范围"))->setChecked(true);
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("1.7"));
    QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("40"));
    // The weeks begin 26 Feb and 4, 11, 18 and 25 March, which gives 5 labels; 张三's May leave is
    // left out.
    QCOMPARE(chart->chart().labels.size(), 5);  // weeks of 26 Feb .. 25 Mar

    // Print preview also goes through the fake; header 2 of the summary table is the leave count.
    QCOMPARE(env.run(dialog, QStringLiteral("打印预览")),
             QStringLiteral("已打印“2024上期请假汇总”。"));
    QCOMPARE(env.printing.headers.at(2), QStringLiteral("请假次数"));
    dialog->close();
}

void ReportPages::overtimeStatisticsFromMenu() {
    Env env;
    // March gets 2 + 3 = 5 periods on two days and April gets 1, which the totals, the chart and
    // the list check below.
    env.addOvertime(QDate(2024, 3, 4), 2);
    env.addOvertime(QDate(2024, 3, 5), 3);
    env.addOvertime(QDate(2024, 4, 1), 1);
    OvertimePage page(env.context);
    // The menu is read only after startUp has run on the page.
    page.startUp();
    QStringList items;
    for (QAction* a : page.menu()->actions()) items << a->text();
    QVERIFY(items.contains(QStringLiteral("统计")));
    QAction* print = nullptr;
    for (QAction* a : page.menu()->actions())
        if (a->text() == QStringLiteral("打印加班表")) print = a;
    QVERIFY(print);
    // Triggering the print action opens a ReportDialog named 加班统计 as a child of the page.
    print->trigger();
    auto* dialog = page.findChild<ReportDialog*>(QStringLiteral("加班统计"));
    QVERIFY(dialog);
    auto* totals = dialog->findChild<QLabel*>(QStringLiteral("加班统计_标签_合计"));
    QCOMPARE(totals->text(), QStringLiteral("2024年3月共 2 次，合计 5 节"));
    auto* chart = dialog->findChild<ChartView*>(QStringLiteral("加班统计_图表_每月加班节数"));
    // One bar per month for six months from March: 5 in March, 1 in April, none after.
    QCOMPARE(chart->chart().values, (QList<double>{5, 1, 0, 0, 0, 0}));
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("加班统计_超级列表框_本月加班"));
    QCOMPARE(list->topLevelItemCount(), 2);
    save(dialog, QStringLiteral("overtime-statistics.png"));
    dialog->findChild<QDateEdit*>(QStringLiteral("加班统计_日期框_月份"))
        ->setDate(QDate(2024, 4, 1));
    // Changing the month updates the totals at once, with no button clicked.
    QCOMPARE(totals->text(), QStringLiteral("2024年4月共 1 次，合计 1 节"));
    dialog->close();
}

void ReportPages::timetableButtons() {
    Env env;
    TimetablePage page(env.context);
    auto* button = page.findChild<QPushButton*>(QStringLiteral("常驻窗口_课表_超级按钮_打印"));
    // Both print commands sit in the menu of a single button, not on buttons of their own.
    QVERIFY(button && button->menu());
    auto command = [button](const QString& caption) -> QAction* {
        for (QAction* a : button->menu()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    };
    QVERIFY(command(QStringLiteral("打印课表")) && command(QStringLiteral("课表导出PDF")));
    const report::Document doc = page.printDocument();
    // The document is checked for landscape before any layout or printing is done.
    QCOMPARE(doc.orientation, report::Orientation::Landscape);
    const QString path = env.tw.file(QStringLiteral("课表.pdf"));
    env.prompter.saveFiles.enqueue(path);
    // The PDF export runs on the page's own runner, with no dialog; the spy is created before the
    // trigger.
    QSignalSpy done(page.reportRunner(), &ReportRunner::finished);
    command(QStringLiteral("课表导出PDF"))->trigger();
    QVERIFY(done.wait(20000));
    QVERIFY(QFileInfo(path).size() > 0);

    command(QStringLiteral("打印课表"))->trigger();
    // The print dialog is looked up below the page's window rather than below the page.
    auto* dialog = page.window()->findChild<ReportDialog*>(QStringLiteral("打印课表"));
    QVERIFY(dialog);
    QCOMPARE(env.run(dialog, QStringLiteral("打印")),
             QStringLiteral("已发送到打印机“办公室打印机”，共 1 页。"));
    dialog->close();
}

void ReportPages::printPreviewShot() {
    // The test is skipped unless screenshots are requested, because it shows a real preview window
    // and only produces files.
    if (qEnvironmentVariableIsEmpty("ZEVRIN_REPORT_SHOTS")) QSKIP("screenshots only on request");
    Env env;
    env.addLeave(QStringLiteral("张三"), QDate(2024, 3, 4), QDate(2024, 3, 6));
    env.addLeave(QStringLiteral("李四"), QDate(2024, 3, 12), QDate(2024, 3, 13));
    env.addLeave(QStringLiteral("王小明"), QDate(2024, 3, 18), QDate(2024, 3, 20));
    auto* dialog = classreports::openLeaveStatistics(env.context, kSemester, nullptr);
    dialog->findChild<QRadioButton*>(QStringLiteral("请假统计_单选框_日期范围"))->setChecked(true);
    // The March summary is built straight from the leave table, apart from the dialog, so the
    // preview holds a known document. The table is loaded twice, once for the entries and once for
    // the summary.
    const auto laid = report::layOut(leave::summaryDocument(
        leave::load(env.workspace.leaveTable(kSemester)).value(),
        leave::summarize(leave::load(env.workspace.leaveTable(kSemester)).value(),
                         QDate(2024, 3, 1), QDate(2024, 3, 31)),
        kSemester, QStringLiteral("高一(3)班"), QDate(2024, 3, 20)));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // With full-page printing, paperRect covers the whole A4 sheet, and the layout is painted into
    // all of it.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(QStringLiteral("打印预览 - 2024上期请假汇总"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
        QPainter painter(p);
        // Only page 0 of the layout is painted into the preview.
        laid->paint(painter, 0, p->paperRect(QPrinter::DevicePixel));
    });
    preview.resize(1000, 720);
    preview.show();
    // The waits let the preview render, then apply fitInView, before the window is grabbed.
    QTest::qWait(300);
    if (auto* view = preview.findChild<QPrintPreviewWidget*>()) view->fitInView();
    QTest::qWait(300);
    save(&preview, QStringLiteral("print-preview.png"));
    // The same layout is also written as a PDF next to the screenshot.
    writePdf(*laid,
             qEnvironmentVariable("ZEVRIN_REPORT_SHOTS") + QStringLiteral("/leave-summary.pdf"));
    dialog->close();
}

QTEST_MAIN(ReportPages)
#include "tst_report_pages.moc"
