#pragma once
// The program's one message function. Tests install a handler that reads the
// text and answers without a modal loop.
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QMessageBox;

// Notice: an OK box that the caller does not wait for (MsgNotice).
enum class MsgButtons { Ok, YesNo, Notice };
enum class MsgResult { Ok, Yes, No };

inline const QString ProgramTitle = QStringLiteral("TAMBRIX");

// Shows text in an application-modal box and returns the button pressed.
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                 const QString& title = ProgramTitle);

// Shows text in a box with an OK button that holds nothing: the caller goes
// on at once and the box stays until the operator closes it. A handler gets
// it with MsgButtons::Notice. A notice opened while others are open is
// placed so that every one of them can be seen.
void MsgNotice(const QString& text, const QString& title = ProgramTitle);

// A notice whose owner closes it once what it says is no longer true, and at
// the latest when the owner lets go of it.
class OwnedNotice {
public:
    OwnedNotice() = default;
    ~OwnedNotice() { Close(); }
    OwnedNotice(const OwnedNotice&) = delete;
    OwnedNotice& operator=(const OwnedNotice&) = delete;

    // Shows text as MsgNotice does, in place of what this notice showed.
    void Show(const QString& text, const QString& title = ProgramTitle);
    // Closes the box unless the operator already has; a close handler hears it.
    void Close();

private:
    QPointer<QMessageBox> box_;
    // The text a handler was shown, until the notice is closed.
    std::optional<QString> handed_;
};

using MsgBoxHandler =
    std::function<MsgResult(const QString& text, MsgButtons buttons, const QString& title)>;

// Replaces the real box; nullptr goes back to it.
void SetMsgBoxHandler(MsgBoxHandler h);

// Hears the closing of an owned notice that a handler was shown, by its text.
using NoticeCloseHandler = std::function<void(const QString& text)>;
void SetNoticeCloseHandler(NoticeCloseHandler h);
