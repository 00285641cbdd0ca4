// The run settings as the run reads them, from the run settings window's
// controls, and the clock as the run reads it. Kept apart from the reply
// dealer, which needs no window.
#include "scan_run/scan_fetch.h"

#include <QCheckBox>
#include <QLineEdit>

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

}  // namespace scanfetch
