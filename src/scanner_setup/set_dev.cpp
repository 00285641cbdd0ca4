#include "scanner_setup/set_dev.h"

#include "common/vbcombo.h"

Set_Dev::Set_Dev() { Combo1_dev = new VbCombo(this); }

void Set_Dev::Form_Load() {}
