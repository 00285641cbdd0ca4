#pragma once
// The division and offset of a chart as the operator types them. Every
// window that reads them (the live chart, the chart settings window, the
// channel table, the Record Draw window) reads them here, by their leading
// number, so that a text means the same number in each of them and no trace
// is drawn at coordinates that are not numbers.
#include <QString>
#include <optional>

// The offset, when it is a number and so is its height at `scale` per value
// unit; the value of its normal form, so the text stored is the number drawn
// with.
std::optional<double> UsableOffset(const QString& text, double scale);

// One channel's division and offset as a chart with grid rows `rowHeight`
// high draws it. A division that is not usable is 1, an offset that is not
// usable at the division's scale is 0: what the chart settings window puts
// in their place.
struct ChannelScale {
    double division = 1;            // the value one grid row stands for
    double offset = 0;              // the value on the zero line
    double yScale = 0;              // height per unit of value: rowHeight / division
    bool divisionReplaced = false;  // the division text named no usable division
};
ChannelScale ReadChannelScale(const QString& division, const QString& offset, double rowHeight);

// Puts channel c of device slot d in the normal form the live chart draws it
// with, in the shared tables. A division replaced by 1 is told, under the
// device's name, as the chart settings window tells it.
void NormaliseChannelScale(int d, int c, const QString& deviceName, double rowHeight);
