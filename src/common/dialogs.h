#pragma once
// The save-file dialog (the colour dialog is common/color_dialog.h). Tests
// install a handler that answers in place of the operator, without a modal loop.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct SaveFileDialogSpec {
    QString defaultSuffix;          // added to a name typed without one
    QString filter;                 // e.g. "*.csv"
    QString fileName;               // the name the dialog opens with
    bool confirmOverwrite = true;   // ask before an existing file is replaced
};

// The full name chosen, with the default suffix when it had none; nothing on
// Cancel.
std::optional<QString> AskSaveFileName(QWidget* parent, const SaveFileDialogSpec& spec);

// A handler gets what the dialog would show and returns the operator's answer.
using SaveFileHandler = std::function<std::optional<QString>(const SaveFileDialogSpec& spec)>;
// nullptr goes back to the real dialogs.
void SetSaveFileHandler(SaveFileHandler h);
