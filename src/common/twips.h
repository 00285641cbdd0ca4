#pragma once
// Window geometry is given in twips; the screen has 15 twips per pixel.
#include <QWidget>

#include "common/numtext.h"

inline constexpr int TwipsPerPixel = 15;

// Pixels for a length in twips, halves to the even pixel.
inline int Tw(double twips) { return static_cast<int>(RoundHalfEven(twips / TwipsPerPixel)); }

// Twips for a length in pixels.
inline double TwipsOf(int px) { return static_cast<double>(px) * TwipsPerPixel; }

// Puts w at left, top with width and height, all in twips.
inline void Place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Tw(left), Tw(top), Tw(width), Tw(height));
}
