#pragma once
// Windows are loaded on first touch and unloaded on close, one instance each.
// forms::get<W>() loads W hidden (its Form_Load runs) when it is not loaded.
// Never keep a window reference across a yield to the event loop: a handler
// running inside the yield may unload it.
class Form1;
class Form2;
class Form3;
class about_form;
class Form4;
class Connect;
class Set_Dev;
class DCI_ACI_SET;
class DB_SET;
class DATA_Table;
class Record_View_Form;
class Record_View_Draw;

namespace forms {

template <class W> W& get();
template <class W> bool isLoaded();
// Runs the window's unload handler, then deletes it. Nothing when not loaded.
template <class W> void unload();
// Loads when needed, shows and waits until the window is hidden or unloaded.
template <class W> void showModal();
// Loads when needed, shows, or brings an open window to the front.
template <class W> void showModeless();

// The main window; made and loaded on first call.
Form1& main();
// Unloads every window and deletes the main window (tests, shut-down).
void destroyAll();

}  // namespace forms
