#pragma once
// The program's one message function. Tests install a handler that reads the
// text and answers without a modal loop.
#include <QString>
#include <functional>

enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

inline const QString ProgramTitle = QStringLiteral("TAMBRIX");

// Shows text in an application-modal box and returns the button pressed.
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                 const QString& title = ProgramTitle);

using MsgBoxHandler =
    std::function<MsgResult(const QString& text, MsgButtons buttons, const QString& title)>;

// Replaces the real box; nullptr goes back to it.
void SetMsgBoxHandler(MsgBoxHandler h);
