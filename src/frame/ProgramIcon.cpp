#include "frame/ProgramIcon.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // A rounded blue board, like a classroom blackboard in the school's colour.
    QLinearGradient board(0, 0, 0, s);
    board.setColorAt(0, QColor(0x3b, 0x82, 0xf6));
    board.setColorAt(1, QColor(0x1e, 0x40, 0xaf));
    p.setPen(Qt::NoPen);
    p.setBrush(board);
    p.drawRoundedRect(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s), 0.2 * s, 0.2 * s);

    // A bold "Z" drawn as one stroke path.
    QPainterPath z;
    z.moveTo(0.27 * s, 0.28 * s);
    z.lineTo(0.73 * s, 0.28 * s);
    z.lineTo(0.27 * s, 0.72 * s);
    z.lineTo(0.73 * s, 0.72 * s);
    QPen pen(Qt::white, qMax(1.5, 0.12 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(z);

    // A small amber dot: the resident timetable's current period.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xfb, 0xbf, 0x24));
    p.drawEllipse(QPointF(0.78 * s, 0.22 * s), 0.09 * s, 0.09 * s);
    return pixmap;
}

// Draws the size that is asked for when it is asked for: a window or tray icon needs one or two
// sizes, and keeping eight pixmaps (the largest a quarter of a megabyte) for every window that
// shows the icon costs memory for nothing.
class ProgramIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int size = qMin(rect.width(), rect.height());
        if (size > 0) painter->drawPixmap(rect.topLeft(), drawIcon(size));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return drawIcon(qMax(1, qMin(size.width(), size.height())));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }
    // The sizes a window's icon goes to the window system in: on X11 every listed size is drawn
    // and sent with each window as it is made. Task switchers scale from 128 px at most; a 256 px
    // one would be three quarters of the data and of the drawing. Any size asked for is still
    // drawn sharp.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("ZevrinProgramIcon"); }
};
}  // namespace

QIcon programIcon() {
    return QIcon(new ProgramIconEngine);
}
