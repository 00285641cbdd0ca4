#pragma once
// How the readings of a "fetch?" reply are dealt out to a device's channels,
// scan row after scan row, and which sweep stamp a row gets (kept apart from
// the window so that the chunk rules can be tested on their own); and the run
// settings as the run and the fetch read them.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "common/tables.h"

class QCheckBox;

namespace scanfetch {

// The run settings, read from the run settings window's controls each time
// (the window is loaded hidden on first use).
bool Ticked(QCheckBox* box);  // value exactly 1: checked, not grey
bool CountTicked();           // "Stop after N scan"
bool IntervalTicked();        // "Per Scan Interval"
bool ScanCountMode();         // the count without the interval: one pass of N readings
double CountN();              // the leading number of the count text

// The clock's local date and time, to the whole second.
QDateTime NowToTheSecond();

// What the dealing needs to know about one device.
struct DeviceLayout {
    int channels = 0;                       // the card's channel count
    std::array<bool, kChannels> none{};     // the channel takes no reading (function holds "NONE")
    int active = 0;                         // channels that take a reading
    double count = 0;                       // N of the run settings
};

// Deals the readings of one reply, chunk by chunk, into a device's value
// texts (the caller's table of kChannels texts, written in place).
//
// A reply longer than one read arrives in chunks of 1024 bytes. The text after
// the last comma of a chunk that is followed by another one is kept back and
// put in front of the next chunk, so that a reading cut by the chunk boundary
// stays one reading. A row is complete when the readings taken so far are a
// whole number of sweeps, or reach the count N of the run (the last, partial
// row of a scan-count run). A NONE channel, and a channel the reply does not
// reach, gets " "; an empty part takes no reading and leaves its channel's text.
class ReadingDealer {
public:
    // Called once per completed row with the readings taken so far.
    using RowFn = std::function<void(int readings)>;

    ReadingDealer(const DeviceLayout& layout, QString* values);

    // Deals one chunk. `more`: another chunk of the same reply follows.
    void Chunk(const QString& text, bool more, const RowFn& onRow);

    int readings() const { return m_; }
    int rows() const { return rows_; }
    // Readings taken since the last completed row.
    bool rowOpen() const { return rowOpen_; }

private:
    DeviceLayout layout_;
    QString* values_;
    QString carry_;
    int m_ = 0;        // readings taken
    int r_ = 0;        // channel at which the next walk starts
    int lastTook_ = -1;
    bool rowOpen_ = false;
    int rows_ = 0;
};

// A reading as stored: without line feeds and without leading and trailing blanks.
QString CleanReading(const QString& part);

// Index into the sweep stamps of the row completed at `readings` readings:
// the ceil(readings / active)-th stamp. A row whose sweep was not stamped
// (its stamp point passed between two polls) gets the nearest stamp, the last
// one; -1 when there is no stamp at all or no active channel.
int StampIndex(int readings, int active, int stamps);

}  // namespace scanfetch
