// A notice: a box with the program's title and an OK button that the caller
// does not wait for.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <gtest/gtest.h>

#include "common/msgbox.h"

namespace {

QMessageBox* ShownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

TEST(Notice, ShowsAModelessBoxAndReturnsAtOnce) {
    SetMsgBoxHandler(nullptr);
    // A modal box would not return here until someone closed it.
    MsgNotice(QStringLiteral("TB240001 stands still."));
    QPointer<QMessageBox> box = ShownBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "TAMBRIX");
    EXPECT_EQ(box->text(), "TB240001 stands still.");
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // OK closes it, and nothing of it is left.
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(Notice, AHandlerReadsItAsANotice) {
    QString seen, title;
    MsgButtons buttons = MsgButtons::Ok;
    SetMsgBoxHandler([&](const QString& text, MsgButtons b, const QString& t) {
        seen = text;
        buttons = b;
        title = t;
        return MsgResult::Ok;
    });
    MsgNotice(QStringLiteral("TB240002 stands still."));
    SetMsgBoxHandler(nullptr);
    EXPECT_EQ(seen, "TB240002 stands still.");
    EXPECT_EQ(buttons, MsgButtons::Notice);
    EXPECT_EQ(title, "TAMBRIX");
    EXPECT_EQ(ShownBox(), nullptr);
}

}  // namespace
