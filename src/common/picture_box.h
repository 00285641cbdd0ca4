#pragma once
// A picture box: keeps what is drawn on an image of its own, which a repaint
// copies to the screen, so drawings survive the window being covered.
// Sizes are read in twips, as the drawing arithmetic works in them.
#include <QImage>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    double WidthTwips() const;
    double HeightTwips() const;
    // What the picture shows now.
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

    QImage image_;
};
