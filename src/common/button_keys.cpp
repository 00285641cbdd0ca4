#include "common/button_keys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

bool PressFocusedButton(QWidget* window, QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    if (e->modifiers() & ~Qt::KeypadModifier) return false;
    QWidget* focus = window->focusWidget();
    // Command and picture buttons only: Return does not toggle a tick box.
    QAbstractButton* button = qobject_cast<QPushButton*>(focus);
    if (!button) button = qobject_cast<QToolButton*>(focus);
    if (!button) return false;
    e->accept();
    // A key held down presses once, as Space does.
    if (!e->isAutoRepeat() && button->isEnabled() && button->isVisible()) button->click();
    return true;
}
