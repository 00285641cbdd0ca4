#pragma once
#include "common/vbform.h"

class Form4 : public VbForm {
    Q_OBJECT
public:
    Form4();
    void Form_Load() override;
};
