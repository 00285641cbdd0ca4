/*
 * Draws two 32 x 32 pixmaps on a transparent ground with QPainter: a framed 3 x 3 grid of colour
 * swatches, used as the icon of the chart settings window's colour button, and a logo.
 */
#include "live_display/window_pictures.h"

#include <QPainter>
#include <QPainterPath>

QPixmap PalettePicture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.setBrush(QColor(236, 233, 216));
    p.drawRect(1, 1, 30, 30);
    const QColor colours[9] = {Qt::red,          Qt::yellow, QColor(0, 160, 0), Qt::cyan, Qt::blue,
                               Qt::magenta,      Qt::black,  QColor(255, 128, 0), Qt::white};
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 9; ++i) {
        p.setBrush(colours[i]);
        // Column i % 3 and row i / 3 at an 8-pixel pitch. For i = 5 that is column 2, row 1, a 6 x
        // 6 square at (21, 13), which ends at 27, inside the frame.
        p.drawRect(5 + (i % 3) * 8, 5 + (i / 3) * 8, 6, 6);
    }
    return pm;
}

QPixmap LogoPicture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A meter face with a trace across it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 70, 140));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setBrush(QColor(230, 240, 250));
    p.drawRect(QRectF(5, 6, 22, 15));
    QPainterPath trace;
    trace.moveTo(6, 16);
    trace.lineTo(10, 16);
    trace.lineTo(13, 9);
    trace.lineTo(17, 19);
    trace.lineTo(20, 12);
    trace.lineTo(26, 12);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    p.drawPath(trace);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 0));
    // Dots at x 8, 14 and 20, at y 24, below the face that ends at y 21.
    for (int k = 0; k < 3; ++k) p.drawEllipse(QRectF(8 + k * 6, 24, 4, 4));
    return pm;
}
