#include "common/vbform.h"

#include <QCloseEvent>
#include <QKeyEvent>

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

void VbForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
