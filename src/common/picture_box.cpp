/*
 * Paints the widget from its stored image and gives its size in twips; GridImage builds a filled
 * image crossed by 2-pixel lines.
 */
#include "common/picture_box.h"

#include <QPainter>

#include "common/twips.h"

// Qt skips clearing the background before paintEvent, which draws image_ over it from the top-left
// corner.
PictureBox::PictureBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

double PictureBox::WidthTwips() const { return TwipsOf(width()); }
double PictureBox::HeightTwips() const { return TwipsOf(height()); }

QImage PictureBox::GridImage(const QSize& size, const QColor& background, const QColor& line,
                             std::initializer_list<int> xs, std::initializer_list<int> ys) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    // Each line begins at its given coordinate and runs 2 pixels right or down.
    for (int x : xs) p.fillRect(x, 0, 2, size.height(), line);
    for (int y : ys) p.fillRect(0, y, size.width(), 2, line);
    return img;
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}
