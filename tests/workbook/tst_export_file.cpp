// The exported workbook as a file: who may read it, how it prints, and what a killed export left
// beside it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "PackageKit.h"
#include "support/TestFiles.h"
#include "workbook/Workbook.h"
#include "workbook/XlsxFiles.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace workbook;

namespace {

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The attributes of the first element called `name` in a part of the package.
QXmlStreamAttributes element(const QByteArray& xlsx, const QString& part, const QString& name) {
    QXmlStreamReader xml(kit::part(xlsx, part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == name) return xml.attributes();
    }
    return {};
}

QString definedName(const QByteArray& xlsx, const QString& name) {
    QXmlStreamReader xml(kit::part(xlsx, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("definedName") &&
            xml.attributes().value(QLatin1String("name")) == name)
            return xml.readElementText();
    }
    return {};
}

// The leave and overtime lists as the program exports them.
ListExport leaveList(int rows) {
    ListExport list{
        QStringLiteral("导出请假数据"),
        {"序号", "姓名", "请假事由", "联系家长", "请假时间", "结束时间", "销假时间", "备注"},
        {}};
    for (int k = 1; k <= rows; ++k)
        list.rows.append({QString::number(k), QStringLiteral("欧阳明月"),
                          QStringLiteral("普通感冒"),
                          QStringLiteral("+办公室电话联系+家长微信联系"),
                          QStringLiteral("12月13日8时30分"), QStringLiteral("12月14日17时0分"),
                          QStringLiteral("2026年12月14日16时45分12秒"), QStringLiteral("已就医")});
    return list;
}

ListExport overtimeList(int rows) {
    ListExport list{QStringLiteral("加班信息"),
                    {"序号", "日期", "星期", "学生", "加班类型", "上课节次", "节数", "备注"},
                    {}};
    for (int k = 1; k <= rows; ++k)
        list.rows.append({QString::number(k), QStringLiteral("2026年12月13日"),
                          QStringLiteral("星期日"), QStringLiteral("全体学生"),
                          QStringLiteral("课后服务"), QStringLiteral("1、2、晚二、"),
                          QStringLiteral("3"), QString()});
    return list;
}

}  // namespace

class ExportFileTest : public QObject {
    Q_OBJECT

private slots:
    void printsOnePageWide_data();
    void printsOnePageWide();
    void readableByTheOwnerOnly();
    void leftoversOfAKilledExportGo();
};

void ExportFileTest::printsOnePageWide_data() {
    QTest::addColumn<ListExport>("list");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("leave register") << leaveList(60) << true;
    QTest::newRow("overtime log") << overtimeList(60) << false;
    QTest::newRow("empty leave list") << leaveList(0) << false;
}

void ExportFileTest::printsOnePageWide() {
    QFETCH(ListExport, list);
    QFETCH(bool, landscape);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    QString error;
    QVERIFY2(exportList(path, list, &error), qPrintable(error));
    const QByteArray xlsx = readFile(path);
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");

    const QXmlStreamAttributes setup = element(xlsx, sheet, QStringLiteral("pageSetup"));
    QCOMPARE(setup.value(QLatin1String("paperSize")).toString(), QStringLiteral("9"));
    QCOMPARE(setup.value(QLatin1String("orientation")).toString(),
             landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    // One page wide (1 is the attribute's default, which the file may leave out), any pages tall.
    QVERIFY(!setup.hasAttribute(QLatin1String("fitToWidth")) ||
            setup.value(QLatin1String("fitToWidth")) == QLatin1String("1"));
    QCOMPARE(setup.value(QLatin1String("fitToHeight")).toString(), QStringLiteral("0"));
    QCOMPARE(element(xlsx, sheet, QStringLiteral("pageSetUpPr"))
                 .value(QLatin1String("fitToPage"))
                 .toString(),
             QStringLiteral("1"));
    // A long list repeats its title and column titles on every printed page.
    QCOMPARE(definedName(xlsx, QStringLiteral("_xlnm.Print_Titles")),
             list.rows.isEmpty() ? QString() : QStringLiteral("Sheet1!$1:$2"));

    // The content is what it was.
    const ReadResult r = readFirstSheet(path);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.grid.rowCount, list.rows.isEmpty() ? 1 : list.rows.size() + 2);
}

