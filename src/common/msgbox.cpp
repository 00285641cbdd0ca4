#include "common/msgbox.h"

#include <QMessageBox>

namespace {

MsgBoxHandler& handler() {
    static MsgBoxHandler h;
    return h;
}

// No parent: a window unloaded while the box is open must not take the box
// with it.
void SetUpBox(QMessageBox& box, const QString& text, const QString& title) {
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
}

MsgResult showRealBox(const QString& text, MsgButtons buttons, const QString& title) {
    QMessageBox box;
    SetUpBox(box, text, title);
    box.setWindowModality(Qt::ApplicationModal);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
    if (buttons != MsgButtons::YesNo) return MsgResult::Ok;
    // Closing the question by its window box counts as No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgResult::Yes : MsgResult::No;
}

}  // namespace

MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title) {
    // A copy: the handler may replace itself while it runs.
    if (MsgBoxHandler h = handler()) return h(text, buttons, title);
    return showRealBox(text, buttons, title);
}

void MsgNotice(const QString& text, const QString& title) {
    if (MsgBoxHandler h = handler()) {
        h(text, MsgButtons::Notice, title);
        return;
    }
    auto* box = new QMessageBox;
    SetUpBox(*box, text, title);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void SetMsgBoxHandler(MsgBoxHandler h) { handler() = std::move(h); }
