/*
 * Asks for a file name to save to, either from an installed handler or from a QFileDialog built
 * from the spec. Both answers then go through the same empty-name and suffix rules.
 */
#include "common/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>


namespace {

// A function-local static, so the handler starts empty.
SaveFileHandler& saveHandler() {
    static SaveFileHandler h;
    return h;
}

std::optional<QString> RealSaveDialog(QWidget* parent, const SaveFileDialogSpec& spec) {
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(spec.defaultSuffix);
    dlg.setNameFilter(spec.filter);
    // The spec asks for confirmation, while Qt's option turns it off, hence the negation.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !spec.confirmOverwrite);
    if (!spec.fileName.isEmpty()) dlg.selectFile(spec.fileName);
    // A dialog accepted with no file selected counts as Cancel.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> AskSaveFileName(QWidget* parent, const SaveFileDialogSpec& spec) {
    const SaveFileHandler h = saveHandler();
    std::optional<QString> name = h ? h(spec) : RealSaveDialog(parent, spec);
    if (!name || name->isEmpty()) return std::nullopt;
    // With suffix "csv", "report" becomes "report.csv" while "report.txt" keeps its own suffix.
    if (!spec.defaultSuffix.isEmpty() && QFileInfo(*name).suffix().isEmpty())
        *name += QLatin1Char('.') + spec.defaultSuffix;
    return name;
}

void SetSaveFileHandler(SaveFileHandler h) { saveHandler() = std::move(h); }
