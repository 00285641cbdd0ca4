#include "app/form1.h"
#include "app/forms.h"
#include "live_display/data_table.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"

// Windows that are still to be built (the About box, the channel table
// editor, the record browser, the record plot window, and the contents of the
// chart settings and Set Device windows) get their commands with the windows;
// until then those commands do nothing visible. After the three setting
// windows close, every connected device is relabelled (ShowChannelLabels for
// slots 0 to DeviceCount - 1).

void Form1::About_Click() {
    // About box: modeless, once it exists.
}

void Form1::Command10_Click() { forms::showModeless<DB_SET>(); }

void Form1::Command6_Click() { forms::showModeless<DATA_Table>(); }

void Form1::Command7_Click() {
    // Record browser: modeless, once it exists.
}

void Form1::Record_View_Click() {
    // Record browser: modal, once it exists.
}

void Form1::Command9_Click() {
    // Record plot window: modal, once it exists.
}

void Form1::Record_Draw_Click() {
    // Record plot window: modal, once it exists.
}

void Form1::set_read_Click() { forms::showModal<Form4>(); }

void Form1::Command8_Click() {
    // Channel table editor: modal, then relabel, once it exists.
}

void Form1::set_draw_Click() {
    // Chart settings window: modal, then relabel, once it has its controls.
}

void Form1::set_sc_Click() {
    // Its readback and SET would come between the run's queries and replies.
    if (run_->RunInProgress) return;
    // Set Device window: modal, then relabel, once it has its controls.
}

void Form1::Command5_Click() {
    // Printout of the chart: comes with the printing.
}

void Form1::Combo1_Change() {
    for (std::int16_t i = 0; i < DeviceCount; ++i) ShowChannelLabels(i);
    EnableControls();
}

void Form1::Combo1_Click() { Combo1_Change(); }
