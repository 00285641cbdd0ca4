#include "common/picture_box.h"

#include <QPainter>

#include "common/twips.h"

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

double PictureBox::WidthTwips() const { return TwipsOf(width()); }
double PictureBox::HeightTwips() const { return TwipsOf(height()); }

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}
