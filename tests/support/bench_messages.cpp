/*
 * Installs a message box handler that prints each message's text to standard error and answers it
 * with OK.
 */
#include "support/bench_messages.h"

#include <cstdio>

#include "common/msgbox.h"

void EchoMessagesToStderr() {
    SetMsgBoxHandler([](const QString& text, MsgButtons, const QString&) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MsgResult::Ok;
    });
}
