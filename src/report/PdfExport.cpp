#include "report/PdfExport.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStorageInfo>

namespace report {
namespace {
// Device units per inch: fine enough for hairlines, with no cost (a PDF is vector).
constexpr int kResolution = 720;
}  // namespace

QString writePdf(const LaidOut& laid, const QString& path, const Progress& progress) {
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件“%1”：%2").arg(shown, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("Zevrin2.1"));
        writer.setTitle(laid.document().title);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         laid.orientation() == Orientation::Landscape
                                             ? QPageLayout::Landscape
                                             : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return QStringLiteral("无法生成PDF文件“%1”。").arg(shown);
        }
        const QRectF page(0, 0, writer.width(), writer.height());
        for (int i = 0; i < laid.pageCount(); ++i) {
            if (i > 0) writer.newPage();
            laid.paint(painter, i, page);
            if (progress) progress(i + 1, laid.pageCount());
        }
        painter.end();
    }
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        const QStorageInfo volume(QFileInfo(path).absolutePath());
        if (volume.isValid() && volume.bytesAvailable() < 1024 * 1024)
            return QStringLiteral("磁盘已满，PDF文件“%1”没有保存。").arg(shown);
        return QStringLiteral("PDF文件“%1”没有保存：%2").arg(shown, file.errorString());
    }
    return {};
}

}  // namespace report
