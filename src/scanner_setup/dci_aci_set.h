#pragma once
// The shunt dialog: the resistance and offset that turn a current channel's
// voltage into a current, for the device slot and channel handed over in
// ShuntDevice and ShuntChannel. Only the Set Device window opens it.
#include "common/vbform.h"

class QLabel;
class QLineEdit;
class QPushButton;

class DCI_ACI_SET : public VbForm {
    Q_OBJECT
public:
    DCI_ACI_SET();
    void Form_Load() override;

    // ---- controls ----
    QLabel* Label3 = nullptr;       // "R ="
    QLineEdit* ohm_set = nullptr;   // resistance
    QLabel* Label2 = nullptr;       // "(Ohm )"
    QLabel* Label4 = nullptr;       // "I ="
    QLineEdit* curr_set = nullptr;  // offset
    QLabel* Label5 = nullptr;       // "( A ) Offset"
    QLabel* Label1 = nullptr;       // the formula
    QPushButton* Command1 = nullptr;  // "SET"

public slots:
    void Command1_Click();
};
