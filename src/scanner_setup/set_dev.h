#pragma once
// The Set Device window: the scanner setup of one connected device at a time,
// and SET, which writes the setup of every connected device. Loaded hidden by
// the Connect commit; selecting a device reads every connected device back.
#include <QStringList>
#include <array>
#include <cstdint>

#include "common/tables.h"
#include "common/vbform.h"

class ConnectedDevices;
class FlexGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class VbCombo;

class Set_Dev : public VbForm {
    Q_OBJECT
public:
    static constexpr int kComboChannels = 20;

    Set_Dev();
    void Form_Load() override;
    void Form_Unload() override;

    // ---- controls ----
    QLabel* Label1 = nullptr;
    VbCombo* Combo1_dev = nullptr;  // device list: entry index = device slot
    FlexGrid* Grid_Fun = nullptr;   // the CH labels beside the function combos
    std::array<VbCombo*, kComboChannels> ch{};    // function code per channel index
    std::array<VbCombo*, kComboChannels> temp{};  // RTD or thermocouple type per channel index
    QLabel* Label2 = nullptr;
    VbCombo* Combo_Scan_model = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Timer_Set = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Command1 = nullptr;  // SET
    QPushButton* Command2 = nullptr;  // EXIT

    // The connected devices; handed over before the load.
    ConnectedDevices* connectedDevices = nullptr;

    // ---- fields ----
    std::int16_t CurrentDevice = 0;  // device slot shown; -1 with no selection
    bool Activated = false;          // the shunt dialog may open
    bool Busy = false;               // a load or a SET is under way
    std::int16_t GridColumns = 0;    // 2 for a 10-channel device, 4 otherwise
    // Working copies, by list position (codes, sensor types, scan modes) or
    // device slot (timer texts). Each device keeps its own sensor types, so
    // that SET never sends one device's type to another.
    // ChannelFunctionEdit holds codes only: a typed text enters as the code it
    // names once its edit ends. A text that names none leaves the code, and
    // with it the partner, as they were; it is marked here, so that SET leaves
    // the channel as it is and says so.
    QString ChannelFunctionEdit[kListPositions][kChannels];
    bool FunctionRefused[kListPositions][kChannels] = {};
    QString SensorType[kListPositions][kChannels];
    QString ScanMode[kListPositions];
    QString TimerText[kSlots];

    // Reads one connected device back into ScanTimer, ChannelFunction and the working copies.
    void ReadDeviceSetup(const std::int16_t& slot);
    void LayoutChannelGrid();
    void ResetChannelCombos();
    void ShowDeviceSetup();

public slots:
    void Combo1_dev_Change();
    void Combo1_dev_Click();
    void Combo_Scan_model_Change();
    void Combo_Scan_model_Click();
    void Timer_Set_Change();
    void ch_Change(int index);
    void ch_Click(int index);
    void temp_Change(int index);
    void temp_Click(int index);
    void Command1_Click();  // SET
    void Command2_Click();  // EXIT

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The shown device's list position and channel count; false with no device shown.
    bool ShownDevice(int& li, int& n) const;
    // The same, for a handler of the channel combo at `index`; false for an index outside them.
    bool ShownChannelCombo(int index, int& li, int& n) const;
    // Column width of the grid for the shown device, in twips.
    double ColumnTwips() const;
    void PlaceCombo(VbCombo* combo, double left, double width, int index);
    // Reads the text of a channel combo whose edit has ended as the code it names.
    void TakeFunctionText(int index);

    // Positions of the combos, kept in twips as the layout computes in them.
    std::array<double, kComboChannels> chLeft_{}, chWidth_{}, tempLeft_{}, tempWidth_{}, comboTop_{};
};
