#include "app/forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "app/form1.h"
#include "instrument_link/connect_window.h"
#include "live_display/data_table.h"
#include "live_display/form3.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "scanner_setup/set_dev.h"

namespace forms {
namespace {

template <class W> QPointer<W>& slot() {
    static QPointer<W> p;
    return p;
}

QPointer<Form1> g_main;

}  // namespace

template <class W> W& get() {
    auto& p = slot<W>();
    if (!p) {
        W* w = new W();
        p = w;
        w->closeBoxAction = [] { unload<W>(); };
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
TBX_FORM(Form3)
TBX_FORM(Form4)
TBX_FORM(Set_Dev)
TBX_FORM(DB_SET)
TBX_FORM(DATA_Table)
TBX_FORM(Record_View_Form)
TBX_FORM(Record_View_Draw)

Form1& main() {
    if (!g_main) {
        g_main = new Form1();
        g_main->Form_Load();
    }
    return *g_main;
}

bool mainExists() { return !g_main.isNull(); }

void destroyAll() {
    unload<Record_View_Draw>();
    unload<Record_View_Form>();
    unload<DATA_Table>();
    unload<DB_SET>();
    unload<Set_Dev>();
    unload<Form3>();
    unload<Form4>();
    unload<Connect>();
    delete g_main.data();
    g_main = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace forms
