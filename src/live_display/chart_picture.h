#pragma once
// The live chart's drawing surface: keeps what is drawn on its own image,
// over a background picture of the chart grid. Coordinates are in twips.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

// One straight line of a trace, in twips, as the chart passes it on: single precision.
struct ChartSegment {
    float x1, y1, x2, y2;
};

class ChartPicture : public QWidget {
    Q_OBJECT
public:
    explicit ChartPicture(QWidget* parent = nullptr);

    // Outer size in twips, as the chart arithmetic reads it.
    double WidthTwips() const;
    double HeightTwips() const;

    // Removes everything drawn; the background picture stays.
    void Cls();
    // Straight lines of one colour, one pixel wide, with one painter; the
    // colour has red in the lowest byte. Coordinates may lie far outside the
    // picture: they are clipped first.
    void Lines(const std::vector<ChartSegment>& segments, std::uint32_t vbColor);

    // What the surface shows now (background and drawings).
    const QImage& image() const { return image_; }
    // The generated chart grid picture (931 x 504 pixels).
    static QImage GridPicture();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QImage background_;
    QImage image_;
};

// Clips the segment to the rectangle [xmin,xmax] x [ymin,ymax]; false when nothing is left.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                 double ymax);
