#pragma once
// What a run needs of the window it runs in: the device grids and stamp lists,
// the enable states and the live chart. The main window implements it; the run
// never sees the window's own header.
#include <cstdint>

class FlexGrid;
class QListWidget;

class RunWindow {
public:
    virtual ~RunWindow() = default;

    // Controls of a device slot the window shows (0..3); nullptr for another slot.
    virtual FlexGrid* ValueGrid(const std::int16_t& slot) = 0;       // live values and channel labels
    virtual FlexGrid* ScanLog(const std::int16_t& slot) = 0;         // hidden log of the run's rows
    virtual QListWidget* SweepStamps(const std::int16_t& slot) = 0;  // hidden sweep times
    // The data table window's grid of a slot; touching it loads that window.
    virtual FlexGrid* DataTableGrid(const std::int16_t& slot) = 0;
    // Brings a device's tab forward under the device's name.
    virtual void ShowDeviceTab(const std::int16_t& slot) = 0;
    virtual void ShowFirstTab() = 0;

    // Enable states.
    virtual void Stop() = 0;
    virtual void DisableControls() = 0;
    virtual void EnableViewOnly() = 0;
    // The controls of a running scan: Stop and the views on, the rest off.
    virtual void EnterRunControls() = 0;
    // "Start", "Connect to Instrument" and "Set Scanner Card ": off while a run
    // is in progress whatever Stop or the enable procedures do; on again, as
    // the enable procedures last left them, when it ends.
    virtual void SetInstrumentCommandsEnabled(bool enabled) = 0;

    // The live chart.
    virtual void ResetTrace(const std::int16_t& slot) = 0;
    virtual void RedrawLiveChart() = 0;
};
