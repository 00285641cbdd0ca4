// A notice: a box with the program's title and an OK button that the caller
// does not wait for, placed so that every notice open can be seen, and closed
// by its owner once what it says is no longer true.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <gtest/gtest.h>
#include <memory>

#include "common/msgbox.h"

namespace {

QMessageBox* ShownBox(const QString& text = QString()) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && (text.isEmpty() || box->text() == text))
            return box;
    return nullptr;
}

void DeleteClosedBoxes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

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

// Boxes of one size would open on top of each other: each later one leaves
// the title bar and left edge of every earlier one still open in sight.
TEST(Notice, EachOpenNoticeKeepsItsTitleInSight) {
    SetMsgBoxHandler(nullptr);
    std::vector<std::unique_ptr<OwnedNotice>> owned;
    std::vector<QString> open;  // texts, in the order shown
    const auto show = [&](const QString& text) {
        owned.push_back(std::make_unique<OwnedNotice>());
        owned.back()->Show(text);
        open.push_back(text);
        for (std::size_t later = 1; later < open.size(); ++later)
            for (std::size_t earlier = 0; earlier < later; ++earlier) {
                SCOPED_TRACE((open[earlier] + " under " + open[later]).toStdString());
                const QMessageBox* e = ShownBox(open[earlier]);
                const QMessageBox* l = ShownBox(open[later]);
                ASSERT_TRUE(e && l);
                const int titleBar = e->style()->pixelMetric(QStyle::PM_TitleBarHeight);
                EXPECT_GE(l->frameGeometry().top(), e->frameGeometry().top() + titleBar);
                EXPECT_GE(l->frameGeometry().left(), e->frameGeometry().left() + titleBar);
            }
    };
    show(QStringLiteral("TB240001 stands still."));
    show(QStringLiteral("TB240002 stands still."));
    show(QStringLiteral("TB240003 stands still."));
    // The second closed, the next one still clears the third.
    owned[1]->Close();
    DeleteClosedBoxes();
    open.erase(open.begin() + 1);
    show(QStringLiteral("TB240004 stands still."));
    owned.clear();
    DeleteClosedBoxes();
    EXPECT_EQ(ShownBox(), nullptr);
}

// The owner closes the box, once; an OK of the operator before it changes nothing.
TEST(Notice, ItsOwnerClosesIt) {
    SetMsgBoxHandler(nullptr);
    {
        OwnedNotice notice;
        notice.Show(QStringLiteral("TB240001 stands still."));
        QPointer<QMessageBox> box = ShownBox();
        ASSERT_TRUE(box);
        notice.Close();
        DeleteClosedBoxes();
        EXPECT_TRUE(box.isNull());

        notice.Show(QStringLiteral("TB240001 stands still again."));
        box = ShownBox();
        ASSERT_TRUE(box);
        box->button(QMessageBox::Ok)->click();
        DeleteClosedBoxes();
        notice.Close();
        EXPECT_EQ(ShownBox(), nullptr);

        // An owner that lets go closes it too.
        notice.Show(QStringLiteral("TB240002 stands still."));
        ASSERT_TRUE(ShownBox());
    }
    DeleteClosedBoxes();
    EXPECT_EQ(ShownBox(), nullptr);
}

// A test's handler hears each owned notice close once, by its text.
TEST(Notice, AHandlerHearsTheOwnerCloseIt) {
    QStringList shown, closed;
    SetMsgBoxHandler([&](const QString& text, MsgButtons, const QString&) {
        shown << text;
        return MsgResult::Ok;
    });
    SetNoticeCloseHandler([&](const QString& text) { closed << text; });
    {
        OwnedNotice notice;
        notice.Show(QStringLiteral("TB240001 stands still."));
        notice.Close();
        notice.Close();
        notice.Show(QStringLiteral("TB240002 stands still."));
        // Shown again in its place: the earlier text is closed first.
        notice.Show(QStringLiteral("TB240002 still stands still."));
        EXPECT_EQ(closed, (QStringList{"TB240001 stands still.", "TB240002 stands still."}));
    }
    SetMsgBoxHandler(nullptr);
    SetNoticeCloseHandler(nullptr);
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(closed, (QStringList{"TB240001 stands still.", "TB240002 stands still.", "TB240002 still stands still."}));
    EXPECT_EQ(ShownBox(), nullptr);
}

}  // namespace
