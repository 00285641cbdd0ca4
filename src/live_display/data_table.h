#pragma once
// The data table window: the scan rows of the run, one tab and grid per
// device. The rows are written by the main window's row store; the load
// copies the main window's scan logs.
#include <array>

#include "common/vbform.h"

class ConnectedDevices;
class FlexGrid;
class QTabWidget;

class DATA_Table : public VbForm {
    Q_OBJECT
public:
    DATA_Table();
    void Form_Load() override;

    QTabWidget* SSTab1 = nullptr;             // tab i = device slot i
    std::array<FlexGrid*, 4> MSFlexGrid1{};   // the scan rows of device slot i

    // Handed over before the load: the connected devices, and the main
    // window's scan logs, which hold the run's rows so far.
    ConnectedDevices* connectedDevices = nullptr;
    std::array<const FlexGrid*, 4> scanLogs{};
};
