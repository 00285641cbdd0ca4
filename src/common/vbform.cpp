#include "common/vbform.h"

#include <QCloseEvent>

VbForm::VbForm(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

void VbForm::closeEvent(QCloseEvent* e) {
    e->accept();
    if (closeBoxAction) {
        auto act = closeBoxAction;
        act();
    } else {
        hide();
    }
}

void VbForm::reject() { close(); }
