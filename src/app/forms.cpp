#include "app/forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTabWidget>
#include <type_traits>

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

template <class W> QPointer<W>& slot() {
    static QPointer<W> p;
    return p;
}

QPointer<Form1> g_main;

// The device lists a commit of the Connect window fills: the main window's
// and those of the two setting windows.
class WindowDeviceLists final : public DeviceLists {
public:
    const VbCombo& Connected() override { return *main().Combo1; }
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

template <class W> W& get() {
    auto& p = slot<W>();
    if (!p) {
        W* w = new W();
        p = w;
        w->closeBoxAction = [] { unload<W>(); };
        if constexpr (std::is_same_v<W, Connect>) w->deviceLists = &g_deviceLists;
        w->Form_Load();
    }
    return *p;
}

template <class W> bool isLoaded() { return !slot<W>().isNull(); }

template <class W> void unload() {
    auto& p = slot<W>();
    if (!p) return;
    W* w = p.data();
    p = nullptr;
    w->Form_Unload();
    w->hide();
    w->deleteLater();
}

template <class W> void showModal() {
    W& w = get<W>();
    QPointer<W> guard(&w);
    w.setWindowModality(Qt::ApplicationModal);
    w.exec();
}

template <class W> void showModeless() {
    W& w = get<W>();
    w.setWindowModality(Qt::NonModal);
    w.show();
    w.raise();
    w.activateWindow();
}

#define TBX_FORM(W)                         \
    template W& get<W>();                   \
    template bool isLoaded<W>();            \
    template void unload<W>();              \
    template void showModal<W>();           \
    template void showModeless<W>();

TBX_FORM(Connect)
TBX_FORM(Form2)
TBX_FORM(Form3)
TBX_FORM(Form4)
TBX_FORM(Set_Dev)
TBX_FORM(DCI_ACI_SET)
TBX_FORM(DB_SET)
TBX_FORM(DATA_Table)
TBX_FORM(about_form)
TBX_FORM(Record_View_Form)
TBX_FORM(Record_View_Draw)

Form1& main() {
    if (!g_main) {
        InstallAccessibleTabs();
        g_main = new Form1();
        g_main->Form_Load();
    }
    return *g_main;
}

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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace forms
