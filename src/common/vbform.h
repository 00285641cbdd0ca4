#pragma once
// Base of every window but the main one: loaded on first touch, unloaded on
// close. The window registry (common/window_registry.h) owns the instances.
#include <QDialog>
#include <functional>

class VbForm : public QDialog {
    Q_OBJECT
public:
    explicit VbForm(QWidget* parent = nullptr);
    // Runs once, right after the window is made (hidden).
    virtual void Form_Load() {}
    // Runs when the window is unloaded, before it is deleted.
    virtual void Form_Unload() {}
    // Set by the registry: what the close box does (unload).
    std::function<void()> closeBoxAction;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Escape closes none of these windows: closing unloads, and unloading
    // would reset what the operator set.
    void keyPressEvent(QKeyEvent* e) override;
};
