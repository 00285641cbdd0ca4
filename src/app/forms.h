#pragma once
// The program's windows: the registry below (common/window_registry.h) with
// every window registered, and the main window.
#include "common/window_registry.h"

class Form1;

namespace forms {

// Registers every window with what the program hands it. Once is enough;
// main() does it, so the program's start does.
void RegisterWindows();
// The main window; made and loaded on first call.
Form1& main();
// Unloads every window and deletes the main window (tests, shut-down).
void destroyAll();

}  // namespace forms
