#pragma once
// The channel table: every channel's colour, division and offset, one tab
// per connected device. Each keystroke goes straight into the shared tables;
// when the edit of a cell ends, its channel is put in the normal form the
// live chart draws it with, as the chart settings window does on closing.
#include <array>
#include <cstdint>

#include "common/vbform.h"

class ConnectedDevices;
class FlexGrid;
class LiveChart;
class QLineEdit;
class QPushButton;
class QTabWidget;

class Form2 : public VbForm {
    Q_OBJECT
public:
    Form2();
    void Form_Load() override;
    void Form_Unload() override;

    // ---- controls ----
    QTabWidget* SSTab1 = nullptr;          // tab i = device slot i
    std::array<FlexGrid*, 4> MSFlexGrid1{};  // row r >= 1 = channel index r - 1
    std::array<QLineEdit*, 4> Text1{};       // the floating cell editor of grid i
    QPushButton* Command1 = nullptr;         // OK

    // The connected devices and the live chart; handed over before the load.
    ConnectedDevices* connectedDevices = nullptr;
    const LiveChart* liveChart = nullptr;

    // The cell each grid's editor was last placed over.
    std::array<std::int16_t, 4> EditCol{};
    std::array<std::int16_t, 4> EditRow{};

    // A click on cell (r, k) of grid Index.
    void MSFlexGrid1_Click(int Index, int r, int k);
    void Text1_Change(int Index);
    // The edit in editor Index ended: Return, Tab, focus leaving, the editor
    // moved or hidden, or the window closing.
    void Text1_EditingFinished(int Index);
    void Text1_Click(int Index);

public slots:
    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a click on grid Index's current cell does, from the keyboard.
    void OpenCurrentCell(int Index);
};
