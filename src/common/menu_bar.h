#pragma once
// A menu bar with the keys of the Linux desktop. F10 opens the first menu
// with its first usable entry highlighted; Alt and the underlined letters
// are Qt's own. An entry the bar holds (pressed, or reached by Left or Right
// from an open menu) takes the keys a menu takes although the focus stayed
// on a control of the window: Return runs that entry and never reaches the
// focused button, the arrows move on, Escape lets go.
#include <QMenuBar>

class QKeyEvent;

class MenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBar(QWidget* parent = nullptr);

    // What F10 does.
    void OpenFirstMenu();
    // The entry the bar holds; a pointer merely resting on one holds none.
    QAction* HeldEntry() const;

private:
    class KeyRoute;
    // A key on its way to a control of the window: true when the held entry took it.
    bool TakeKey(QKeyEvent* e);
};
