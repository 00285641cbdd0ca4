#pragma once
// The chart settings window: colour, division and offset of one channel of
// one device at a time.
#include <cstdint>

#include "common/vbform.h"

class QLabel;
class VbCombo;

class Form3 : public VbForm {
    Q_OBJECT
public:
    Form3();
    void Form_Load() override;

    // ---- controls ----
    QLabel* Label1 = nullptr;
    VbCombo* Combo_dev = nullptr;  // device list: list index = device slot

    // The device slot being edited; -1 when the list's text matches no entry.
    std::int16_t CurrentDevice = 0;

public slots:
    void Combo_dev_Change();
    void Combo_dev_Click();
};