void ExportFileTest::readableByTheOwnerOnly() {
#ifdef Q_OS_WIN
    QSKIP("file modes are a matter of the POSIX systems");
#else
    QTemporaryDir dir;
    const ListExport list = leaveList(3);
    const QString fresh = dir.filePath(QStringLiteral("导出请假数据.xlsx"));
    // An earlier export (or any file) the user made readable to others is replaced by a private
    // one.
    const QString earlier = dir.filePath(QStringLiteral("2026下期花名册.xlsx"));
    writeFile(earlier, "earlier");
    QVERIFY(QFile::setPermissions(earlier, QFile::permissions(earlier) | QFileDevice::ReadOther));
    // Whatever the user's umask allows.
    const mode_t umaskBefore = ::umask(0);
    const bool freshOk = exportList(fresh, list);
    const bool earlierOk = exportList(earlier, list);
    ::umask(umaskBefore);
    QVERIFY(freshOk && earlierOk);
    for (const QString& path : {fresh, earlier}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }
#endif
}

void ExportFileTest::leftoversOfAKilledExportGo() {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // An export of this run still being written in the same folder.
    detail::TempBeside running(dir.filePath(QStringLiteral("加班信息.xlsx")));
    QString reason;
    QVERIFY2(running.reserve(&reason), qPrintable(reason));
    QVERIFY(QFileInfo::exists(running.name()));

    const QString leftover = QStringLiteral(".导出请假数据.xlsx.0a1b2c3d.part");
    const QString leftoverOfLongName =
        QStringLiteral(".") + QString(34, QChar(u'名')) + QStringLiteral(".xlsx.00ff00ff.part");
    writeFile(dir.filePath(leftover), "half a workbook");
    writeFile(dir.filePath(leftoverOfLongName), "");
    // Files that are not the program's own temporary files stay.
    const QStringList others = {
        QStringLiteral(".导出请假数据.xlsx.part"),               // no random part
        QStringLiteral("导出请假数据.xlsx.0a1b2c3d.part"),       // not hidden
        QStringLiteral(".笔记.txt.0a1b2c3d.part"),               // not a workbook
        QStringLiteral(".导出请假数据.xlsx.0a1b2c3d.part.bak"),  // another name
    };
    for (const QString& name : others) writeFile(dir.filePath(name), "keep");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".文件夹.xlsx.11112222.part")));
#ifndef Q_OS_WIN
    // A link named like a leftover is not one of ours, and what it leads to is never touched.
    const QString linked = elsewhere.filePath(QStringLiteral("linked.txt"));
    writeFile(linked, "outside");
    QVERIFY(QFile::link(linked, dir.filePath(QStringLiteral(".链接.xlsx.33334444.part"))));
#endif

    const QStringList before = entries(dir.path());
    QVERIFY(before.contains(leftover));
    QVERIFY(exportList(dir.filePath(QStringLiteral("导出请假数据.xlsx")), leaveList(2)));

    QStringList expected = before;
    expected.removeAll(leftover);
    expected.removeAll(leftoverOfLongName);
    expected.append(QStringLiteral("导出请假数据.xlsx"));
    expected.sort();
    QStringList now = entries(dir.path());
    now.sort();
    QCOMPARE(now, expected);
    QVERIFY(QFileInfo::exists(running.name()));
#ifndef Q_OS_WIN
    QCOMPARE(readFile(linked), QByteArray("outside"));
#endif

    // A target name too long to be taken whole keeps its extension in the temporary name, so its
    // leftover is recognised as well.
    detail::TempBeside longName(dir.filePath(QString(60, QChar(u'长')) + QStringLiteral(".xlsx")));
    QVERIFY2(longName.reserve(&reason), qPrintable(reason));
    QVERIFY2(QFileInfo(longName.name())
                 .fileName()
                 .contains(QRegularExpression(QStringLiteral(R"(\.xlsx\.[0-9a-f]{8}\.part$)"))),
             qPrintable(longName.name()));
}

QTEST_GUILESS_MAIN(ExportFileTest)
#include "tst_export_file.moc"
