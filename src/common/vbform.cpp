/*
 * Gives each secondary window a fixed-size dialog frame with title and close box, sends the close
 * box to the registry's hook, and keeps Escape from closing it.
 */
#include "common/vbform.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "common/button_keys.h"

VbForm::VbForm(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

void VbForm::closeEvent(QCloseEvent* e) {
    e->accept();
    if (closeBoxAction) {
        auto act = closeBoxAction;
        act();
    } else {
        // Without a hook from the registry, the window only hides and stays loaded.
        hide();
    }
}

void VbForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    // The focused button before the window's default button.
    if (PressFocusedButton(this, e)) return;
    QDialog::keyPressEvent(e);
}
