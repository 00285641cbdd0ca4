#pragma once
// The live chart: its geometry as plain functions (how a channel's history is
// kept and which lines its trace is made of), and LiveChart, which owns the
// histories, the pens and the scale and redraws the chart after each pass.
// Positions are in twips, origin at the chart's top left, y downward.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "common/tables.h"
#include "live_display/chart_picture.h"

class QLabel;

namespace livechart {

// History entries drawn per channel (entries 0 to 161; 0 is the newest).
inline constexpr int kMaxPoints = 162;
// Largest vertical step of one line; a farther target is approached in such steps.
inline constexpr double kStepBound = 9.9E8;
// Grid rows and point steps across the chart.
inline constexpr int kGridRows = 15;
inline constexpr int kPointSteps = 160;

// Points drawn for a device that has received `rowCount` scans in this run:
// the count, at most 162; none for 0 or less.
int PointCount(double rowCount);

// Moves entries PointCount(rowCount) down to 1 one place older and puts
// `newest` at entry 0. `history` holds at least kMaxPoints + 1 entries.
void PushHistory(double* history, double rowCount, double newest);

// One channel's trace: a pen walk from one step left of the chart on the zero
// line through points k = 0 .. points - 1, each XStep further right. Every
// line is passed and every pen position kept in single precision; a vertical
// step beyond kStepBound is cut to kStepBound (see the note in the .cpp).
struct Trace {
    std::vector<ChartSegment> segments;
    double penX = 0, penY = 0;  // where the pen ended
};
Trace TraceSegments(const double* history, int points, double baseY, double xStep, double yScale, double offset);

}  // namespace livechart

// The live chart of the main window, drawn on its chart picture; `endLabel`
// is the caption under the chart's right end.
class LiveChart {
public:
    LiveChart(ChartPicture& picture, QLabel& endLabel);

    // The pen of a device back to the left end of its zero line.
    void ResetTrace(const std::int16_t& d);
    // ResetTrace for every connected device.
    void ResetTraces();
    // The height of one grid row, that one division spans.
    double RowHeight() const;
    // Adds each channel's newest value to its history and draws every trace
    // afresh. `rowCount` and `values` are the run's scans and values per slot.
    void Redraw(const std::array<double, kSlots>& rowCount, const QString (&values)[kSlots][kChannels]);

    // Grid row of the zero line, counted from the top.
    std::int16_t BaseDivision = 8;
    double ChartHistory[kSlots][kChannels][171] = {};
    std::array<double, kSlots> BaseY{};
    std::array<double, kSlots> PenX{};
    std::array<double, kSlots> PenY{};
    double XStep = 0;
    double YScale = 0;

private:
    ChartPicture& picture_;
    QLabel& endLabel_;
};
