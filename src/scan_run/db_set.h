#pragma once
#include "common/vbform.h"

class DB_SET : public VbForm {
    Q_OBJECT
public:
    DB_SET();
    void Form_Load() override;
};
