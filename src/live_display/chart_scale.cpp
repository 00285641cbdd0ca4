#include "live_display/chart_scale.h"

#include <cmath>

#include "common/numtext.h"

std::optional<double> UsableDivision(const QString& text, double divisionHeight) {
    const double d = LeadingNumber(text);
    // A division too large for a double is no more usable than none.
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(divisionHeight / d)) return std::nullopt;
    return d;
}

std::optional<double> UsableOffset(const QString& text, double scale) {
    const double o = LeadingNumber(text);
    if (!std::isfinite(o) || !std::isfinite(o * scale)) return std::nullopt;
    return o;
}
