#pragma once
// Where the program lives and how it ends; tests replace both.
#include <QString>
#include <functional>

// The folder of the running executable (records live in its "db" folder).
QString ProgramFolder();
void SetProgramFolderForTesting(const QString& folder);  // empty: back to the real one

// Ends the program at once: nothing of the program runs after it.
[[noreturn]] void EndProgram();
// Tests install a handler that records the end and throws or returns control.
void SetEndProgramHandler(std::function<void()> h);
