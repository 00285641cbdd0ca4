#pragma once
// One run of timed scans: its state per device slot, the start, the waits for
// each device's sweeps, the fetch of the readings, the row store and the
// record databases the rows go to. The window it runs in is reached through
// RunWindow only.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/msgbox.h"
#include "common/tables.h"
#include "scan_run/run_settings.h"

class RunWindow;
namespace recorddb {
class Database;
class Recordset;
}  // namespace recorddb

// 16-bit flag values of the run.
inline constexpr std::int16_t True_ = -1;
inline constexpr std::int16_t False_ = 0;

class ScanRun {
public:
    explicit ScanRun(RunWindow& window);
    ~ScanRun();
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    // The state of a freshly loaded window: no rows, no values, no Stop.
    void Load();

    // "Start": the whole run, until Stop, the count or the stop time ends it,
    // with the settings the run settings window held at the press.
    void Start(const RunSettings& settings);

    // Channel functions as the instrument reports them, and the labels of a
    // device's value grid (which also count its active channels).
    void ReadChannelFunctions(const std::int16_t& slot);
    void ShowChannelLabels(const std::int16_t& slot);

    void WaitForScan(const std::int16_t& slot);
    void FetchReadings(const std::int16_t& slot);
    void StampSweepTime(const std::int16_t& slot);
    void StoreScanRow(const std::int16_t& slot);
    void AppendDataTableRow(const std::int16_t& slot);

    void CreateRecordDatabase(const std::int16_t& slot);
    void OpenRecordDatabase(const std::int16_t& slot);
    void CloseRecordDatabase(const std::int16_t& slot);
    // Every record database still open, of any slot.
    void CloseRecordDatabases();

    std::int16_t StopFlag = False_;
    // True from Start until the run returns.
    bool RunInProgress = false;

    std::array<double, kSlots> RowCount{};
    std::array<double, kSlots> ActiveCount{};
    // Wider than the 16 bits they once had: the scan-count loop keeps raising them.
    std::array<std::int32_t, kSlots> EndCount{};
    std::array<std::int32_t, kSlots> NextSweepCount{};
    QString ChannelValue[kSlots][kChannels];
    QDateTime ScanTime;

    // Record databases of the run.
    std::array<QString, kSlots> DbPath;
    std::array<std::unique_ptr<recorddb::Database>, kSlots> RecordDb;
    std::array<std::unique_ptr<recorddb::Recordset>, kSlots> RecordRs;
    std::array<double, kSlots> NumBase{};

private:
    // The settings of the run in progress, or of the last one.
    RunSettings settings_;
    bool CountTicked() const { return settings_.count; }
    bool IntervalTicked() const { return settings_.interval; }
    // The count without the interval: one pass of N readings.
    bool ScanCountMode() const { return CountTicked() && !IntervalTicked(); }
    // The leading number of the count text.
    double CountN() const;

    // The record choices of the connected devices, before anything is opened
    // or sent: one record per device, every chosen record writable and with
    // the fields a row needs. False (with the operator told) when not.
    bool CheckRecordChoices();
    // Opens the record database of every device that has one; false (with
    // everything given back and the operator told) when one cannot be used.
    bool OpenRunDatabases();
    // The run's passes, from the start wait to the last pass.
    void RunPasses();
    // Drops a device's wait: no end count, no stamps.
    void ForgetSweeps(const std::int16_t& slot);
    // A wait that ends without a fetch: the readings the device was last seen
    // to have taken reach no row and are told at the end of the run.
    void AbandonWait(const std::int16_t& slot);
    // Stop came during the device's wait: one more poll, and what the device
    // has taken is fetched and stored, a sweep it had not finished too.
    void FetchOnStop(const std::int16_t& slot);
    // Stamps the sweep that a count completes (or any count, when `anyway`).
    void StampIfSweepEnds(const std::int16_t& d, double n, bool anyway);
    // Asks the meter its scan timer, which sets how long its count may stand still.
    void ReadStallLimit(const std::int16_t& slot);
    // The pass still waits for the device, and its count has stood still too long.
    bool Stalled(const std::int16_t& d) const;
    // The stop time is ticked and has passed.
    bool StopTimePassed() const;
    // Stop ends a wait. A Stop pressed before the pass, which still gets its
    // whole pass, ends it once the count stands still, as the stop time does
    // once it has passed (and then ends the run after the pass).
    bool WaitStopped(const std::int16_t& slot);
    // Names the device once per pass when it is stalled, unless Stop was pressed.
    void TellIfStalled(const std::int16_t& d);
    // Every device's tab, channel functions, labels and stall limit; false
    // (the operator told) when a device cannot take part in the run.
    bool PrepareDevices();
    // The device's reading count; nothing after a failed poll (already told).
    std::optional<double> PollScanState(const std::int16_t& slot);
    // Fetches the readings of a count the device reported; `partialRow`: a
    // last row that is not whole is stored too.
    void FetchAndCount(const std::int16_t& slot, double expected, bool partialRow = false);
    // One message per device whose readings of this run were not all recorded.
    void ReportUnrecorded();

    // Per device: the count the fetch in progress was asked for and whether
    // it stores a row that is not whole; over the run the readings reported,
    // those that reached no stored row, and whether a reply cut short made
    // that number a least one.
    std::array<double, kSlots> fetchExpected_{};
    std::array<bool, kSlots> fetchPartialRow_{};
    std::array<double, kSlots> runReadings_{};
    std::array<double, kSlots> runUnrecorded_{};
    std::array<bool, kSlots> runLossAtLeast_{};

    // Per device, over the pass: the last count polled, when it last moved
    // (clock milliseconds) and whether the operator was told it stands still.
    struct Progress {
        double count = 0;
        std::int64_t movedAtMs = 0;
        bool told = false;
    };
    std::array<Progress, kSlots> progress_{};
    // Per device, the notice that its count stands still: closed once the
    // count moves again and when the run ends.
    std::array<OwnedNotice, kSlots> stallNotices_;
    // Per device, from its scan timer as the run's start found it.
    std::array<double, kSlots> stallLimitMs_{};
    // Stop was pressed before the pass in progress began.
    bool stopBeforePass_ = false;
    // The stop time ended a wait of the pass in progress.
    bool cutAtStopTime_ = false;

    RunWindow& window_;
};
