#pragma once
// A picture box: keeps what is drawn on an image of its own, which a repaint
// copies to the screen, so drawings survive the window being covered.
// Sizes are read in twips, as the drawing arithmetic works in them.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <initializer_list>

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

    // A background of one colour crossed by 2-pixel grid lines of another, at
    // the given left edges (xs) and top edges (ys).
    static QImage GridImage(const QSize& size, const QColor& background, const QColor& line,
                            std::initializer_list<int> xs, std::initializer_list<int> ys);

    QImage image_;
};
