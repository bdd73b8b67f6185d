#pragma once

#include <QByteArray>
#include <QColor>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

// The icon the desktop shows for a path, for the icon lists. Icons are looked up once per kind
// of entry (folder, extension) and kept; only entries whose icon belongs to the file itself
// (programs, shortcuts, icon files, desktop entries) are looked up per path. A path that does not
// exist gets the icon of its kind: a folder when the name has no extension, else by extension.
// GUI thread only, as the icon provider is.
class ShellIcons {
public:
    QIcon icon(const QString& path);
    // The icon drawn on a square of the background colour, stretched to size.
    QPixmap pixmap(const QString& path, const QSize& size = QSize(32, 32),
                   const QColor& background = QColor(0xFF, 0x00, 0xFF));
    // The same as the bytes of a .bmp file: "BM", file size, four zero bytes, pixel offset 54,
    // a 40-byte header and 32-bit bottom-up pixels.
    QByteArray bitmapBytes(const QString& path, const QSize& size = QSize(32, 32),
                           const QColor& background = QColor(0xFF, 0x00, 0xFF));

    void clear() { m_cache.clear(); }

    static QByteArray toBmp(const QImage& image);

private:
    QIcon iconOf(const QFileInfo& info, int depth);

    QFileIconProvider m_provider;
    QHash<QString, QIcon> m_cache;
};
