/*
 * Each button picture is drawn at run time on a new QPixmap through one helper, which fills the
 * ground colour, turns antialiasing on and hands the painter to a lambda holding that picture's
 * shapes. Each call returns a new pixmap, so callers may keep or change it freely. The start and
 * stop pictures sit on the panel grey and the marker on its own opaque colour; the rest use a
 * transparent ground.
 */
#include "live_display/button_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// The ground fills the whole pixmap before the lambda draws, so a transparent ground leaves every
// undrawn pixel see-through. Antialiasing holds for every picture unless the lambda turns it off.
QPixmap Draw(int w, int h, const QColor& ground, const std::function<void(QPainter&)>& f) {
    QPixmap pm(w, h);
    pm.fill(ground);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    f(p);
    return pm;
}

// The panel grey used as ground by the start and stop pictures, so their undrawn parts blend with
// the button face.
const QColor kPanel(212, 208, 200);

}  // namespace

QPixmap StartPicture() {
    return Draw(80, 28, kPanel, [](QPainter& p) {
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        // The triangle spans x 32 to 52 of 80 and y 5 to 23 of 28, with its tip at row 14, the
        // vertical middle.
        p.drawPolygon(QPolygonF({QPointF(32, 5), QPointF(52, 14), QPointF(32, 23)}));
    });
}

QPixmap StopPicture() {
    // A 14 pixel square from 7 to 21 leaves a 7 pixel border on each side of the 28 pixel picture.
    return Draw(28, 28, kPanel, [](QPainter& p) { p.fillRect(7, 7, 14, 14, Qt::black); });
}

QPixmap SeeValuePicture() {
    return Draw(24, 23, Qt::transparent, [](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 13, 17);
        // Text lines at y 5, 8, 11 and 14; the loupe then covers the sheet's lower right corner.
        for (int y = 5; y < 16; y += 3) p.drawLine(6, y, 13, y);
        p.setBrush(QColor(180, 220, 255));
        p.drawEllipse(QPointF(15, 13), 5, 5);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(18, 16, 22, 21);
    });
}

QPixmap ChannelTablePicture() {
    return Draw(32, 32, Qt::transparent, [](QPainter& p) {
        const QColor cells[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, QColor(255, 128, 0),
                                Qt::gray, QColor(0, 128, 0)};
        // Column i % 3 and row i / 3 of 8 pixel cells from 4 to 28: for example i = 5 fills the
        // cell at (20, 12).
        for (int i = 0; i < 9; ++i) p.fillRect(4 + (i % 3) * 8, 4 + (i / 3) * 8, 8, 8, cells[i]);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // Four lines each way, at 4, 12, 20 and 28, frame all nine cells.
        for (int i = 0; i <= 3; ++i) {
            p.drawLine(4 + i * 8, 4, 4 + i * 8, 28);
            p.drawLine(4, 4 + i * 8, 28, 4 + i * 8);
        }
    });
}

QPixmap DiskPicture() {
    return Draw(24, 23, Qt::transparent, [](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(40, 40, 120));
        p.drawRect(2, 2, 19, 18);
        p.fillRect(6, 3, 11, 6, Qt::white);
        p.fillRect(6, 13, 11, 7, QColor(200, 200, 200));
    });
}

QPixmap OpenFolderPicture() {
    return Draw(24, 23, Qt::transparent, [](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(230, 200, 90));
        p.drawRect(2, 5, 16, 14);
        p.setBrush(QColor(250, 225, 120));
        p.drawPolygon(QPolygonF({QPointF(5, 10), QPointF(22, 10), QPointF(18, 19), QPointF(2, 19)}));
    });
}

QPixmap CurvePicture() {
    return Draw(32, 32, Qt::transparent, [](QPainter& p) {
        p.setPen(QColor(160, 160, 160));
        // Five grid lines each way, at 4, 10, 16, 22 and 28.
        for (int i = 4; i <= 28; i += 6) {
            p.drawLine(i, 4, i, 28);
            p.drawLine(4, i, 28, i);
        }
        QPainterPath path(QPointF(4, 22));
        path.cubicTo(QPointF(12, 2), QPointF(18, 30), QPointF(28, 8));
        p.setPen(QPen(Qt::red, 2));
        p.drawPath(path);
    });
}

QPixmap PrinterPicture() {
    return Draw(24, 23, Qt::transparent, [](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(6, 2, 12, 8);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(2, 9, 20, 9);
        p.setBrush(Qt::white);
        p.drawRect(6, 15, 12, 6);
    });
}

QPixmap ArrowUpPicture() {
    return Draw(32, 32, Qt::transparent, [](QPainter& p) {
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(16, 4), QPointF(28, 16), QPointF(20, 16), QPointF(20, 28), QPointF(12, 28),
                                 QPointF(12, 16), QPointF(4, 16)}));
    });
}

QPixmap ArrowDownPicture() {
    return Draw(32, 32, Qt::transparent, [](QPainter& p) {
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        // The up arrow mirrored about row 16.
        p.drawPolygon(QPolygonF({QPointF(16, 28), QPointF(28, 16), QPointF(20, 16), QPointF(20, 4), QPointF(12, 4),
                                 QPointF(12, 16), QPointF(4, 16)}));
    });
}

QPixmap MarkerPicture() {
    return Draw(12, 19, QColor(236, 233, 216), [](QPainter& p) {
        // Hard pixel edges on the opaque ground, with no blended fringe.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(QColor(255, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(11, 9), QPoint(1, 17)}));
    });
}
