#pragma once
#include "common/vbform.h"

class Connect : public VbForm {
    Q_OBJECT
public:
    Connect();
    void Form_Load() override;
};
