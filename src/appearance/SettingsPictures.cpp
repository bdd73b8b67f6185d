/*
 * Paints the settings page's two square pictures, a letter in an envelope and a cup of tea, onto
 * transparent pixmaps of the asked size. Every coordinate and radius is a fraction of the size, so
 * one drawing serves any size, and each pen width has a floor so thin strokes stay visible at
 * small sizes. Each function paints back to front: a gradient card first, then shapes that later
 * shapes partly cover, and the painter is ended before the pixmap is returned.
 */
#include "appearance/SettingsPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
// A square of the given size filled with transparent pixels, so the rounded card's corners show
// whatever lies behind the label.
QPixmap canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
}  // namespace

namespace settingspictures {

QPixmap contact(int size) {
    QPainter p;
    QPixmap pixmap = canvas(size);
    p.begin(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // A round card behind, in the program icon's blue.
    QLinearGradient card(0, 0, 0, s);
    card.setColorAt(0, QColor(0xdb, 0xea, 0xfe));
    card.setColorAt(1, QColor(0xbf, 0xdb, 0xfe));
    p.setPen(Qt::NoPen);
    p.setBrush(card);
    // The card leaves a margin of 0.03 of the size on each side; with size 100 it spans 3..97 with
    // corner radius 16.
    p.drawRoundedRect(QRectF(0.03 * s, 0.03 * s, 0.94 * s, 0.94 * s), 0.16 * s, 0.16 * s);

    // The letter sticking out of the envelope, with a few lines of writing.
    const QRectF letter(0.26 * s, 0.2 * s, 0.48 * s, 0.42 * s);
    p.setBrush(Qt::white);
    // qMax keeps the outline at least one pixel: at size 48, 0.012 × 48 is 0.576, so the width
    // becomes 1.0.
    p.setPen(QPen(QColor(0x93, 0xa3, 0xb8), qMax(1.0, 0.012 * s)));
    p.drawRect(letter);
    p.setPen(QPen(QColor(0x3b, 0x82, 0xf6), qMax(1.0, 0.02 * s), Qt::SolidLine, Qt::RoundCap));
    // Three lines of writing 0.07 of the size apart, starting 0.09 below the letter's top; the
    // third stops 0.18 short of the right edge instead of 0.06, so it reads as a shorter last
    // line.
    for (int i = 0; i < 3; ++i) {
        const qreal y = letter.top() + (0.09 + 0.07 * i) * s;
        p.drawLine(QPointF(letter.left() + 0.06 * s, y),
                   QPointF(letter.right() - (i == 2 ? 0.18 : 0.06) * s, y));
    }

    // The envelope's body and its folded flaps.
    const QRectF body(0.16 * s, 0.42 * s, 0.68 * s, 0.4 * s);
    // The letter runs down to 0.62 of the size and the body starts at 0.42, so drawing the body
    // after the letter hides the letter's lower part.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x40, 0xaf));
    p.drawRoundedRect(body, 0.03 * s, 0.03 * s);
    QPainterPath flaps;
    flaps.moveTo(body.topLeft());
    // The flaps are an open V from the body's top corners down to a point 0.24 of the size below
    // its top at the centre; it is stroked only, with no brush.
    flaps.lineTo(body.center().x(), body.top() + 0.24 * s);
    flaps.lineTo(body.topRight());
    p.setPen(QPen(QColor(0x93, 0xc5, 0xfd), qMax(1.0, 0.025 * s), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flaps);

    // The amber dot of the program icon as the stamp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xfb, 0xbf, 0x24));
    // A circle of radius 0.06 of the size centred at 0.74 across and down, on the envelope's lower
    // right.
    p.drawEllipse(QPointF(0.74 * s, 0.74 * s), 0.06 * s, 0.06 * s);
    p.end();
    return pixmap;
}

QPixmap sponsor(int size) {
    QPainter p;
    QPixmap pixmap = canvas(size);
    p.begin(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    QLinearGradient card(0, 0, 0, s);
    card.setColorAt(0, QColor(0xfe, 0xf3, 0xc7));
    card.setColorAt(1, QColor(0xfd, 0xe6, 0x8a));
    p.setPen(Qt::NoPen);
    p.setBrush(card);
    p.drawRoundedRect(QRectF(0.03 * s, 0.03 * s, 0.94 * s, 0.94 * s), 0.16 * s, 0.16 * s);

    // Steam.
    p.setPen(QPen(QColor(0xb4, 0x83, 0x3c), qMax(1.0, 0.025 * s), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Three steam curves at 0.36, 0.48 and 0.60 of the size across, each rising from 0.42 to 0.2
    // with a left-then-right bend from its two control points.
    for (int i = 0; i < 3; ++i) {
        const qreal x = (0.36 + 0.12 * i) * s;
        QPainterPath steam;
        steam.moveTo(x, 0.42 * s);
        steam.cubicTo(x - 0.05 * s, 0.34 * s, x + 0.05 * s, 0.28 * s, x, 0.2 * s);
        p.drawPath(steam);
    }

    // Saucer, cup and handle.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x92, 0x40, 0x0e));
    p.drawEllipse(QRectF(0.18 * s, 0.74 * s, 0.64 * s, 0.1 * s));
    // The handle is a ring, stroked with no fill and at least 1.5 pixels wide; it is drawn before
    // the cup, whose right edge at 0.7 covers the ring's left part.
    p.setPen(QPen(QColor(0xb4, 0x53, 0x09), qMax(1.5, 0.05 * s)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(0.62 * s, 0.5 * s, 0.16 * s, 0.14 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xea, 0x58, 0x0c));
    QPainterPath cup;
    // The cup's outline: a straight rim at 0.46 from 0.26 to 0.7, then two curves meeting at the
    // bottom, 0.48 across and 0.78 down.
    cup.moveTo(0.26 * s, 0.46 * s);
    cup.lineTo(0.7 * s, 0.46 * s);
    cup.cubicTo(0.7 * s, 0.66 * s, 0.62 * s, 0.78 * s, 0.48 * s, 0.78 * s);
    cup.cubicTo(0.34 * s, 0.78 * s, 0.26 * s, 0.66 * s, 0.26 * s, 0.46 * s);
    p.drawPath(cup);
    // Tea inside.
    p.setBrush(QColor(0x7c, 0x2d, 0x12));
    // A flat ellipse from 0.43 to 0.49 down that sits over the rim line as the surface of the tea.
    p.drawEllipse(QRectF(0.27 * s, 0.43 * s, 0.42 * s, 0.06 * s));
    // A small heart on the cup.
    p.setBrush(Qt::white);
    QPainterPath heart;
    const qreal hx = 0.48 * s, hy = 0.6 * s, h = 0.06 * s;
    // The heart is two mirrored curves from its lower point, h below the centre, up to the notch
    // 0.3 h above it; h is 0.06 of the size.
    heart.moveTo(hx, hy + h);
    heart.cubicTo(hx - 1.6 * h, hy - 0.2 * h, hx - 0.6 * h, hy - 1.2 * h, hx, hy - 0.3 * h);
    heart.cubicTo(hx + 0.6 * h, hy - 1.2 * h, hx + 1.6 * h, hy - 0.2 * h, hx, hy + h);
    p.drawPath(heart);
    p.end();
    return pixmap;
}

}  // namespace settingspictures
