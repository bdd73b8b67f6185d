// Writes the program icon as PNGs for the desktop's icon theme (hicolor/<n>x<n>/apps), drawn by
// the same code as the icon the running program shows; with --ico, as a Windows icon file instead
// (packaging/windows/Zevrin2.1.ico, which the Windows build links into the program).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include "frame/ProgramIcon.h"

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

QPixmap drawn(const QIcon& icon, int size) { return icon.pixmap(size, size).scaled(size, size); }

// An .ico holding every size as PNG data (read by every Windows since Vista).
bool writeIco(const QIcon& icon, const QString& path) {
    QList<QByteArray> images;
    for (int size : kSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!drawn(icon, size).save(&buffer, "PNG")) return false;
        images.append(png);
    }
    QByteArray out;
    auto put16 = [&out](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)), put16(quint16(v >> 16)); };
    put16(0), put16(1), put16(quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = kSizes[i];
        out.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        out.append(char(0)).append(char(0));
        put16(1), put16(32), put32(quint32(images[i].size())), put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& png : images) out.append(png);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) return 2;
    const QIcon icon = programIcon();
    if (QString::fromLatin1(argv[1]) == QLatin1String("--ico"))
        return writeIco(icon, QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int size : kSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        QDir().mkpath(folder);
        if (!drawn(icon, size).save(folder + "/" + name + ".png")) return 1;
    }
    return 0;
}
