#pragma once
// How the readings of a "fetch?" reply are dealt out to a device's channels,
// scan row after scan row, and which sweep stamp a row gets (kept apart from
// the window so that the chunk rules can be tested on their own); and the
// count check and the clock as the run reads them.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "common/tables.h"

namespace scanfetch {

// Why Start refuses the count text of the run settings, or an empty text when
// it does not: the count must be a whole number, and in the scan-count mode,
// where it goes to the meter, one from 1 to 2000.
QString CountRefusal(const QString& text, bool scanCountMode);

// The clock's local date and time, to the whole second.
QDateTime NowToTheSecond();

// What the dealing needs to know about one device.
struct DeviceLayout {
    int channels = 0;                       // the card's channel count
    std::array<bool, kChannels> none{};     // the channel takes no reading (function holds "NONE")
    int active = 0;                         // channels that take a reading
    // The scan-count mode: a row still open when a whole reply ends is the
    // run's last, partial sweep and is stored with " " for the channels it
    // did not reach.
    bool partialLastRow = false;
};

// Deals the readings of one "fetch?" reply into a device's value texts (the
// caller's table of kChannels texts), one scan row after another.
//
// The reply is read byte by byte, whatever the chunks it arrives in: a comma
// ends a reading and the line feed ends the reply, so the same reply gives the
// same rows however it was cut. The readings go to the active channels in
// channel order; a row is complete when every active channel has its reading.
// An empty reading keeps its place and is stored as " ", the text of a
// channel without a value. A reply that ends without its line feed was cut
// short: its last reading may be cut too, so it is not dealt, nor is the row
// it would complete. The value texts change only when a row is complete, and
// then every one of them: the row's readings, " " for NONE channels, for
// channels the row did not reach and for channels beyond the card.
class ReadingDealer {
public:
    // Called once per completed row with the readings dealt so far.
    using RowFn = std::function<void(int readings)>;

    ReadingDealer(const DeviceLayout& layout, QString* values);

    // Deals the bytes of one read. `more`: another read of the same reply follows.
    void Chunk(const QString& text, bool more, const RowFn& onRow);

    int readings() const { return m_; }    // readings dealt, empty ones included
    int stored() const { return stored_; } // readings in completed rows
    int rows() const { return rows_; }
    bool complete() const { return ended_; }  // the reply ended with its line feed
    // Readings dealt since the last completed row.
    bool rowOpen() const { return pos_ > 0; }

private:
    void Reading(const QString& part, const RowFn& onRow);
    void CompleteRow(const RowFn& onRow);

    DeviceLayout layout_;
    QString* values_;
    std::array<int, kChannels> order_{};  // the active channels, in order
    int active_ = 0;
    std::array<QString, kChannels> row_;  // the row being dealt
    QString part_;                        // the reading not yet ended
    bool anyPart_ = false;                // a comma or a character was seen
    bool ended_ = false;
    int pos_ = 0;     // readings of the open row
    int m_ = 0;
    int stored_ = 0;
    int rows_ = 0;
};

// The reading count of a "rout:scan:state?" reply: its leading number, when
// the reply is whole (ended by its line feed) and begins with a number.
// Nothing for garbage, a reply cut short or a blank buffer.
std::optional<double> ScanStateCount(const QString& reply);

// A reading as stored: without line feeds and without leading and trailing blanks.
QString CleanReading(const QString& part);

// Index into the sweep stamps of the row completed at `readings` readings:
// the ceil(readings / active)-th stamp. A row whose sweep was not stamped
// (its stamp point passed between two polls) gets the nearest stamp, the last
// one; -1 when there is no stamp at all or no active channel.
int StampIndex(int readings, int active, int stamps);

}  // namespace scanfetch
