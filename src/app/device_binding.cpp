/*
 * Handles the Connect to Instrument command, which is ignored while a scan runs. It unloads the
 * dependent windows and shows the Connect dialog modally. If DeviceCount is then zero, the
 * controls go off. Otherwise it selects the first entry in each device list and shows and fills
 * one tab per device, with its channel functions and labels.
 */
#include <QTabWidget>

#include "app/form1.h"
#include "app/forms.h"
#include "common/vbcombo.h"
#include "instrument_link/connect_window.h"
#include "instrument_link/transport.h"
#include "live_display/data_table.h"
#include "live_display/form3.h"
#include "scanner_setup/set_dev.h"

void Form1::Connected_to_Instrument_Click() {
    // A new search would close the sessions under the running scan.
    if (run_->RunInProgress) return;

    forms::unload<DATA_Table>();
    forms::unload<Set_Dev>();
    forms::unload<Form3>();
    forms::unload<Connect>();
    forms::showModal<Connect>();

    if (DeviceCount == 0) {
        DisableControls();
    } else {
        // One message per device: one that fails is asked nothing more here.
        CommandSequence sequence;
        Combo1->setListIndex(0);
        forms::get<Form3>().Combo_dev->setListIndex(0);
        forms::get<Set_Dev>().Combo1_dev->setListIndex(0);
        for (std::int16_t i = 0; i < DeviceCount; ++i) {
            SSTab1->setTabVisible(i, true);
            SSTab1->setCurrentIndex(i);
            SSTab1->setTabText(i, Combo1->List(i));
            ReadChannelFunctions(i);
            ShowChannelLabels(i);
        }
        // The window has four device tabs; those beyond DeviceCount are hidden.
        for (int i = DeviceCount; i < 4; ++i) SSTab1->setTabVisible(i, false);
        EnableControls();
        // Each device's tab was made current in turn while filling it; this returns to the first.
        SSTab1->setCurrentIndex(0);
    }
    forms::unload<Set_Dev>();
}
