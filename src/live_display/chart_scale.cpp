#include "live_display/chart_scale.h"

#include <cmath>

#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/tables.h"

namespace {

// The value of the text's number in normal form; nothing when it is no finite number.
std::optional<double> NormalValue(const QString& text) {
    const double v = LeadingNumber(text);
    if (!std::isfinite(v)) return std::nullopt;
    // Fifteen digits can round up past the largest double.
    const double n = LeadingNumber(GeneralNumberText(v));
    if (!std::isfinite(n)) return std::nullopt;
    return n;
}

// The division, when it is a positive number and `divisionHeight` (what one
// division spans on the chart) over it is a number too.
std::optional<double> UsableDivision(const QString& text, double divisionHeight) {
    const std::optional<double> d = NormalValue(text);
    if (!d || !(*d > 0) || !std::isfinite(divisionHeight / *d)) return std::nullopt;
    return d;
}

}  // namespace

std::optional<double> UsableOffset(const QString& text, double scale) {
    const std::optional<double> o = NormalValue(text);
    if (!o || !std::isfinite(*o * scale)) return std::nullopt;
    return o;
}

ChannelScale ReadChannelScale(const QString& division, const QString& offset, double rowHeight) {
    ChannelScale s;
    const std::optional<double> d = UsableDivision(division, rowHeight);
    s.divisionReplaced = !d;
    s.division = d.value_or(1);
    s.yScale = rowHeight / s.division;
    s.offset = UsableOffset(offset, s.yScale).value_or(0);
    return s;
}

void NormaliseChannelScale(int d, int c, const QString& deviceName, double rowHeight) {
    if (!ValidSlot(d) || c < 0 || c >= kChannels) return;
    const ChannelScale s = ReadChannelScale(ChannelDivision[d][c], ChannelOffset[d][c], rowHeight);
    ChannelDivision[d][c] = GeneralNumberText(s.division);
    ChannelOffset[d][c] = GeneralNumberText(s.offset);
    if (s.divisionReplaced)
        MsgBox(deviceName + QStringLiteral(" ,  ") + QStringLiteral("Ch ") + QString::number(c + 1) +
               QStringLiteral("\r\n\r\n") + QStringLiteral("Division : ") + QStringLiteral("1"));
}
