// Writes the program icon as PNGs for the desktop's icon theme (hicolor/<n>x<n>/apps), drawn by
// the same code as the icon the running program shows.
#include <QGuiApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>

#include "frame/ProgramIcon.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QIcon icon = programIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        QDir().mkpath(folder);
        if (!icon.pixmap(size, size).scaled(size, size).save(folder + "/" + name + ".png"))
            return 1;
    }
    return 0;
}
