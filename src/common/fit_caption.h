#pragma once
// Captions were sized for a narrower font than ours: never let one be cut off.
class QWidget;

// Widens w up to maxWidth pixels for its caption; past that, shrinks its font
// until the caption fits.
void FitCaption(QWidget* w, int maxWidth);
