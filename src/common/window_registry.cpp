/*
 * Keeps one instance per window type in a process-wide table: Register stores a maker, Get makes
 * and loads the window on first use, and Unload clears the entry and defers deletion. QPointer
 * entries turn null once a window is deleted, so the next Get makes a new one.
 */
#include "common/window_registry.h"

#include <QPointer>
#include <QtGlobal>
#include <unordered_map>

#include "common/vbform.h"

namespace forms {
namespace {

struct Entry {
    std::function<VbForm*()> make;
    QPointer<VbForm> window;
};

std::unordered_map<std::type_index, Entry>& Entries() {
    // A function-local static is built on first use, so registering at start-up does not hang on
    // the order of static initialisation.
    static std::unordered_map<std::type_index, Entry> entries;
    return entries;
}

}  // namespace

void Register(std::type_index type, std::function<VbForm*()> make) { Entries()[type].make = std::move(make); }

VbForm& Get(std::type_index type) {
    Entry& e = Entries()[type];
    if (!e.window) {
        // A window the program never registered is a fault of the program, not of the operator.
        if (!e.make) qFatal("window %s was never registered (forms::RegisterWindows)", type.name());
        VbForm* w = e.make();
        e.window = w;
        w->closeBoxAction = [type] { Unload(type); };
        w->Form_Load();
    }
    return *e.window;
}

bool IsLoaded(std::type_index type) {
    const auto it = Entries().find(type);
    return it != Entries().end() && !it->second.window.isNull();
}

void Unload(std::type_index type) {
    const auto it = Entries().find(type);
    if (it == Entries().end() || !it->second.window) return;
    VbForm* w = it->second.window.data();
    // Cleared before Form_Unload runs, so a Get from inside that handler makes a fresh window
    // instead of returning the one being unloaded.
    it->second.window = nullptr;
    w->Form_Unload();
    w->hide();
    w->deleteLater();
}

void ShowModal(std::type_index type) {
    VbForm& w = Get(type);
    w.setWindowModality(Qt::ApplicationModal);
    w.exec();
}

void ShowModeless(std::type_index type) {
    VbForm& w = Get(type);
    w.setWindowModality(Qt::NonModal);
    w.show();
    w.raise();
    w.activateWindow();
}

}  // namespace forms
