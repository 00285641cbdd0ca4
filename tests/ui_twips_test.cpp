// The twips adapter: design sizes in twips to pixels and back.
#include <gtest/gtest.h>

#include "common/twips.h"

namespace {

TEST(Twips, FifteenTwipsPerPixelHalvesToEven) {
    struct Case {
        double twips;
        int px;
    };
    // At 15 twips per pixel, halves round to the even pixel: 22.5 is 1.5 px and gives 2, 37.5 is
    // 2.5 px and gives 2, 52.5 is 3.5 px and gives 4, and -37.5 gives -2.
    const Case cases[] = {{0, 0},       {15, 1},       {7, 0},         {8, 1},      {22.5, 2},
                          {37.5, 2},    {52.5, 4},     {1440, 96},     {7455, 497}, {5175, 345},
                          {2587.5, 172}, {-22.5, -2},  {-37.5, -2}};
    for (const Case& c : cases) EXPECT_EQ(Tw(c.twips), c.px) << c.twips;
    EXPECT_EQ(TwipsOf(497), 7455.0);
    EXPECT_EQ(TwipsOf(0), 0.0);
    EXPECT_EQ(Tw(TwipsOf(123)), 123);
}

}  // namespace
