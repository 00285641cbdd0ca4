#include "live_display/live_chart.h"

#include <QCoreApplication>
#include <QLabel>
#include <cmath>

#include "app/form1.h"
#include "common/numtext.h"
#include "common/twips.h"

namespace livechart {

int PointCount(double rowCount) {
    if (!(rowCount > 0)) return 0;
    return rowCount < kMaxPoints ? static_cast<int>(rowCount) : kMaxPoints;
}

void PushHistory(double* history, double rowCount, double newest) {
    for (int k = PointCount(rowCount); k >= 1; --k) history[k] = history[k - 1];
    history[0] = newest;
}

std::optional<double> ChannelYScale(const QString& division, double height) {
    const std::optional<double> div = StrictNumber(division);
    if (!div || !(*div > 0) || !std::isfinite(*div)) return std::nullopt;
    const double scale = height / kGridRows / *div;
    if (!std::isfinite(scale)) return std::nullopt;
    return scale;
}

std::optional<double> ChannelOffsetValue(const QString& offset) {
    const std::optional<double> v = StrictNumber(offset);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

Trace TraceSegments(const double* history, int points, double baseY, double xStep, double yScale, double offset) {
    Trace t;
    t.penX = -xStep;
    t.penY = baseY;
    t.segments.reserve(static_cast<std::size_t>(std::max(points, 0)));
    for (int k = 0; k < points; ++k) {
        // Height of the target above the pen, subtracted in this order.
        const double dy = (history[k] - offset) * yScale - (baseY - t.penY);
        t.traceDy = dy;
        // A step beyond the bound goes the bound's length the other way (a
        // value far above the zero line steps far down, off the chart); the
        // trace comes back only when its next target is within the bound.
        double s;
        if (dy > kStepBound)
            s = kStepBound;
        else if (dy < -kStepBound)
            s = -kStepBound;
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

void Form1::ResetTrace(std::int16_t d) {
    if (d < 0 || d >= kSlots) return;
    XStep = draw_pic->WidthTwips() / livechart::kPointSteps;
    YScale = draw_pic->HeightTwips() / livechart::kGridRows;
    PenX[d] = 0;
    PenY[d] = BaseDivision * YScale;
    BaseY[d] = PenY[d];
    pic_end->setText(QStringLiteral(" 160"));
    pic_end->adjustSize();
}

void Form1::RedrawLiveChart() {
    draw_pic->Cls();
    // The counts are read afresh each time round: handlers run in the yields.
    for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) {
        const int li = DeviceIndex[d];
        if (li < 0 || li >= kListPositions) continue;
        for (int c = 0; c < ChannelCount[li] && c < kChannels; ++c) {
            ResetTrace(d);
            const std::optional<double> scale = livechart::ChannelYScale(ChannelDivision[d][c], draw_pic->HeightTwips());
            if (scale) YScale = *scale;
            PenX[d] = -XStep;
            PenY[d] = BaseY[d];
            if (ChannelFunction[li][c].contains(QStringLiteral("NONE"))) continue;

            const double n = RowCount[d];
            livechart::PushHistory(ChartHistory[d][c], n, LeadingNumber(ChannelValue[d][c]));

            // A division that is not a positive number or an offset that is not
            // a number (the channel table stores what is typed) leaves the
            // channel undrawn; its history still follows the scans.
            const std::optional<double> offset = livechart::ChannelOffsetValue(ChannelOffset[d][c]);
            if (scale && offset) {
                const livechart::Trace t = livechart::TraceSegments(ChartHistory[d][c], livechart::PointCount(n),
                                                                    BaseY[d], XStep, YScale, *offset);
                draw_pic->Lines(t.segments, ChannelColor[d][c]);
                if (!t.segments.empty()) {
                    PenX[d] = t.penX;
                    PenY[d] = t.penY;
                    TraceDy[d] = t.traceDy;
                }
            }
            QCoreApplication::processEvents();
        }
    }
}

void Form1::Command1_Click() {
    const double h = draw_pic->HeightTwips();
    if (row_stat_Top > draw_pic_Top) {
        row_stat_Top = static_cast<float>(row_stat_Top - h / livechart::kGridRows);
        BaseDivision = static_cast<std::int16_t>(BaseDivision - 1);
        row_stat->move(row_stat->x(), Tw(row_stat_Top));
    }
    for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) ResetTrace(d);
}

void Form1::Command2_Click() {
    const double h = draw_pic->HeightTwips();
    if (static_cast<float>(draw_pic_Top + h) > static_cast<float>(row_stat_Top + row_stat_Height / 2)) {
        row_stat_Top = static_cast<float>(row_stat_Top + h / livechart::kGridRows);
        BaseDivision = static_cast<std::int16_t>(BaseDivision + 1);
        row_stat->move(row_stat->x(), Tw(row_stat_Top));
    }
    for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) ResetTrace(d);
}
