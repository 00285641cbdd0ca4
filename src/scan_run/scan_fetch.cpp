#include "scan_run/scan_fetch.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

#include "app/forms.h"
#include "common/numtext.h"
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
