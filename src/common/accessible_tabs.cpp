/*
 * Replaces Qt's accessibility for tab bars. A factory gives each QTabBar an AccessibleTabBar,
 * which creates one AccessibleTab per index on first request. Each tab is registered with
 * QAccessible, and its id is cached so later requests reuse it. A tab holds only the bar and its
 * index and asks the bar on every query. So visibility, selection, name and place always follow
 * the bar's current state, and a hidden tab reports invisible with an empty rectangle.
 */
#include "common/accessible_tabs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTabBar>

namespace {

// With no QObject of its own, object() is null and the tab lives until the bar's interface deletes
// it.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleTab(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    // The tab turns invalid once the bar is deleted or its index reaches the count, for example
    // index 3 after a bar shrinks to three tabs.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return QString();
        switch (t) {
        case QAccessible::Name: {
            const QString name = bar_->accessibleTabName(index_);
            // The tab's accessible name wins; otherwise the text drops its '&' markers, so
            // "&Device 1" is read as "Device 1".
            return name.isEmpty() ? QString(bar_->tabText(index_)).remove(QLatin1Char('&')) : name;
        }
        case QAccessible::Description:
            return bar_->tabToolTip(index_);
        default:
            return QString();
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Starts from the bar's state so a disabled or invisible bar passes that to every tab.
        // Then the tab's own hidden or disabled flag is added.
        s = parent()->state();
        s.focused = false;
        s.selectable = true;
        s.selected = bar_->currentIndex() == index_;
        s.invisible = s.invisible || !bar_->isTabVisible(index_);
        s.disabled = s.disabled || !bar_->isTabEnabled(index_);
        return s;
    }

    QRect rect() const override {
        if (!isValid() || !bar_->isTabVisible(index_)) return QRect();
        // tabRect is in bar coordinates, so the top-left corner is mapped to the screen.
        const QRect r = bar_->tabRect(index_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Pressing only selects a visible tab; a hidden one stays unselected.
    void doAction(const QString& name) override {
        if (isValid() && name == pressAction() && bar_->isTabVisible(index_)) bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

class AccessibleTabBar : public QAccessibleWidget {
public:
    explicit AccessibleTabBar(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~AccessibleTabBar() override {
        // Each tab interface was registered in child(), so the bar's interface deletes them by id.
        for (QAccessible::Id id : std::as_const(tabs_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= bar()->count()) return nullptr;
        // A cached id returns the same tab interface; only a first request for an index makes and
        // registers one.
        if (const QAccessible::Id id = tabs_.value(index)) return QAccessible::accessibleInterface(id);
        auto* tab = new AccessibleTab(bar(), index);
        tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = tabs_.cbegin(); it != tabs_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        // Without a name of its own, the bar is named by its current tab's text, or empty when
        // currentIndex is -1 because there are no tabs.
        if (t == QAccessible::Name && bar()->accessibleName().isEmpty()) {
            const int i = bar()->currentIndex();
            return i >= 0 ? QString(bar()->tabText(i)).remove(QLatin1Char('&')) : QString();
        }
        return QAccessibleWidget::text(t);
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }
    mutable QHash<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* TabBarFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QTabBar"))
        if (auto* bar = qobject_cast<QTabBar*>(object)) return new AccessibleTabBar(bar);
    return nullptr;
}

}  // namespace

void InstallAccessibleTabs() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The static flag keeps the factory from being installed twice.
    QAccessible::installFactory(TabBarFactory);
}
