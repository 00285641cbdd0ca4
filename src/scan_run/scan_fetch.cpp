#include "scan_run/scan_fetch.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>

#include "app/form1.h"
#include "app/forms.h"
#include "common/numtext.h"
#include "instrument_link/transport.h"
#include "platform/clock/clock.h"
#include "scan_run/form4.h"

namespace scanfetch {

// The run settings live in the controls of the run settings window, which is
// loaded hidden on first use. Read them afresh each time: the window can be
// changed, or closed and reloaded, in any yield.
bool Ticked(QCheckBox* box) { return box->checkState() == Qt::Checked; }

bool CountTicked() { return Ticked(forms::get<Form4>().stop_after_n_scan); }
bool IntervalTicked() { return Ticked(forms::get<Form4>().per_scan_interval); }
bool ScanCountMode() { return CountTicked() && !IntervalTicked(); }
double CountN() { return LeadingNumber(forms::get<Form4>().N_SCAN->text()); }

QDateTime NowToTheSecond() {
    const std::int64_t ms = platform::nowMs();
    return QDateTime::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000);
}

QString CleanReading(const QString& part) {
    QString s = part;
    s.remove(QLatin1Char('\n'));
    return TrimBlanks(s);
}

int StampIndex(int readings, int active, int stamps) {
    if (active <= 0 || stamps <= 0) return -1;
    const int sweep = (std::max(readings, 1) + active - 1) / active - 1;
    return std::clamp(sweep, 0, stamps - 1);
}

ReadingDealer::ReadingDealer(const DeviceLayout& layout, QString* values) : layout_(layout), values_(values) {
    layout_.channels = std::clamp(layout_.channels, 0, kChannels);
}

void ReadingDealer::Chunk(const QString& text, bool more, const RowFn& onRow) {
    QStringList parts = (carry_ + text).split(QLatin1Char(','));
    carry_.clear();
    // The last part of a chunk that is followed by another may be a reading
    // cut in two: it goes in front of the next chunk.
    if (more) carry_ = parts.takeLast();
    const int u = static_cast<int>(parts.size()) - 1;
    if (u < 0) return;

    const int nc = layout_.channels;
    int k = 0;
    for (;;) {
        bool took = false;
        bool consumed = false;
        for (int c = r_; c < nc; ++c) {
            if (layout_.none[c] || k > u) {
                values_[c] = QStringLiteral(" ");
                continue;
            }
            const QString v = CleanReading(parts[k]);
            // An empty part takes no reading; the channel keeps its text.
            if (!v.isEmpty()) {
                values_[c] = v;
                ++m_;
                took = true;
                rowOpen_ = true;
                lastTook_ = c;
            }
            ++k;
            consumed = true;
        }
        if (took && layout_.active > 0 &&
            (m_ % layout_.active == 0 || static_cast<double>(m_) == layout_.count)) {
            r_ = 0;
            rowOpen_ = false;
            lastTook_ = -1;
            ++rows_;
            if (onRow) onRow(m_);
        }
        if (k > u) break;
        if (!consumed) {
            // Nothing from r on takes a reading: start over at the first
            // channel, or give up on a device without any active channel.
            if (r_ > 0) {
                r_ = 0;
                continue;
            }
            break;
        }
    }
    r_ = rowOpen_ ? lastTook_ + 1 : 0;
}

}  // namespace scanfetch

namespace {

constexpr int kPollMs = 200;

}  // namespace

