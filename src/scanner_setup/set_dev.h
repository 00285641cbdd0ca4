#pragma once
#include "common/vbform.h"

class VbCombo;

class Set_Dev : public VbForm {
    Q_OBJECT
public:
    Set_Dev();
    void Form_Load() override;
    VbCombo* Combo1_dev = nullptr;  // device list: entry index = device slot
};
