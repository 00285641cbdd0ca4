#pragma once
// The division and offset of a chart as the operator types them, read by
// their leading number. The chart settings window and the Record Draw window
// both put them in normal form by these checks, so that no trace is drawn
// at coordinates that are not numbers.
#include <QString>
#include <optional>

// The division, when it is a positive finite number and `divisionHeight`
// (what one division spans on the chart) over it is finite too.
std::optional<double> UsableDivision(const QString& text, double divisionHeight = 1);

// The offset, when it is finite and so is its height at `scale` per value unit.
std::optional<double> UsableOffset(const QString& text, double scale = 1);
