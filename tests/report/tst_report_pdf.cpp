// Pages and PDF files: a roster's names come out of the PDF as text (read back with poppler's
// pdftotext), a long roster runs over several pages with its header on each, the font is
// embedded, a file that cannot be written is named and nothing half-written is left.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "classes/RosterPrint.h"
#include "report/Layout.h"
#include "report/PdfExport.h"
#include "resident/TimetablePrint.h"
#include "store/Store.h"

namespace {

// Twelve names, two to four characters long; students(12) uses each one once.
const QStringList kNames{"张三", "李四", "王小明", "欧阳娜娜", "赵敏", "陈静",
                         "刘洋", "杨磊", "黄丽",   "周强",     "吴芳", "郑伟"};

// Builds records of 15 fields. Past the twelfth student, names repeat with the index added, e.g. i
// = 13 gives 李四13.
QList<Record> students(int count) {
    QList<Record> records;
    for (int i = 0; i < count; ++i) {
        Record r(15);
        r[0] = i + 1;
        r[1] = i < kNames.size() ? kNames.at(i) : kNames.at(i % kNames.size()) + QString::number(i);
        r[2] = i % 2 ? QStringLiteral("女") : QStringLiteral("男");
        r[3] = QStringLiteral("四川省成都市武侯区科华北路%1号%2栋%3单元")
                   .arg(i + 1)
                   .arg(i % 9 + 1)
                   .arg(i % 4 + 1);
        r[4] = QStringLiteral("1380000%1").arg(i, 4, 10, QChar(u'0'));
        r[5] = QStringLiteral("1390000%1").arg(i, 4, 10, QChar(u'0'));
        // The ID number is the prefix plus the zero-padded index: i = 11 gives 510107200801010011,
        // the value smallRosterHoldsEveryNameAsText looks for.
        r[6] = QStringLiteral("51010720080101%1").arg(i, 4, 10, QChar(u'0'));
        r[7] = QStringLiteral("G51010720080101%1").arg(i, 4, 10, QChar(u'0'));
        r[8] = QStringLiteral("父亲");
        r[9] = QStringLiteral("母亲");
        r[10] = QStringLiteral("英语");
        r[11] = QStringLiteral("篮球");
        // Only the first student has a value here, and every third student, starting at index 0,
        // has 是 in field 13.
        r[12] = i == 0 ? QStringLiteral("班长") : QString();
        r[13] = i % 3 ? QStringLiteral("否") : QStringLiteral("是");
        r[14] = QString();
        records << r;
    }
    return records;
}

// The text of a PDF (pages from..to, 0 for all) as poppler reads it, or a null string when
// pdftotext is not installed.
QString pdfText(const QString& pdf, int page = 0) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // Passing the same page to -f and -l limits the output to that one page; poppler counts pages
    // from 1.
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    // The "-" output file makes pdftotext write to standard output, which is read back below.
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(tool, args);
    // On a timeout the returned text holds none of the expected strings, so the callers' checks
    // fail.
    if (!p.waitForFinished(30000)) return QStringLiteral("pdftotext did not end");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// All whitespace is removed because pdftotext can split a name or a header with spaces or line
// breaks.
QString withoutBlanks(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// QSKIP returns from the test function, so checks placed before the macro still run when the tool
// is missing.
#define REQUIRE_PDFTOTEXT()                                                    \
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) \
    QSKIP("pdftotext (poppler-utils) is not installed: the PDF's text cannot be read back")

}  // namespace

class ReportPdf : public QObject {
    Q_OBJECT
private slots:
    void smallRosterHoldsEveryNameAsText();
    void longRosterRepeatsHeaderOnEveryPage();
    void fontIsEmbedded();
    void unwritableFileIsNamed();
    void timetableFillsOneLandscapePage();

private:
    // One temporary folder for the whole test object; each test writes under its own file name.
    QTemporaryDir m_dir;
};

void ReportPdf::smallRosterHoldsEveryNameAsText() {
    REQUIRE_PDFTOTEXT();
    // Twelve students with no columns chosen fit on one page; writePdf returns an empty string
    // when it succeeds.
    const auto laid =
        report::layOut(roster::printDocument(students(12), {}, QStringLiteral("2024上期"),
                                             QStringLiteral("高一(3)班"), QDate(2024, 3, 5)));
    QVERIFY(laid);
    QCOMPARE(laid->pageCount(), 1);
    const QString path = m_dir.filePath(QStringLiteral("花名册.pdf"));
    QCOMPARE(report::writePdf(*laid, path), QString());
    const QString text = withoutBlanks(pdfText(path));
    for (const QString& name : kNames) QVERIFY2(text.contains(name), qPrintable(name));
    for (const QString& title : QStringList{"2024上期花名册", "高一(3)班", "身份证号", "学籍号",
                                            "是否住校", "510107200801010011", "第1页，共1页"})
        QVERIFY2(text.contains(title), qPrintable(title));
}

