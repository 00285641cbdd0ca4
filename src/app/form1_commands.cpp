#include "app/form1.h"
#include "app/forms.h"
#include "live_display/about_form.h"
#include "live_display/chart_picture.h"
#include "live_display/chart_printout.h"
#include "live_display/data_table.h"
#include "live_display/form2.h"
#include "live_display/form3.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "scanner_setup/set_dev.h"

// After the three setting windows close, every connected device is
// relabelled (ShowChannelLabels for slots 0 to DeviceCount - 1).

void Form1::About_Click() { forms::showModeless<about_form>(); }

void Form1::Command10_Click() { forms::showModeless<DB_SET>(); }

void Form1::Command6_Click() { forms::showModeless<DATA_Table>(); }

void Form1::Command7_Click() { forms::showModeless<Record_View_Form>(); }

void Form1::Record_View_Click() {
    // Already open beside the main window: it cannot turn modal, and closing
    // it would lose the page on screen, so it comes to the front.
    if (forms::isLoaded<Record_View_Form>())
        forms::showModeless<Record_View_Form>();
    else
        forms::showModal<Record_View_Form>();
}

void Form1::Command9_Click() { forms::showModal<Record_View_Draw>(); }

void Form1::Record_Draw_Click() { forms::showModal<Record_View_Draw>(); }

void Form1::set_read_Click() { forms::showModal<Form4>(); }

void Form1::Command3_Click() { run_->Start(forms::get<Form4>().Settings()); }

void Form1::Command8_Click() {
    forms::showModal<Form2>();
    for (std::int16_t i = 0; i < DeviceCount; ++i) ShowChannelLabels(i);
}

void Form1::set_draw_Click() {
    forms::showModal<Form3>();
    for (std::int16_t i = 0; i < DeviceCount; ++i) ShowChannelLabels(i);
}

void Form1::set_sc_Click() {
    // Its readback and SET would come between the run's queries and replies.
    if (run_->RunInProgress) return;
    forms::showModal<Set_Dev>();
    for (std::int16_t i = 0; i < DeviceCount; ++i) ShowChannelLabels(i);
}

void Form1::Command5_Click() { PrintChartImage(draw_pic->image()); }

void Form1::Combo1_Change() {
    for (std::int16_t i = 0; i < DeviceCount; ++i) ShowChannelLabels(i);
    EnableControls();
}

void Form1::Combo1_Click() { Combo1_Change(); }
