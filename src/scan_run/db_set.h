#pragma once
// The record database choice window: which record receives each connected
// device's scan rows, or none ("0"). Every choice goes to DeviceDatabase at
// once; the window keeps nothing of its own.
#include <array>
#include <cstdint>

#include "common/vbform.h"

#include <QString>

class ConnectedDevices;
class FlexGrid;
class QLabel;
class QPushButton;
class ScanRun;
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
    // Shown while a run is in progress: the run keeps the records it opened.
    QLabel* RunNote = nullptr;

    // Handed over before the load: the connected devices, and the run whose
    // progress the note shows.
    ConnectedDevices* connectedDevices = nullptr;
    const ScanRun* run = nullptr;

    void FillRecordCombo(const std::int16_t& row);
    void Combo1_Change(int Index);
    void Combo1_Click(int Index);
    // The operator has finished editing a combo's text (Enter or focus gone).
    void Combo1_EditingFinished(int Index);
    void Form_Activate();
    void OK_Click();

    void ShowRunInProgress(bool running);

protected:
    void changeEvent(QEvent* e) override;

private:
    // The device's grid row says when its combo shows a name it will not record into.
    void ShowRecordState(int Index);
    // The refused name each combo has already been told about.
    std::array<QString, 4> toldRefused_;
};

// The record choice of device slot `slot`: a text that is no record name
// gives "0" (not recorded); a record that another of the first `devices`
// slots already holds is refused with a message and also gives "0".
void ChooseDeviceRecord(const std::int16_t& slot, const QString& text, int devices);
