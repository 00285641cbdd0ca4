#pragma once
// The Record Draw window's chart picture: the grid bitmap with the traces
// drawn over it on an image of its own, so that traces survive the window
// being covered. Coordinates are in twips; points far outside are clipped.
#include "common/picture_box.h"
#include <cstdint>
#include <vector>

class QTimer;

// One line as drawn, in twips, with its colour (red in the lowest byte).
struct DrawnLine {
    double x1, y1, x2, y2;
    std::uint32_t color;
};

class RecordPicture : public PictureBox {
    Q_OBJECT
public:
    explicit RecordPicture(QWidget* parent = nullptr);

    void Line(double x1, double y1, double x2, double y2, std::uint32_t vbColor);
    // One pixel at a point.
    void Point(double x, double y, std::uint32_t vbColor);
    // Clears the traces; the grid stays.
    void Cls();

    // What was drawn since the last Cls, in order (a point is a line of no length).
    const std::vector<DrawnLine>& Drawn() const { return drawn_; }
    // The grid bitmap: 583 x 334 pixels, 10 x 10 divisions.
    static QImage GridPicture();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // At least the grid bitmap's size; a hidden picture gets no resize event.
    QSize imageSize() const;
    void fitImage();
    // A plot draws a line per sample; the screen follows at most every frame.
    void scheduleUpdate();

    std::vector<DrawnLine> drawn_;
    QTimer* repaint_ = nullptr;
};
