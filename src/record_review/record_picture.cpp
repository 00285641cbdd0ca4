/*
 * Keeps the chart as an offscreen RGB image. Cls paints the grid bitmap onto a black image, and
 * Line and Point draw onto that image in pixels converted from twips. A single-shot 16 ms timer
 * gathers the repaints that many draws ask for into one. drawn_ records every Line and Point call
 * in order, even one that is not painted because a coordinate is not finite or lies outside.
 * fitImage resizes the image to the widget, never below the grid size, and keeps what was drawn at
 * the top left.
 */
#include "record_review/record_picture.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

#include "common/twips.h"
#include "common/vbcolor.h"
#include "live_display/chart_picture.h"

RecordPicture::RecordPicture(QWidget* parent) : PictureBox(parent) {
    repaint_ = new QTimer(this);
    repaint_->setSingleShot(true);
    // About one frame at 60 Hz; draws within it add no further update.
    repaint_->setInterval(16);
    connect(repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    Cls();
}

QImage RecordPicture::GridPicture() {
    const QColor grid(0, 96, 96);
    QImage img = GridImage(QSize(583, 334), QColor(0, 0, 0), grid, {58, 116, 174, 232, 349, 407, 465, 523},
                           {32, 66, 99, 132, 199, 232, 265, 299});
    QPainter p(&img);
    p.fillRect(0, 0, 1, 334, grid);
    p.fillRect(582, 0, 1, 334, grid);
    p.fillRect(0, 333, 583, 1, grid);
    const QColor middle(0, 128, 128);
    p.fillRect(291, 0, 2, 334, middle);
    p.fillRect(0, 166, 583, 2, middle);
    return img;
}

QSize RecordPicture::imageSize() const { return size().expandedTo(QSize(583, 334)); }

void RecordPicture::fitImage() {
    if (image_.size() == imageSize()) return;
    const QImage old = image_;
    image_ = QImage(imageSize(), QImage::Format_RGB32);
    image_.fill(QColor(0, 0, 0));
    QPainter p(&image_);
    p.drawImage(0, 0, old);
}

void RecordPicture::Cls() {
    image_ = QImage(imageSize(), QImage::Format_RGB32);
    image_.fill(QColor(0, 0, 0));
    QPainter p(&image_);
    p.drawImage(0, 0, GridPicture());
    drawn_.clear();
    update();
}

void RecordPicture::Line(double x1, double y1, double x2, double y2, std::uint32_t vbColor) {
    drawn_.push_back({x1, y1, x2, y2, vbColor});
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    const double margin = 30;  // a little beyond the edges, so lines end cleanly
    // A segment lying wholly outside the area 30 twips beyond the edges is skipped; any other is
    // drawn from the clipped end points.
    if (!ClipSegment(ax, ay, bx, by, -margin, -margin, WidthTwips() + margin, HeightTwips() + margin)) return;
    fitImage();
    QPainter p(&image_);
    p.setPen(QPen(VbToQColor(vbColor), 1));
    p.drawLine(QLineF(ax / TwipsPerPixel, ay / TwipsPerPixel, bx / TwipsPerPixel, by / TwipsPerPixel));
    scheduleUpdate();
}

void RecordPicture::Point(double x, double y, std::uint32_t vbColor) {
    drawn_.push_back({x, y, x, y, vbColor});
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // floor rather than truncation, so -5 twips falls in pixel -1 and is dropped instead of
    // landing in column 0.
    const int px = static_cast<int>(std::floor(x / TwipsPerPixel));
    const int py = static_cast<int>(std::floor(y / TwipsPerPixel));
    fitImage();
    if (!image_.rect().contains(px, py)) return;
    image_.setPixelColor(px, py, VbToQColor(vbColor));
    scheduleUpdate();
}

void RecordPicture::scheduleUpdate() {
    if (!repaint_->isActive()) repaint_->start();
}

void RecordPicture::resizeEvent(QResizeEvent*) { fitImage(); }
