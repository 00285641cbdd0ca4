// The message function: a handler answers in place of the box, and without
// one the real box is shown modal.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

#include "common/msgbox.h"

namespace {

// One call as the handler received it, kept so the test can check text, buttons and title after
// the calls have returned.
struct Shown {
    QString text;
    MsgButtons buttons;
    QString title;
};

class Messages : public ::testing::Test {
protected:
    // Clears the handler after each test, because a handler captures that test's locals by
    // reference and must not be called once they are gone; the next test then starts with the real
    // box.
    void TearDown() override { SetMsgBoxHandler(nullptr); }
};

TEST_F(Messages, AHandlerReadsTheTextAndAnswers) {
    std::vector<Shown> shown;
    MsgResult answer = MsgResult::Ok;
    // The handler reads answer by reference, so changing answer between calls changes what the
    // next MsgBox returns without installing a new handler.
    SetMsgBoxHandler([&](const QString& text, MsgButtons b, const QString& title) {
        shown.push_back({text, b, title});
        return answer;
    });
    // The one-argument call is expected to use Ok buttons and the title "TAMBRIX", while the next
    // call's explicit empty title stays empty.
    EXPECT_EQ(MsgBox("End of Job."), MsgResult::Ok);
    answer = MsgResult::No;
    EXPECT_EQ(MsgBox("Delete?", MsgButtons::YesNo, QString()), MsgResult::No);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "End of Job.");
    EXPECT_EQ(shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(shown[0].title, "TAMBRIX");
    EXPECT_EQ(shown[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(shown[1].title, "");
}

// MsgBox must cope with the running handler replacing itself: the first call still returns the old
// handler's No, the second reaches the new handler's Yes, and the old one runs only once.
TEST_F(Messages, AHandlerMayReplaceItselfWhileRunning) {
    int first = 0;
    SetMsgBoxHandler([&](const QString&, MsgButtons, const QString&) {
        ++first;
        SetMsgBoxHandler([](const QString&, MsgButtons, const QString&) { return MsgResult::Yes; });
        return MsgResult::No;
    });
    EXPECT_EQ(MsgBox("a", MsgButtons::YesNo), MsgResult::No);
    EXPECT_EQ(MsgBox("b", MsgButtons::YesNo), MsgResult::Yes);
    EXPECT_EQ(first, 1);
}

// Without a handler the real box is shown modal; a timer plays the operator.
MsgResult answerRealBox(const QString& text, MsgButtons buttons, const QString& title,
                        QMessageBox::StandardButton press, QString* seenTitle, QString* seenText,
                        QMessageBox::StandardButtons* seenButtons, bool* seenModal) {
    // The timer's timeouts are delivered by the modal loop MsgBox runs, so it polls every 5 ms for
    // the active modal QMessageBox while the box is up.
    QTimer poll;
    poll.setInterval(5);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // 400 tries at 5 ms is 2 s; then any QMessageBox among the top-level widgets is closed
            // with done(0), so a box that never became the active modal widget cannot hang the
            // test.
            if (++tries > 400)  // no box after 2 s: stop waiting
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(w)) b->done(0);
            return;
        }
        // Polling stops before the click so the timer cannot fire again into a later box.
        poll.stop();
        *seenTitle = box->windowTitle();
        *seenText = box->text();
        *seenButtons = box->standardButtons();
        *seenModal = box->windowModality() == Qt::ApplicationModal;
        // Clicking the chosen standard button ends the modal loop, and MsgBox returns the matching
        // MsgResult.
        box->button(press)->click();
    });
    poll.start();
    // The timer is started first because MsgBox blocks until a button is clicked.
    return MsgBox(text, buttons, title);
}

TEST_F(Messages, WithoutAHandlerTheRealBoxIsShown) {
    QString title, text;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    EXPECT_EQ(answerRealBox("Setting complete!", MsgButtons::Ok, ProgramTitle, QMessageBox::Ok, &title,
                            &text, &buttons, &modal),
              MsgResult::Ok);
    EXPECT_EQ(title, "TAMBRIX");
    EXPECT_EQ(text, "Setting complete!");
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(modal);

    // The same Yes/No box is answered once with No and once with Yes, so both buttons map back to
    // their results.
    EXPECT_EQ(answerRealBox("Delete?", MsgButtons::YesNo, QString(), QMessageBox::No, &title, &text,
                            &buttons, &modal),
              MsgResult::No);
    EXPECT_EQ(title, "");
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(answerRealBox("Delete?", MsgButtons::YesNo, QString(), QMessageBox::Yes, &title, &text,
                            &buttons, &modal),
              MsgResult::Yes);
}

}  // namespace
