/*
 * Finds the icon for a path through QFileIconProvider and caches it under a key chosen by the
 * entry's kind: one key for all folders, one per extension, or one per absolute path when the file
 * carries its own icon. Outside Windows, symbolic links are followed up to eight levels deep and
 * marked with a link arrow. pixmap() draws the cached icon onto a filled square, and toBmp() turns
 * such an image into the bytes of an uncompressed 32-bit BMP.
 */
#include "platform/ShellIcons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QtEndian>

namespace {

// Entries whose icon is part of the file itself, so two files of the same type differ.
bool iconBelongsToFile(const QString& suffix) {
    static const QStringList own = {QStringLiteral("exe"),     QStringLiteral("lnk"),
                                    QStringLiteral("ico"),     QStringLiteral("url"),
                                    QStringLiteral("desktop"), QStringLiteral("appimage")};
    // Callers already pass a lowercased suffix; the case-insensitive match also covers any other
    // caller.
    return own.contains(suffix, Qt::CaseInsensitive);
}

QIcon standardIcon(QStyle::StandardPixmap which) {
    QStyle* style = QApplication::style();
    // Without an application style this gives a null icon, and callers fall back or return base
    // unchanged.
    return style ? style->standardIcon(which) : QIcon();
}

// Marks a shortcut as Explorer does, with a small arrow in the lower left corner.
QIcon withLinkOverlay(const QIcon& base) {
    const QIcon arrow = standardIcon(QStyle::SP_FileLinkIcon);
    if (arrow.isNull() || base.isNull()) return base;
    QIcon out;
    // The arrow is half the side: at 32 pixels, a 16x16 arrow is drawn at (0, 16).
    for (int side : {16, 32, 48}) {
        QPixmap pm = base.pixmap(side, side);
        if (pm.isNull()) continue;
        QPainter p(&pm);
        const int s = side / 2;
        p.drawPixmap(0, side - s, arrow.pixmap(s, s));
        p.end();
        out.addPixmap(pm);
    }
    // If no size yielded a pixmap, the plain base icon is kept.
    return out.isNull() ? base : out;
}

}  // namespace

QIcon ShellIcons::icon(const QString& path) {
    return iconOf(QFileInfo(QDir::fromNativeSeparators(path)), 0);
}

QIcon ShellIcons::iconOf(const QFileInfo& info, int depth) {
    const QString name = info.fileName();
    // The suffix is the text after the last dot: "a.tar.gz" gives "gz", ".bashrc" gives "bashrc",
    // and a name without a dot gives an empty suffix.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    // A dangling symbolic link fails exists(), which follows the link, so it is counted as
    // existing here.
    const bool exists = info.exists() || info.isSymbolicLink();

    QString key;
#ifndef Q_OS_WIN
    // Shortcuts are symbolic links here: show what they point to, marked as a link.
    if (info.isSymbolicLink()) {
        const QString target = info.symLinkTarget();
        key = QStringLiteral("link:") + target;
        if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) return *it;
        // The depth limit ends link loops: after eight hops the result is null and the generic
        // file icon is used. The cache key is the target, so links to the same target share one
        // entry.
        QIcon base =
            depth < 8 && !target.isEmpty() ? iconOf(QFileInfo(target), depth + 1) : QIcon();
        if (base.isNull()) base = standardIcon(QStyle::SP_FileIcon);
        const QIcon icon = withLinkOverlay(base);
        m_cache.insert(key, icon);
        return icon;
    }
#endif
    // A shortcut is a file of its own, though Qt reads through it to a folder on Windows: the shell
    // gives it its own icon, arrow included.
    const bool folder = exists ? info.isDir() && !info.isShortcut() : suffix.isEmpty();
    if (folder) {
        key = QStringLiteral("folder:");
    } else if (exists && (iconBelongsToFile(suffix) || info.isExecutable())) {
        key = QStringLiteral("path:") + info.absoluteFilePath();
    } else {
        key = QStringLiteral("type:") + suffix;
    }
    // Every folder shares the single "folder:" entry, and non-program files share one entry per
    // suffix.
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) return *it;

    QIcon icon;
    if (folder) {
        icon = m_provider.icon(QFileIconProvider::Folder);
        if (icon.isNull()) icon = standardIcon(QStyle::SP_DirIcon);
    } else {
        if (exists) icon = m_provider.icon(info);
        // A missing file still shows the icon of its type: ask with a stand-in of that name.
        if (icon.isNull() && !suffix.isEmpty()) {
            icon = m_provider.icon(QFileInfo(QDir::tempPath() + QStringLiteral("/x.") + suffix));
        }
        if (icon.isNull()) icon = m_provider.icon(QFileIconProvider::File);
        if (icon.isNull()) icon = standardIcon(QStyle::SP_FileIcon);
    }
    m_cache.insert(key, icon);
    return icon;
}

QPixmap ShellIcons::pixmap(const QString& path, const QSize& size, const QColor& background) {
    // An invalid or empty size falls back to 32x32.
    const QSize s = size.isValid() && !size.isEmpty() ? size : QSize(32, 32);
    QPixmap pm(s);
    // An invalid colour falls back to magenta, the same as the default argument.
    pm.fill(background.isValid() ? background : QColor(0xFF, 0x00, 0xFF));
    const QIcon ic = icon(path);
    if (!ic.isNull()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The icon is scaled to fill the whole square, even when its pixmap comes out at another
        // size.
        p.drawPixmap(QRect(QPoint(0, 0), s), ic.pixmap(s));
    }
    return pm;
}

QByteArray ShellIcons::bitmapBytes(const QString& path, const QSize& size,
                                   const QColor& background) {
    return toBmp(pixmap(path, size, background).toImage());
}

QByteArray ShellIcons::toBmp(const QImage& source) {
    // RGB32 gives four bytes per pixel with alpha dropped, so each row needs no padding to a
    // 4-byte boundary.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    // A 32x32 image gives 4096 pixel bytes and a 4150-byte file once the 54-byte header is added.
    const quint32 pixelBytes = quint32(w) * quint32(h) * 4;
    QByteArray out(54 + int(pixelBytes), '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(pixelBytes + 54, d + 2);  // bytes 6..9 stay zero
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(w, d + 18);
    qToLittleEndian<qint32>(h, d + 22);  // positive: bottom-up rows
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(32, d + 28);
    qToLittleEndian<quint32>(0, d + 30);  // BI_RGB
    qToLittleEndian<quint32>(pixelBytes, d + 34);
    qToLittleEndian<qint32>(2835, d + 38);  // 72 dpi
    qToLittleEndian<qint32>(2835, d + 42);
    uchar* px = d + 54;
    // The last scanline is written first to match the positive height, and each pixel goes out as
    // blue, green, red, then a zero byte.
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            *px++ = uchar(qBlue(c));
            *px++ = uchar(qGreen(c));
            *px++ = uchar(qRed(c));
            *px++ = 0;
        }
    }
    return out;
}
