#include "platform/sdl/scaling.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ChooseScaling, FillsAsMuchAsTheAspectAllowsCentredAndCrisp)
{
    const struct {
        int outputWidth, outputHeight;
        int x, y, width, height;
        bool integer;
        int prescale;
    } cases[] = {
        {640, 480, 0, 0, 640, 480, true, 1},        // the picture's own size
        {1280, 1024, 0, 32, 1280, 960, true, 1},    // twice fills the width: bars above and below
        {2560, 1440, 320, 0, 1920, 1440, true, 1},  // three times fills the height
        {1920, 1080, 240, 0, 1440, 1080, false, 3}, // twice would leave a fifth unused: filtered
        {1366, 768, 171, 0, 1024, 768, false, 2},   // no whole multiple comes near
        {1920, 1200, 160, 0, 1600, 1200, false, 3},
        {1360, 1024, 40, 32, 1280, 960, true, 1}, // twice covers 89% of the fit: kept whole
        {1400, 1050, 0, 0, 1400, 1050, false, 3}, // twice covers 84% of it: filtered
        {320, 240, 0, 0, 320, 240, false, 1},     // smaller than the picture: filtered down
        {480, 1000, 0, 320, 480, 360, false, 1},  // a tall screen: width runs out first
    };
    for (const auto& c : cases) {
        const platform::PictureScaling s = platform::ChooseScaling(c.outputWidth, c.outputHeight, 640, 480);
        SCOPED_TRACE(testing::Message() << c.outputWidth << "x" << c.outputHeight);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.integer, c.integer);
        EXPECT_EQ(s.prescale, c.prescale);
    }
}

TEST(ChooseScaling, EmptyOutputOrPictureGivesNoPlace)
{
    for (const auto& sizes :
         {std::array{0, 480, 640, 480}, std::array{640, 480, 0, 480}, std::array{-1, 480, 640, 480}}) {
        const platform::PictureScaling s = platform::ChooseScaling(sizes[0], sizes[1], sizes[2], sizes[3]);
        EXPECT_EQ(s.width, 0);
        EXPECT_EQ(s.height, 0);
    }
}

} // namespace
