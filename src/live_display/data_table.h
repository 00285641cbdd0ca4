#pragma once
#include "common/vbform.h"

class DATA_Table : public VbForm {
    Q_OBJECT
public:
    DATA_Table();
    void Form_Load() override;
};
