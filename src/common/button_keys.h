#pragma once
// Return or Enter on a focused command button presses it, as Space does.
// The buttons are not made default buttons (a window's default button would
// take Return in every other control too), so a window passes the keys its
// focused button left to it here, from its keyPressEvent.
class QKeyEvent;
class QWidget;

// True when the key pressed the focused button of window.
bool PressFocusedButton(QWidget* window, QKeyEvent* e);
