#include "live_display/live_chart.h"

#include <QCoreApplication>
#include <QLabel>
#include <cmath>

#include "common/function_codes.h"
#include "common/numtext.h"
#include "live_display/chart_scale.h"

namespace livechart {

int PointCount(double rowCount) {
    if (!(rowCount > 0)) return 0;
    return rowCount < kMaxPoints ? static_cast<int>(rowCount) : kMaxPoints;
}

void PushHistory(double* history, double rowCount, double newest) {
    for (int k = PointCount(rowCount); k >= 1; --k) history[k] = history[k - 1];
    history[0] = newest;
}

Trace TraceSegments(const double* history, int points, double baseY, double xStep, double yScale, double offset) {
    Trace t;
    t.penX = -xStep;
    t.penY = baseY;
    t.segments.reserve(static_cast<std::size_t>(std::max(points, 0)));
    for (int k = 0; k < points; ++k) {
        // Height of the target above the pen, subtracted in this order.
        const double dy = (history[k] - offset) * yScale - (baseY - t.penY);
        // A step beyond the bound goes the bound's length towards its target
        // (up for a value far above, such as an overload), so the next step
        // comes back the same way and the older points stay on the chart.
        double s;
        if (dy > kStepBound)
            s = -kStepBound;
        else if (dy < -kStepBound)
            s = kStepBound;
        else if (std::isnan(dy))
            s = 0;  // an unreadable target leaves the pen at its height
        else
            s = -dy;
        const float x1 = static_cast<float>(t.penX), y1 = static_cast<float>(t.penY);
        const float x2 = static_cast<float>(t.penX + xStep), y2 = static_cast<float>(t.penY + s);
        t.segments.push_back({x1, y1, x2, y2});
        t.penX = x2;
        t.penY = y2;
    }
    return t;
}

}  // namespace livechart

LiveChart::LiveChart(ChartPicture& picture, QLabel& endLabel) : picture_(picture), endLabel_(endLabel) {}

void LiveChart::ResetTrace(const std::int16_t& d) {
    if (!ValidSlot(d)) return;
    XStep = picture_.WidthTwips() / livechart::kPointSteps;
    YScale = picture_.HeightTwips() / livechart::kGridRows;
    PenX[d] = 0;
    PenY[d] = BaseDivision * YScale;
    BaseY[d] = PenY[d];
    endLabel_.setText(QStringLiteral(" 160"));
    endLabel_.adjustSize();
}

void LiveChart::ResetTraces() {
    for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) ResetTrace(d);
}

double LiveChart::RowHeight() const { return picture_.HeightTwips() / livechart::kGridRows; }

void LiveChart::Redraw(const std::array<double, kSlots>& rowCount, const QString (&values)[kSlots][kChannels]) {
    picture_.Cls();
    // The counts are read afresh each time round: handlers run in the yields.
    for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) {
        const int li = ListPositionOf(d);
        if (li < 0) continue;
        for (int c = 0; c < ChannelCount[li] && c < kChannels; ++c) {
            ResetTrace(d);
            // Read as the setting windows read it: a text they would replace
            // is drawn with what they put in its place.
            const ChannelScale scale = ReadChannelScale(ChannelDivision[d][c], ChannelOffset[d][c], RowHeight());
            YScale = scale.yScale;
            PenX[d] = -XStep;
            PenY[d] = BaseY[d];
            if (!ChannelScanned(ChannelFunction[li], ChannelCount[li], c)) continue;

            const double n = rowCount[d];
            livechart::PushHistory(ChartHistory[d][c], n, LeadingNumber(values[d][c]));
            const livechart::Trace t = livechart::TraceSegments(ChartHistory[d][c], livechart::PointCount(n), BaseY[d],
                                                                XStep, YScale, scale.offset);
            picture_.Lines(t.segments, ChannelColor[d][c]);
            if (!t.segments.empty()) {
                PenX[d] = t.penX;
                PenY[d] = t.penY;
            }
            QCoreApplication::processEvents();
        }
    }
}
