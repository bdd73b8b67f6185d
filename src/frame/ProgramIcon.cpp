#include "frame/ProgramIcon.h"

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
}  // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(drawIcon(size));
    return icon;
}
