/*
 * Gives LinkLabel its link behaviour. A factory, installed by the first constructor, gives screen
 * readers an interface that reports a link, is named by the shown text when no accessible name is
 * set, and emits Click through its press action. A left release inside the label, or an unmodified
 * Return, Enter or Space, also emits Click.
 */
#include "common/link_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return label()->text();
        return QAccessibleWidget::text(t);
    }
    // The press action comes first, ahead of the widget's own actions.
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name == pressAction()) emit label()->Click();
        else QAccessibleWidget::doAction(name);
    }

private:
    LinkLabel* label() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* LinkFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("LinkLabel"))
        if (auto* label = qobject_cast<LinkLabel*>(object)) return new AccessibleLink(label);
    // Other classes get nullptr, so other factories or Qt's defaults serve them.
    return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // Before the text: setting it may already ask for the label's interface.
    static const bool installed = (QAccessible::installFactory(LinkFactory), true);
    (void)installed;
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Without a frame when it has the focus, a keyboard user would not see where it is.
    setStyleSheet(QStringLiteral("LinkLabel:focus { border: 1px dotted palette(text); }"));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    // A release after dragging off the label emits nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
    QLabel::mouseReleaseEvent(e);
}

void LinkLabel::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Only the keypad flag is allowed, so keypad Enter counts; with Shift, Ctrl or Alt held,
        // QLabel gets the key instead.
        if (e->modifiers() & ~Qt::KeypadModifier) break;
        emit Click();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(e);
}
