#pragma once
// The live chart's drawing surface: keeps what is drawn on its own image,
// over a background picture of the chart grid. Coordinates are in twips.
#include "common/picture_box.h"
#include <cstdint>
#include <vector>

// One straight line of a trace, in twips, as the chart passes it on: single precision.
struct ChartSegment {
    float x1, y1, x2, y2;
};

class ChartPicture : public PictureBox {
    Q_OBJECT
public:
    explicit ChartPicture(QWidget* parent = nullptr);

    // Removes everything drawn; the background picture stays.
    void Cls();
    // Straight lines of one colour, one pixel wide, with one painter; the
    // colour has red in the lowest byte. Coordinates may lie far outside the
    // picture: they are clipped first.
    void Lines(const std::vector<ChartSegment>& segments, std::uint32_t vbColor);

    // The generated chart grid picture (931 x 504 pixels).
    static QImage GridPicture();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // The image at the picture's size, drawings kept.
    void FitImage();

    QImage background_;
};

// Clips the segment to the rectangle [xmin,xmax] x [ymin,ymax]; false when nothing is left.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                 double ymax);
