#include "live_display/form3.h"

#include <QLabel>

#include "app/form1.h"
#include "app/forms.h"
#include "common/twips.h"
#include "common/vbcombo.h"

Form3::Form3() {
    setWindowTitle(QStringLiteral("Set Draw"));
    setFixedSize(Tw(4785), Tw(3360));
    Label1 = new QLabel(QStringLiteral("Device"), this);
    Place(Label1, 120, 120, 855, 255);
    Combo_dev = new VbCombo(this);
    Combo_dev->setObjectName(QStringLiteral("Combo_dev"));
    Place(Combo_dev, 1080, 120, 3615, 315);
    connect(Combo_dev, &VbCombo::Change, this, &Form3::Combo_dev_Change);
    connect(Combo_dev, &VbCombo::Click, this, &Form3::Combo_dev_Click);
}

void Form3::Form_Load() {
    Combo_dev->Clear();
    const VbCombo* devices = forms::main().Combo1;
    for (int i = 0; i < devices->ListCount(); ++i) Combo_dev->AddItem(devices->List(i));
    if (Combo_dev->ListCount() > 0) Combo_dev->setListIndex(0);
}

void Form3::Combo_dev_Change() {
    CurrentDevice = static_cast<std::int16_t>(Combo_dev->ListIndex());
}

void Form3::Combo_dev_Click() { Combo_dev_Change(); }
