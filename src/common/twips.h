#pragma once
// Window geometry is given in twips; the screen has 15 twips per pixel.
#include "common/numtext.h"

inline constexpr int TwipsPerPixel = 15;

// Pixels for a length in twips, halves to the even pixel.
inline int Tw(double twips) { return static_cast<int>(RoundHalfEven(twips / TwipsPerPixel)); }

// Twips for a length in pixels.
inline double TwipsOf(int px) { return static_cast<double>(px) * TwipsPerPixel; }
