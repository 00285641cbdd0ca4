#pragma once
#include "common/vbform.h"

class VbCombo;

class Form3 : public VbForm {
    Q_OBJECT
public:
    Form3();
    void Form_Load() override;
    VbCombo* Combo_dev = nullptr;  // device list: list index = device slot
};
