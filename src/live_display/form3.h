#pragma once
// The chart settings window: colour, division and offset of one channel of
// one device at a time. Colours are stored when the colour dialog closes,
// divisions and offsets as they are typed; closing the window (by any means)
// puts every division and offset of every connected device in normal form.
#include <cstdint>

#include "common/vbform.h"

class ConnectedDevices;
class LiveChart;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class VbCombo;

class Form3 : public VbForm {
    Q_OBJECT
public:
    Form3();
    void Form_Load() override;
    void Form_Unload() override;

    // ---- controls ----
    QLabel* Label1 = nullptr;
    VbCombo* Combo_dev = nullptr;  // device list: list index = device slot
    QLabel* Label2 = nullptr;
    VbCombo* Combo_chan = nullptr;  // channel list: list index = channel index
    QLabel* Label3 = nullptr;
    QLineEdit* color_text = nullptr;  // its background shows the channel's colour
    QToolButton* Command3 = nullptr;  // opens the colour dialog
    QLabel* Label4 = nullptr;
    QLineEdit* division_text = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* offset_text = nullptr;
    QPushButton* Command1 = nullptr;  // OK
    VbCombo* Combo_db = nullptr;      // hidden record list

    // The connected devices and the live chart; handed over before the load.
    ConnectedDevices* connectedDevices = nullptr;
    const LiveChart* liveChart = nullptr;

    // The device slot being edited; -1 when the list's text matches no entry.
    std::int16_t CurrentDevice = 0;

    void FillRecordList();
    void FillChannelList();
    // The colour box's background, red in the lowest byte.
    std::uint32_t ColorBoxColor() const;

public slots:
    void Combo_dev_Change();
    void Combo_dev_Click();
    void Combo_chan_Click();
    void division_text_Change();
    void offset_text_Change();
    void Command3_Click();  // colour
    void Command1_Click();  // OK
    void Combo_db_Click();

private:
    // The channel index being edited, or -1 while no device or no channel is chosen.
    int CurrentChannel() const;
    void SetColorBox(std::uint32_t vbColor);
    // Every division and offset in the normal form the live chart draws it with.
    void NormaliseChartSettings();
};
