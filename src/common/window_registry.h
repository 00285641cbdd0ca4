#pragma once
// Windows are loaded on first touch and unloaded on close, one instance each.
// forms::get<W>() loads W hidden (its Form_Load runs) when it is not loaded.
// Never keep a window reference across a yield to the event loop: a handler
// running inside the yield may unload it.
//
// The program registers at start how each window is made and what it is
// handed (forms::Register); the registry owns the instances. So a window
// reaches another window by its type alone, never through the main window.
#include <functional>
#include <typeindex>
#include <typeinfo>

class VbForm;

namespace forms {

// How a window of `type` is made, before its load runs. Registering a type
// again replaces its maker; a window already loaded stays as it is.
void Register(std::type_index type, std::function<VbForm*()> make);

// The window of `type`, loaded hidden when it is not loaded.
VbForm& Get(std::type_index type);
bool IsLoaded(std::type_index type);
// Runs the window's unload handler, then deletes it. Nothing when not loaded.
void Unload(std::type_index type);
// Loads when needed, shows and waits until the window is hidden or unloaded.
void ShowModal(std::type_index type);
// Loads when needed, shows, or brings an open window to the front.
void ShowModeless(std::type_index type);

// Makes W with `handOver` run on the new window before its load.
template <class W> void Register(std::function<void(W&)> handOver = {}) {
    Register(typeid(W), [handOver]() -> VbForm* {
        W* w = new W();
        if (handOver) handOver(*w);
        return w;
    });
}

template <class W> W& get() { return static_cast<W&>(Get(typeid(W))); }
template <class W> bool isLoaded() { return IsLoaded(typeid(W)); }
template <class W> void unload() { Unload(typeid(W)); }
template <class W> void showModal() { ShowModal(typeid(W)); }
template <class W> void showModeless() { ShowModeless(typeid(W)); }

}  // namespace forms
