/*
 * Widens a widget for its caption up to maxWidth, then shrinks the font to fit.
 */
#include "common/fit_caption.h"

#include <QWidget>
#include <algorithm>

void FitCaption(QWidget* w, int maxWidth) {
    int need = w->sizeHint().width();
    if (need <= w->width()) return;
    w->resize(std::min(need, maxWidth), w->height());
    QFont f = w->font();
    // Half-point steps, stopping at six points even if the caption still overflows.
    while (w->sizeHint().width() > maxWidth && f.pointSizeF() > 6) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        w->setFont(f);
    }
}
