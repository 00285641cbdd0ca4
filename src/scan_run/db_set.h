#pragma once
// The record database choice window: which record receives each connected
// device's scan rows, or none ("0"). Every choice goes to DeviceDatabase at
// once; the window keeps nothing of its own.
#include <array>
#include <cstdint>

#include "common/vbform.h"

class FlexGrid;
class QString;
class QPushButton;
class VbCombo;

class DB_SET : public VbForm {
    Q_OBJECT
public:
    DB_SET();
    void Form_Load() override;

    // ---- controls ----
    FlexGrid* MSFlexGrid1 = nullptr;    // row i + 1 = device slot i
    std::array<VbCombo*, 4> Combo1{};   // the record choice of device slot i
    QPushButton* OK = nullptr;

    void FillRecordCombo(const std::int16_t& row);
    void Combo1_Change(int Index);
    void Combo1_Click(int Index);
    void Form_Activate();
    void OK_Click();

protected:
    void changeEvent(QEvent* e) override;
};

// The record choice of device slot `slot`: a text that is no record name
// gives "0" (not recorded); a record that another of the first `devices`
// slots already holds is refused with a message and also gives "0".
void ChooseDeviceRecord(int slot, const QString& text, int devices);
