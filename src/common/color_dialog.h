#pragma once
// The program's colour dialog. Tests install a handler that answers without
// a modal loop.
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// Shows the full colour dialog (custom colours included), starting on
// `initial` (red in the lowest byte). The chosen colour, or nothing when the
// operator cancels.
std::optional<std::uint32_t> ColorDialog(std::uint32_t initial, QWidget* parent = nullptr);

using ColorDialogHandler = std::function<std::optional<std::uint32_t>(std::uint32_t initial)>;

// Replaces the real dialog; nullptr goes back to it.
void SetColorDialogHandler(ColorDialogHandler h);
