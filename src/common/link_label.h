#pragma once
// A label that opens something, like a link: a click, or Return, Enter or
// Space while it has the focus, runs Click. It takes the focus by Tab and by
// click, and a screen reader sees a link it can press.
#include <QLabel>

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};
