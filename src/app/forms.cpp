/*
 * Wires the program's windows together. RegisterWindows registers each window with a setup
 * function that hands it the shared device-list object, the live chart or the run. main makes and
 * loads the main window on first use. WindowDeviceLists keeps three device lists in step: the main
 * window's, Form3's and Set_Dev's, so every Add or Clear writes all three. destroyAll unloads the
 * other windows before deleting the main window.
 */
#include "app/forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTabWidget>

#include "app/form1.h"
#include "common/accessible_tabs.h"
#include "common/flexgrid.h"
#include "common/vbcombo.h"
#include "instrument_link/connect_window.h"
#include "live_display/about_form.h"
#include "live_display/data_table.h"
#include "live_display/form2.h"
#include "live_display/form3.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "scanner_setup/dci_aci_set.h"
#include "scanner_setup/set_dev.h"

namespace forms {
namespace {

// A QPointer goes null when the main window is deleted, so the next main() call builds and loads a
// new one.
QPointer<Form1> g_main;

// The device lists a commit of the Connect window fills: the main window's
// and those of the two setting windows.
class WindowDeviceLists final : public DeviceLists {
public:
    const VbCombo& Connected() override { return *main().Combo1; }
    // The main window's list is emptied first, so Form3 and Set_Dev, loaded by get<> here, find no
    // device.
    void Clear() override {
        // Touching the other two lists loads their windows hidden while the
        // main window's list is already empty, so their load finds no device.
        main().Combo1->Clear();
        get<Form3>().Combo_dev->Clear();
        get<Set_Dev>().Combo1_dev->Clear();
    }
    void Add(const QString& serialNo) override {
        main().Combo1->AddItem(serialNo);
        get<Form3>().Combo_dev->AddItem(serialNo);
        get<Set_Dev>().Combo1_dev->AddItem(serialNo);
    }
    // Makes all four tabs visible, labels each with its index, and resets each live grid to 4 rows
    // by 10 columns. It ends on tab 0.
    void ShowNoDevice() override {
        Form1& f = main();
        for (int i = 0; i < 4; ++i) {
            f.SSTab1->setTabVisible(i, true);
            f.SSTab1->setCurrentIndex(i);
            f.SSTab1->setTabText(i, QStringLiteral("Deviec %1").arg(i));
            f.MSFlexGrid1[i]->Clear();
            f.MSFlexGrid1[i]->setRows(4);
            f.MSFlexGrid1[i]->setCols(10);
        }
        f.SSTab1->setCurrentIndex(0);
    }
};

WindowDeviceLists g_deviceLists;

}  // namespace

// The static flag makes every call after the first do nothing, since main() calls this on each
// use.
void RegisterWindows() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    Register<Connect>([](Connect& w) { w.deviceLists = &g_deviceLists; });
    Register<Form2>([](Form2& w) {
        w.connectedDevices = &g_deviceLists;
        // The lambda calls main(), which is safe while the main window loads because g_main is set
        // before Form_Load runs.
        w.liveChart = &main().chart();
    });
    Register<Form3>([](Form3& w) {
        w.connectedDevices = &g_deviceLists;
        w.liveChart = &main().chart();
    });
    Register<Form4>();
    Register<Set_Dev>([](Set_Dev& w) { w.connectedDevices = &g_deviceLists; });
    Register<DCI_ACI_SET>();
    Register<DB_SET>([](DB_SET& w) {
        w.connectedDevices = &g_deviceLists;
        w.run = &main().run();
    });
    Register<DATA_Table>([](DATA_Table& w) {
        w.connectedDevices = &g_deviceLists;
        for (int i = 0; i < 4; ++i) w.scanLogs[i] = main().MSFlexGrid2[i];
    });
    Register<about_form>();
    Register<Record_View_Form>();
    Register<Record_View_Draw>();
}

Form1& main() {
    RegisterWindows();
    if (!g_main) {
        // Installed before the first Form1 exists, so its tab bar is reported through that
        // factory.
        InstallAccessibleTabs();
        // g_main is assigned before Form_Load, so a window loaded during Form_Load whose setup
        // calls main() gets this window instead of making a second one.
        g_main = new Form1();
        g_main->Form_Load();
    }
    return *g_main;
}

// The other windows go first, while the main window they point at still exists.
void destroyAll() {
    unload<about_form>();
    unload<Record_View_Draw>();
    unload<Record_View_Form>();
    unload<DATA_Table>();
    unload<DB_SET>();
    unload<DCI_ACI_SET>();
    unload<Set_Dev>();
    unload<Form2>();
    unload<Form3>();
    unload<Form4>();
    unload<Connect>();
    delete g_main.data();
    g_main = nullptr;
    // Runs pending deleteLater deletions now, so every window is gone when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace forms
