#include "live_display/form3.h"

#include "common/vbcombo.h"

Form3::Form3() { Combo_dev = new VbCombo(this); }

void Form3::Form_Load() {}
