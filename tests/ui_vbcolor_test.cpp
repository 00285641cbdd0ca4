// The colour adapter: colours with red in the lowest byte, and the button face.
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <cstdint>
#include <gtest/gtest.h>

#include "common/vbcolor.h"

namespace {

TEST(VbColor, RedIsTheLowestByte) {
    static_assert(VbRGB(255, 0, 0) == 0x0000FFu);
    static_assert(VbRGB(0, 255, 0) == 0x00FF00u);
    static_assert(VbRGB(0, 0, 255) == 0xFF0000u);
    EXPECT_EQ(VbToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(VbToQColor(8421376u), QColor(0, 128, 128));  // &H808000
    EXPECT_EQ(QColorToVb(QColor(1, 2, 3)), 0x030201u);
    EXPECT_EQ(QColorToVb(QColor::fromHsv(0, 255, 255)), 255u);  // from any colour model
    for (std::uint32_t v : {0u, 255u, 32768u, 8421376u, 12632256u, 16777215u, 0x123456u})
        EXPECT_EQ(QColorToVb(VbToQColor(v)), v);
}

TEST(VbColor, ButtonFaceIsThePalettesButtonColour) {
    EXPECT_EQ(VbButtonFace, 0x8000000Fu);
    EXPECT_EQ(VbToQColor(VbButtonFace), QGuiApplication::palette().color(QPalette::Button));
}

}  // namespace
