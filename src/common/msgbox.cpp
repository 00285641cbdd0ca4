#include "common/msgbox.h"

#include <QMessageBox>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace {

MsgBoxHandler& handler() {
    static MsgBoxHandler h;
    return h;
}

NoticeCloseHandler& closeHandler() {
    static NoticeCloseHandler h;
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

// The notice boxes on screen, in the order they were shown.
QList<QPointer<QMessageBox>>& openNoticeBoxes() {
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}

// Boxes of one size would all open in the same place, each hiding the one
// before: a new one goes a title bar's height down and to the right of the
// last one still open, so that the title and edge of every one stay in sight.
void PlaceAmongOpenNotices(QMessageBox& box) {
    QList<QPointer<QMessageBox>>& open = openNoticeBoxes();
    open.removeIf([](const QPointer<QMessageBox>& b) { return !b || !b->isVisible(); });
    if (!open.isEmpty()) {
        const QMessageBox& last = *open.last();
        const int titleBar = std::max(last.geometry().y() - last.frameGeometry().y(),
                                      last.style()->pixelMetric(QStyle::PM_TitleBarHeight));
        box.move(last.pos() + QPoint(titleBar, titleBar));
    }
    open.append(&box);
}

// A handler is shown the notice in place of the box, which is then nullptr.
QMessageBox* ShowNotice(const QString& text, const QString& title) {
    if (MsgBoxHandler h = handler()) {
        h(text, MsgButtons::Notice, title);
        return nullptr;
    }
    auto* box = new QMessageBox;
    SetUpBox(*box, text, title);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    PlaceAmongOpenNotices(*box);
    box->show();
    return box;
}

}  // namespace

MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title) {
    // A copy: the handler may replace itself while it runs.
    if (MsgBoxHandler h = handler()) return h(text, buttons, title);
    return showRealBox(text, buttons, title);
}

void MsgNotice(const QString& text, const QString& title) { ShowNotice(text, title); }

void OwnedNotice::Show(const QString& text, const QString& title) {
    Close();
    box_ = ShowNotice(text, title);
    if (!box_) handed_ = text;
}

void OwnedNotice::Close() {
    // Deleted once closed (the operator's OK does the same).
    if (box_) box_->close();
    box_.clear();
    if (!handed_) return;
    const QString text = *std::exchange(handed_, std::nullopt);
    if (NoticeCloseHandler h = closeHandler()) h(text);
}

void SetMsgBoxHandler(MsgBoxHandler h) { handler() = std::move(h); }

void SetNoticeCloseHandler(NoticeCloseHandler h) { closeHandler() = std::move(h); }
