#pragma once
// The program's one message function. Tests install a handler that reads the
// text and answers without a modal loop.
#include <QString>
#include <functional>

// Notice: an OK box that the caller does not wait for (MsgNotice).
enum class MsgButtons { Ok, YesNo, Notice };
enum class MsgResult { Ok, Yes, No };

inline const QString ProgramTitle = QStringLiteral("TAMBRIX");

// Shows text in an application-modal box and returns the button pressed.
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                 const QString& title = ProgramTitle);

// Shows text in a box with an OK button that holds nothing: the caller goes
// on at once and the box stays until the operator closes it. A handler gets
// it with MsgButtons::Notice.
void MsgNotice(const QString& text, const QString& title = ProgramTitle);

using MsgBoxHandler =
    std::function<MsgResult(const QString& text, MsgButtons buttons, const QString& title)>;

// Replaces the real box; nullptr goes back to it.
void SetMsgBoxHandler(MsgBoxHandler h);
