#include "common/box_label.h"

#include <QLabel>

namespace {
const char* const kBoxLabel = "boxLabel";
}

void LabelBox(QWidget* box, const QString& name) {
    box->setAccessibleName(name);
    // Named again: the label made the first time takes the new name.
    for (QLabel* l : box->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->buddy() == box && l->property(kBoxLabel).toBool()) {
            l->setText(name);
            return;
        }
    }
    auto* label = new QLabel(name, box->parentWidget());
    label->setProperty(kBoxLabel, true);
    label->hide();
    label->setBuddy(box);
}
