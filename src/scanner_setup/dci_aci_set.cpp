#include "scanner_setup/dci_aci_set.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "app/forms.h"
#include "common/fit_caption.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/tables.h"
#include "common/twips.h"

namespace {

bool HandedOver() {
    return ValidSlot(ShuntDevice) && ShuntChannel >= 0 && ShuntChannel < kChannels;
}

}  // namespace

DCI_ACI_SET::DCI_ACI_SET() {
    setWindowTitle(QString());
    // No caption, but a screen reader still says what the window is.
    setAccessibleName(QStringLiteral("Shunt resistance and offset"));
    setFixedSize(Tw(6030), Tw(1860));

    Label3 = new QLabel(QStringLiteral("R ="), this);
    Place(Label3, 240, 360, 495, 285);
    ohm_set = new QLineEdit(this);
    ohm_set->setObjectName(QStringLiteral("ohm_set"));
    ohm_set->setAccessibleName(QStringLiteral("R (Ohm)"));
    Place(ohm_set, 840, 360, 975, 285);
    Label2 = new QLabel(QStringLiteral("(Ohm )"), this);
    Place(Label2, 1920, 360, 495, 255);
    Label4 = new QLabel(QStringLiteral("I ="), this);
    Place(Label4, 2760, 360, 375, 285);
    curr_set = new QLineEdit(this);
    curr_set->setObjectName(QStringLiteral("curr_set"));
    curr_set->setAccessibleName(QStringLiteral("I (A) Offset"));
    Place(curr_set, 3240, 360, 1455, 285);
    Label5 = new QLabel(QStringLiteral("( A ) Offset"), this);
    Place(Label5, 4800, 360, 1095, 255);
    Label1 = new QLabel(QStringLiteral("DCI , ACI = ( Measurement Volt / R ) + Offset"), this);
    Place(Label1, 240, 840, 5655, 375);
    Command1 = new QPushButton(QStringLiteral("SET"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Place(Command1, 120, 1320, 5775, 375);
    // Our font runs wider than the one the sizes were made for.
    FitCaption(Label2, Tw(2760 - 1920 - 30));
    FitCaption(Label5, Tw(6030 - 4800 - 60));
    FitCaption(Label1, Tw(6030 - 240 - 60));

    // Tab order: SET, the resistance, the offset.
    setTabOrder(Command1, ohm_set);
    setTabOrder(ohm_set, curr_set);
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &DCI_ACI_SET::Command1_Click);
}

void DCI_ACI_SET::Form_Load() {
    if (!HandedOver()) return;
    ohm_set->setText(GeneralNumberText(ShuntResistance[ShuntDevice][ShuntChannel]));
    curr_set->setText(GeneralNumberText(CurrentOffset[ShuntDevice][ShuntChannel]));
}

void DCI_ACI_SET::Command1_Click() {
    const double r = LeadingNumber(ohm_set->text());
    const double offset = LeadingNumber(curr_set->text());
    // Not "r <= 0": a text that reads as no number at all must be refused too.
    // A number beyond the range of a double reads as infinite: no current follows from it.
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(offset)) {
        MsgBox(QStringLiteral("Please key a number (>0)."));
        return;
    }
    if (HandedOver()) {
        ShuntResistance[ShuntDevice][ShuntChannel] = r;
        CurrentOffset[ShuntDevice][ShuntChannel] = offset;
    }
    forms::unload<DCI_ACI_SET>();
}
