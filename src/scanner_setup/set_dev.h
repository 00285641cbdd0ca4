#pragma once
// The Set Device window: the scanner setup of one connected device at a time.
// Loaded hidden by the Connect commit; selecting a device reads every
// connected device back.
#include <cstdint>

#include "common/tables.h"
#include "common/vbform.h"

class QLabel;
class VbCombo;

class Set_Dev : public VbForm {
    Q_OBJECT
public:
    Set_Dev();
    void Form_Load() override;
    void Form_Unload() override;

    // ---- controls ----
    QLabel* Label1 = nullptr;
    VbCombo* Combo1_dev = nullptr;  // device list: entry index = device slot

    // ---- fields ----
    std::int16_t CurrentDevice = 0;  // device slot shown; -1 with no selection
    bool Activated = false;          // the shunt dialog may open
    bool Busy = false;               // a load or a SET is under way
    std::int16_t GridColumns = 0;    // 2 for a 10-channel device, 4 otherwise
    // Working copies, by list position (codes, scan modes) or device slot (timer texts).
    QString ChannelFunctionEdit[kListPositions][kChannels];
    QString SensorType[kChannels];  // one entry per channel index for all devices
    QString ScanMode[kListPositions];
    QString TimerText[kSlots];

public slots:
    void Combo1_dev_Change();
    void Combo1_dev_Click();

private:
    // Reads one connected device back into ScanTimer, ChannelFunction and the working copies.
    void ReadDeviceSetup(const std::int16_t& slot);
};