void Form1::WaitForScan(std::int16_t& slot) {
    if (slot < 0 || slot >= kSlots) return;
    // A device without an active channel takes no reading: nothing to wait
    // for, and its rows could not be counted in sweeps.
    if (!(ActiveCount[slot] > 0)) {
        EndCount[slot] = 0;
        if (slot < 4) ListFetchTime[slot]->clear();
        return;
    }
    // Stop ends the wait, so that a device that never reaches its count
    // cannot hold the run; a count already reached is still fetched.
    auto abandon = [this, &slot] {
        EndCount[slot] = 0;
        if (slot < 4) ListFetchTime[slot]->clear();
    };

    if (!scanfetch::ScanCountMode()) {
        for (;;) {
            QString command = QStringLiteral("rout:scan:state?");
            SendCommand(command, slot);
            double n = LeadingNumber(ReplyBuf);
            if (n == NextSweepCount[slot]) {
                NextSweepCount[slot] = NextSweepCount[slot] + static_cast<std::int32_t>(ActiveCount[slot]);
                StampSweepTime(slot);
            }
            platform::sleepMs(kPollMs);
            QCoreApplication::processEvents();
            if (Failed(VisaStatus)) {
                DisableControls();
                return;
            }
            n = LeadingNumber(ReplyBuf);
            if (n == EndCount[slot]) {
                FetchReadings(slot);
                EndCount[slot] = 0;
                return;
            }
            if (StopFlag == True_) return abandon();
        }
    }

    for (;;) {
        bool failed = false;
        // Every device is polled, so that the sweeps of those still to come are stamped too.
        for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) {
            QString command = QStringLiteral("rout:scan:state?");
            SendCommand(command, d);
            if (Failed(VisaStatus)) failed = true;
            const double n = LeadingNumber(ReplyBuf);
            if (n == NextSweepCount[d] || n == EndCount[slot]) {
                NextSweepCount[d] = NextSweepCount[d] + static_cast<std::int32_t>(ActiveCount[d]);
                StampSweepTime(d);
            }
            if (d == slot && n == EndCount[slot]) {
                FetchReadings(slot);
                EndCount[slot] = 0;
                return;
            }
        }
        platform::sleepMs(kPollMs);
        QCoreApplication::processEvents();
        if (failed) {
            DisableControls();
            return;
        }
        if (StopFlag == True_) return abandon();
    }
}

void Form1::StampSweepTime(std::int16_t& slot) {
    ScanTime = scanfetch::NowToTheSecond();
    if (slot >= 0 && slot < 4) ListFetchTime[slot]->addItem(DateTimeText(ScanTime));
}

void Form1::FetchReadings(std::int16_t& slot) {
    if (slot < 0 || slot >= kSlots) return;
    const int li = DeviceIndex[slot];
    if (li < 0 || li >= kListPositions) return;

    scanfetch::DeviceLayout layout;
    layout.channels = std::clamp<int>(ChannelCount[li], 0, 20);
    for (int c = 0; c < layout.channels; ++c) layout.none[c] = ChannelFunction[li][c].contains(QStringLiteral("NONE"));
    layout.active = static_cast<int>(ActiveCount[slot]);
    layout.count = scanfetch::CountN();
    scanfetch::ReadingDealer dealer(layout, ChannelValue[slot]);

    auto storeRow = [this, &slot, &layout](int readings) {
        QListWidget* stamps = slot < 4 ? ListFetchTime[slot] : nullptr;
        const int at = scanfetch::StampIndex(readings, layout.active, stamps ? stamps->count() : 0);
        const QDateTime t = at >= 0 ? ParseDateTimeText(stamps->item(at)->text()) : QDateTime();
        // A row without any stamp gets the time it is fetched.
        ScanTime = t.isValid() ? t : scanfetch::NowToTheSecond();
        StoreScanRow(slot);
        AppendDataTableRow(slot);
    };

    QString command = QStringLiteral("fetch?");
    SendCommand(command, slot);
    for (;;) {
        // A failed read leaves a blank buffer, which is no reading: the fetch
        // ends, and a row it had begun is not stored.
        if (Failed(VisaStatus)) break;
        // The chunk's own status: handlers that run in the row store's yields
        // may make calls of their own.
        const bool more = VisaStatus == VI_SUCCESS_MAX_CNT;
        const QString chunk = more ? ReplyBuf.left(static_cast<int>(std::min<ViUInt32>(RetCount, 1024))) : ReplyBuf;
        dealer.Chunk(chunk, more, storeRow);
        if (!more) break;
        ReadReply(slot);
    }
    if (slot < 4) ListFetchTime[slot]->clear();
}
