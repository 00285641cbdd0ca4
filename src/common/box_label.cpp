#include "common/box_label.h"

#include <QLabel>

void LabelBox(QWidget* box, const QString& name) {
    box->setAccessibleName(name);
    auto* label = new QLabel(name, box->parentWidget());
    label->hide();
    label->setBuddy(box);
}
