#pragma once
// The connected devices as the main window lists them. The windows that show
// a tab or a row per device read the list here; whoever makes such a window
// hands it over, so no window reaches for the main window itself.
class VbCombo;

class ConnectedDevices {
public:
    virtual ~ConnectedDevices() = default;
    // The main window's list: entry i is the serial number of device slot i.
    virtual const VbCombo& Connected() = 0;
};
