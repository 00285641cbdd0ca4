/*
 * Returns the operator's colour as the program's colour integer, either from a handler installed
 * with SetColorDialogHandler or from Qt's colour dialog, converting to and from QColor.
 */
#include "common/color_dialog.h"

#include <QColorDialog>

#include "common/vbcolor.h"

namespace {

ColorDialogHandler& handler() {
    static ColorDialogHandler h;
    return h;
}

}  // namespace

std::optional<std::uint32_t> ColorDialog(std::uint32_t initial, QWidget* parent) {
    // A copy: the handler may replace itself while it runs.
    if (ColorDialogHandler h = handler()) return h(initial);
    const QColor chosen = QColorDialog::getColor(VbToQColor(initial), parent);
    // QColorDialog::getColor returns an invalid colour on Cancel, so that becomes nothing.
    if (!chosen.isValid()) return std::nullopt;
    return QColorToVb(chosen);
}

void SetColorDialogHandler(ColorDialogHandler h) { handler() = std::move(h); }
