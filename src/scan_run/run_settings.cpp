// The run settings as Start takes them from the run settings window's
// controls, and the clock as the run reads it. Kept apart from the reply
// dealer, which needs no window.
#include "scan_run/run_settings.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include "platform/clock/clock.h"
#include "scan_run/form4.h"
#include "scan_run/scan_fetch.h"

namespace {

// Value exactly 1: checked, not grey.
bool Ticked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

}  // namespace

RunSettings Form4::Settings() const {
    RunSettings s;
    s.atTime = Ticked(at_time);
    s.startTime = StartTime->dateTime();
    s.stopTime = Ticked(stop_time);
    s.stopTimeAt = StopTime->dateTime();
    s.interval = Ticked(per_scan_interval);
    s.perScan = PerSan->time();
    s.count = Ticked(stop_after_n_scan);
    s.countText = N_SCAN->text();
    return s;
}

namespace scanfetch {

QDateTime NowToTheSecond() {
    const std::int64_t ms = platform::nowMs();
    return QDateTime::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000);
}

}  // namespace scanfetch
