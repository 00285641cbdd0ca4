/*
 * Describes a stored colour as text: its uppercase hex value, with a name in front for the 16
 * basic colours.
 */
#include "common/vbcolor.h"

#include <array>
#include <utility>

QString ColorText(std::uint32_t vb) {
    static constexpr std::array<std::pair<std::uint32_t, const char*>, 16> kNames{{
        {VbRGB(0, 0, 0), "black"},        {VbRGB(128, 128, 128), "gray"},  {VbRGB(192, 192, 192), "silver"},
        {VbRGB(255, 255, 255), "white"},  {VbRGB(128, 0, 0), "maroon"},    {VbRGB(255, 0, 0), "red"},
        {VbRGB(128, 128, 0), "olive"},    {VbRGB(255, 255, 0), "yellow"},  {VbRGB(0, 128, 0), "green"},
        {VbRGB(0, 255, 0), "lime"},       {VbRGB(0, 128, 128), "teal"},    {VbRGB(0, 255, 255), "cyan"},
        {VbRGB(0, 0, 128), "navy"},       {VbRGB(0, 0, 255), "blue"},      {VbRGB(128, 0, 128), "purple"},
        {VbRGB(255, 0, 255), "magenta"},
    }};
    // VbButtonFace becomes the palette's button colour, so its hex follows the current palette,
    // and it matches no named entry.
    const QString hex = VbToQColor(vb).name(QColor::HexRgb).toUpper();
    for (const auto& [value, name] : kNames)
        if (value == vb) return QStringLiteral("%1, %2").arg(QLatin1String(name), hex);
    return hex;
}
