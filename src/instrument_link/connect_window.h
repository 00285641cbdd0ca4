#pragma once
// The Connect window: finds the instruments on the buses, lists those with a
// scanner card and commits the ticked ones as the connected devices.
#include <QString>
#include <array>
#include <vector>

#include "common/vbform.h"

class FlexGrid;
class VbCombo;
class QCheckBox;
class QLabel;
class QPushButton;

// The device lists of the other windows, as a commit fills them. Whoever
// makes the Connect window hands them over (Connect::deviceLists); the
// window never reaches for the other windows itself.
class DeviceLists {
public:
    virtual ~DeviceLists() = default;
    // The main window's list: entry i is the serial number of device slot i.
    virtual const VbCombo& Connected() = 0;
    // Empties every list, the main window's first.
    virtual void Clear() = 0;
    // Appends a device to every list.
    virtual void Add(const QString& serialNo) = 0;
    // The main window's device tabs as they stand with no device connected.
    virtual void ShowNoDevice() = 0;
};

class Connect : public VbForm {
    Q_OBJECT
public:
    Connect();
    void Form_Load() override;

    // ---- controls ----
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;  // Find
    QLabel* Label2 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;  // the instrument list, row p + 1 = list position p
    std::array<QCheckBox*, 7> Check1{};  // tick box p belongs to list position p
    QPushButton* Command2 = nullptr;  // EXIT

    // The other windows' device lists; set before the load.
    DeviceLists* deviceLists = nullptr;

public slots:
    void Command1_Click();  // Find
    void Command2_Click();  // EXIT: commit the ticked instruments

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void SearchInstruments();
    void PlaceCheckBoxes();
    // Every tick box's accessible name, list positions 0 to listed - 1 by their instrument.
    void NameCheckBoxes(int listed);
    // Makes the given list positions, in this order, the connected devices.
    void CommitDevices(const std::vector<int>& positions);
    // Closing by the close box: the devices connected before, found again.
    void KeepPreviousConnection();

    bool committed_ = false;
};
