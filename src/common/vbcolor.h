#pragma once
// Colours as the program stores them: 32-bit integers with red in the lowest
// byte, green in the next and blue in the third.
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QString>
#include <cstdint>

// The system's button-face colour.
inline constexpr std::uint32_t VbButtonFace = 0x8000000F;

inline constexpr std::uint32_t VbRGB(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) & 0xFF) | ((static_cast<std::uint32_t>(g) & 0xFF) << 8) |
           ((static_cast<std::uint32_t>(b) & 0xFF) << 16);
}

inline QColor VbToQColor(std::uint32_t vb) {
    if (vb == VbButtonFace) return QGuiApplication::palette().color(QPalette::Button);
    return QColor(static_cast<int>(vb & 0xFF), static_cast<int>((vb >> 8) & 0xFF),
                  static_cast<int>((vb >> 16) & 0xFF));
}

inline std::uint32_t QColorToVb(const QColor& c) {
    const QColor rgb = c.toRgb();
    return VbRGB(rgb.red(), rgb.green(), rgb.blue());
}

// A colour as a screen reader tells it: its hex value, #FF0000 for red.
inline QString VbColorText(std::uint32_t vb) { return VbToQColor(vb).name().toUpper(); }
