// Workbook writing where libxlsxwriter cannot be loaded (it is loaded at its first use): every
// write fails with a message that names the library and the file, and nothing is left on disk.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <utility>

#include "support/TestFiles.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workbook/XlsxWriterLib.h"

using namespace workbook;

namespace {

const char kAbsent[] = "libxlsxwriter-absent.so.4";

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The error says which library could not be loaded and which file was not written.
void verifyNamesLibraryAndFile(const QString& error, const QString& path) {
    QVERIFY2(error.contains(QStringLiteral("无法加载 ") + QLatin1String(kAbsent)),
             qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
}

}  // namespace

class WriterMissingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { xlsxlib::setLibraryFileForTests(kAbsent); }
    void exportFails();
    void templatesFail();
};

void WriterMissingTest::exportFails() {
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("导出花名册.xlsx"));
    writeFile(earlier, "previous export");
    const ListExport list{QStringLiteral("t"), {QStringLiteral("a")}, {{QStringLiteral("1")}}};

    // As the program exports: on the worker thread, where the library is first asked for.
    WorkbookQueue queue;
    QObject context;
    for (const QString& path : {earlier, dir.filePath(QStringLiteral("新.xlsx"))}) {
        std::optional<std::pair<bool, QString>> outcome;
        queue.exportList(&context, path, list,
                         [&](bool ok, QString error) { outcome.emplace(ok, error); });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->first);
        verifyNamesLibraryAndFile(outcome->second, path);
    }
    QCOMPARE(readFile(earlier), QByteArray("previous export"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("导出花名册.xlsx")});
}

void WriterMissingTest::templatesFail() {
    QTemporaryDir dir;
    QString error;
    QVERIFY(embeddedBytes(Embedded::Schedule, &error).isEmpty());
    QVERIFY2(error.contains(QLatin1String(kAbsent)), qPrintable(error));

    // Not even the folders the template would go into are made.
    const QString path = dir.filePath(QStringLiteral("系统设置/作息/作息时间.xlsx"));
    QVERIFY(!writeEmbedded(Embedded::Schedule, path, &error));
    verifyNamesLibraryAndFile(error, path);
    QVERIFY(entries(dir.path()).isEmpty());

    // A template already there needs no library: the teacher's file stays and counts as written.
    writeFile(path, "filled in by the teacher");
    QVERIFY(writeEmbedded(Embedded::Schedule, path, &error));
    QCOMPARE(readFile(path), QByteArray("filled in by the teacher"));
}

QTEST_GUILESS_MAIN(WriterMissingTest)
#include "tst_writer_missing.moc"
