#include "common/msgbox.h"

#include <QMessageBox>

namespace {

MsgBoxHandler& handler() {
    static MsgBoxHandler h;
    return h;
}

MsgResult showRealBox(const QString& text, MsgButtons buttons, const QString& title) {
    // No parent: a window unloaded while the box is open must not take the
    // box with it.
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
    if (buttons == MsgButtons::Ok) return MsgResult::Ok;
    // Closing the question by its window box counts as No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgResult::Yes : MsgResult::No;
}

}  // namespace

MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title) {
    // A copy: the handler may replace itself while it runs.
    if (MsgBoxHandler h = handler()) return h(text, buttons, title);
    return showRealBox(text, buttons, title);
}

void SetMsgBoxHandler(MsgBoxHandler h) { handler() = std::move(h); }
