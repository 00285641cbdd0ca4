#include "live_display/chart_picture.h"

#include <QPainter>
#include <cmath>

#include "common/vbcolor.h"

ChartPicture::ChartPicture(QWidget* parent) : PictureBox(parent), background_(GridPicture()) {
    Cls();
}

QImage ChartPicture::GridPicture() {
    QImage img = GridImage(QSize(931, 504), QColor(255, 255, 255), QColor(192, 192, 192),
                           {58, 116, 174, 232, 291, 349, 407, 465, 523, 582, 640, 698, 756, 815, 873},
                           {35, 69, 102, 135, 169, 202, 235, 268, 302, 336, 370, 403, 436, 470});
    QPainter p(&img);
    const QColor black(0, 0, 0);
    p.fillRect(0, 0, 931, 3, black);
    p.fillRect(0, 501, 931, 3, black);
    p.fillRect(0, 0, 3, 504, black);
    p.fillRect(928, 0, 3, 504, black);
    return img;
}

void ChartPicture::Cls() {
    const QSize sz = size().isEmpty() ? background_.size() : size();
    // Cleared at every pass: the same image is filled again rather than a
    // new one made, so that a long run does not churn the heap.
    if (image_.size() != sz || image_.format() != QImage::Format_RGB32) image_ = QImage(sz, QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Window));
    QPainter p(&image_);
    p.drawImage(0, 0, background_);
    update();
}

bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                 double ymax) {
    // Liang-Barsky.
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0) {
                if (t > t1) return false;
                if (t > t0) t0 = t;
            } else {
                if (t < t0) return false;
                if (t < t1) t1 = t;
            }
        }
    }
    const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = nx1;
    y1 = ny1;
    return true;
}

namespace {

// Pen positions can lie ~1e11 twips away; clip in twips before the painter sees them.
bool ClipToPicture(const ChartSegment& s, double w, double h, QLineF& out) {
    double ax = s.x1, ay = s.y1, bx = s.x2, by = s.y2;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
    const double margin = 30;  // a little beyond the edges, so lines end cleanly
    if (!ClipSegment(ax, ay, bx, by, -margin, -margin, w + margin, h + margin)) return false;
    out = QLineF(ax / 15.0, ay / 15.0, bx / 15.0, by / 15.0);
    return true;
}

}  // namespace

void ChartPicture::Lines(const std::vector<ChartSegment>& segments, std::uint32_t vbColor) {
    // A hidden picture gets its resize only when shown; draw at the placed size.
    FitImage();
    const double w = WidthTwips(), h = HeightTwips();
    QPainter p(&image_);
    p.setPen(QPen(VbToQColor(vbColor), 1));
    QLineF line;
    bool any = false;
    for (const ChartSegment& s : segments) {
        if (!ClipToPicture(s, w, h, line)) continue;
        p.drawLine(line);
        any = true;
    }
    if (any) update();
}

void ChartPicture::resizeEvent(QResizeEvent*) { FitImage(); }

void ChartPicture::FitImage() {
    if (image_.size() == size() || size().isEmpty()) return;
    QImage old = image_;
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Window));
    QPainter p(&image_);
    // The background covers the whole new size; what was drawn stays on top.
    p.drawImage(0, 0, background_);
    p.drawImage(0, 0, old);
}
