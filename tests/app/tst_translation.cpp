// Qt's own dialog texts come out in Chinese from the translation built into the program.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/QtTranslation.h"

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void standardDialogsSpeakChinese();
};

void TranslationTest::standardDialogsSpeakChinese() {
    QVERIFY(installQtChineseTranslation(*qApp));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("取消"));

    // Qt's own file dialog, as the program shows it where the desktop offers none.
    QFileDialog dialog(nullptr, QStringLiteral("导出"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    for (const QString& text : {QStringLiteral("查找范围："), QStringLiteral("文件名称(&N)："),
                                QStringLiteral("文件类型：")})
        QVERIFY2(labels.contains(text), qPrintable(labels.join(u'|')));
}

QTEST_MAIN(TranslationTest)
#include "tst_translation.moc"
