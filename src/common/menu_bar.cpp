#include "common/menu_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace {

bool Usable(const QAction* a) { return a->isVisible() && a->isEnabled() && !a->isSeparator(); }

}  // namespace

// Shows the bar each key bound for another control of its window first.
class MenuBar::KeyRoute final : public QObject {
public:
    explicit KeyRoute(MenuBar* bar) : QObject(bar), bar_(bar) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(target);
        if (!w || w == bar_ || w->window() != bar_->window()) return false;
        return bar_->TakeKey(static_cast<QKeyEvent*>(e));
    }

private:
    MenuBar* bar_;
};

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &MenuBar::OpenFirstMenu);
    new KeyRoute(this);
}

void MenuBar::OpenFirstMenu() {
    for (QAction* title : actions()) {
        if (!Usable(title)) continue;
        setActiveAction(title);
        if (QMenu* menu = title->menu())
            for (QAction* entry : menu->actions())
                if (Usable(entry)) return menu->setActiveAction(entry);
        return;
    }
}

QAction* MenuBar::HeldEntry() const {
    QAction* entry = activeAction();
    if (!entry) return nullptr;
    // The bar draws an entry sunken while it holds it, raised under a resting pointer.
    QStyleOptionMenuItem option;
    initStyleOption(&option, entry);
    return (option.state & QStyle::State_Sunken) ? entry : nullptr;
}

bool MenuBar::TakeKey(QKeyEvent* e) {
    if (!HeldEntry()) return false;
    // As with the focus: Return runs the entry or opens its menu, the arrows
    // move on, Escape lets go.
    const bool accepted = e->isAccepted();
    keyPressEvent(e);
    // Whatever the style makes of it, Return never goes on to a button.
    if (e->isAccepted() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return true;
    // A key the bar has no use for reaches the control as it came.
    e->setAccepted(accepted);
    return false;
}