void ReportPdf::longRosterRepeatsHeaderOnEveryPage() {
    const auto laid = report::layOut(roster::printDocument(
        students(100), {}, QStringLiteral("2024上期"), {}, QDate(2024, 3, 5)));
    QVERIFY(laid);
    QVERIFY2(laid->pageCount() > 1, qPrintable(QString::number(laid->pageCount())));
    // Every row once, in order, and the header at the top of every page.
    QList<int> rows;
    for (int p = 0; p < laid->pageCount(); ++p) {
        QVERIFY(laid->headerOnPage(p, 0));
        const QList<int> onPage = laid->rowsOnPage(p, 0);
        QVERIFY(!onPage.isEmpty());
        rows += onPage;
    }
    QCOMPARE(rows.size(), 100);
    // Joining the pages' rows must give exactly 0..99 in order, so no row is dropped, repeated or
    // moved to the wrong page.
    for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows.at(i), i);

    REQUIRE_PDFTOTEXT();
    const QString path = m_dir.filePath(QStringLiteral("花名册100.pdf"));
    QCOMPARE(report::writePdf(*laid, path), QString());
    for (int p = 1; p <= laid->pageCount(); ++p) {
        const QString page = withoutBlanks(pdfText(path, p));
        QVERIFY2(page.contains(QStringLiteral("身份证号")), qPrintable(QString::number(p)));
        QVERIFY(page.contains(QStringLiteral("联系电话1")));
        QVERIFY(page.contains(QStringLiteral("第%1页，共%2页").arg(p).arg(laid->pageCount())));
        // The page's first and last students.
        const QList<int> onPage = laid->rowsOnPage(p - 1, 0);
        QVERIFY(page.contains(
            QStringLiteral("51010720080101%1").arg(onPage.first(), 4, 10, QChar(u'0'))));
        QVERIFY(page.contains(
            QStringLiteral("51010720080101%1").arg(onPage.last(), 4, 10, QChar(u'0'))));
    }
}

void ReportPdf::fontIsEmbedded() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (tool.isEmpty()) QSKIP("pdffonts (poppler-utils) is not installed");
    // Only columns 1 and 2 are chosen, which keeps the document small.
    const auto laid = report::layOut(roster::printDocument(
        students(3), {1, 2}, QStringLiteral("2024上期"), {}, QDate(2024, 3, 5)));
    const QString path = m_dir.filePath(QStringLiteral("字体.pdf"));
    QCOMPARE(report::writePdf(*laid, path), QString());
    QProcess p;
    p.start(tool, {path});
    QVERIFY(p.waitForFinished(30000));
    // name type encoding emb sub uni object ID: every font row says "yes" under emb.
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 2, qPrintable(lines.join(u'\n')));
    // The first two lines are the column titles and the rule below them.
    for (const QString& line : lines.mid(2)) {
        const QStringList cols =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QVERIFY2(cols.size() >= 5 && cols.at(cols.size() - 5) == QStringLiteral("yes"),
                 qPrintable(line));
    }
}

void ReportPdf::unwritableFileIsNamed() {
    const auto laid = report::layOut(
        roster::printDocument(students(2), {}, QStringLiteral("2024上期"), {}, QDate(2024, 3, 5)));
    // The folder is a file: nothing can be made below it.
    const QString blocker = m_dir.filePath(QStringLiteral("不是文件夹"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The path runs through a plain file, so the folder cannot be created and writePdf has to
    // return an error naming the path.
    const QString path = blocker + QStringLiteral("/花名册.pdf");
    const QString error = report::writePdf(*laid, path);
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));

    // An earlier PDF stays whole when the new one is given up half-way (cancelled layout).
    const QString earlier = m_dir.filePath(QStringLiteral("旧.pdf"));
    QFile old(earlier);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("%PDF-old");
    old.close();
    // The flag is already set, so layOut returns null, no PDF is written, and the earlier file
    // must still hold its original bytes.
    std::atomic_bool cancel{true};
    QVERIFY(!report::layOut(roster::printDocument(students(5), {}, {}, {}, {}), {}, &cancel));
    QFile again(earlier);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("%PDF-old"));
}

void ReportPdf::timetableFillsOneLandscapePage() {
    timetable::LessonTexts lessons{};
    timetable::ScheduleTexts schedule{};
    for (int k = 0; k < timetable::kPeriods; ++k) {
        // Each period k runs from (7+k):00 to (7+k):40, and every weekday has the same lesson.
        schedule[k] = {QString::number(7 + k), "0", QString::number(7 + k), "40", "", "", "", ""};
        for (int d = 0; d < 5; ++d) lessons[k][d] = QStringLiteral("语文");
    }
    const auto laid = report::layOut(timetable::printDocument(
        timetable::weekTimetable(QStringLiteral("高一"), lessons, schedule,
                                 timetable::Season::Summer, QDate(2024, 3, 7)),
        {}, QStringLiteral("2024上期"), QDate(2024, 3, 7)));
    // One landscape page, wider than tall, with 17 rows in the table on page 0.
    QCOMPARE(laid->pageCount(), 1);
    QVERIFY(laid->pageSize().width() > laid->pageSize().height());
    QCOMPARE(laid->rowsOnPage(0, 0).size(), 17);
    // Painted: the page is not blank.
    QImage page(842, 595, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        laid->paint(p, 0, page.rect());
    }
    int dark = 0;
    // Every third pixel in each direction is sampled; a blank page would give no dark samples,
    // while the test needs more than 500.
    for (int y = 0; y < page.height(); y += 3)
        for (int x = 0; x < page.width(); x += 3) dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY(dark > 500);
}

QTEST_MAIN(ReportPdf)
#include "tst_report_pdf.moc"
