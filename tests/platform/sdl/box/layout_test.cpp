/*
 * Checks the box's geometry with plain numbers, needing neither a font nor a window. The steps
 * feed one another: the output's size gives the letter size, that and the line height give the
 * room for text, and a content within that room is laid out into rectangles. Letter sizes are
 * checked exactly, while the rectangles are checked mainly by how they lie to one another, so
 * spacing can change without breaking the tests.
 */
#include "platform/sdl/box/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using platform::BoxContent;
using platform::BoxLayout;
using platform::BoxRect;

// Edges may touch, so a rectangle is inside itself. One with no width must still have its corner
// within the outer one, which is what is asked of the icon when there is none.
bool Inside(const BoxRect& inner, const BoxRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(BoxFontPixels, FollowsTheOutputsHeightWithinBounds)
{
    // The least size is 13, even for an output of 0x0, and the greatest 96. Width counts too:
    // 1080x1920 is the taller output but gets 19, where 1920x1080 gets 25.
    const struct {
        int width, height, pixels;
    } cases[] = {
        {1280, 1024, 22}, {1920, 1080, 25}, {3840, 2160, 51},     {640, 480, 13},
        {1080, 1920, 19}, {0, 0, 13},       {100000, 100000, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(platform::BoxFontPixels(c.width, c.height), c.pixels);
    }
}

// The parts of a box as large as the room allows, for the outputs the program meets: all inside
// the output, centred, in their order from top to bottom, and none over another.
TEST(LayOutBox, TheFullestBoxFitsCentredWithItsPartsInOrder)
{
    const struct {
        int width, height;
    } outputs[] = {{1280, 1024}, {1920, 1080}, {640, 480}, {320, 200}, {3840, 2160}, {1080, 1920}};
    for (const auto& output : outputs) {
        for (const bool icon : {false, true}) {
            for (const bool full : {false, true}) {
                SCOPED_TRACE(testing::Message() << output.width << "x" << output.height
                                                << (icon ? " icon" : "") << (full ? " full" : " short"));
                const int pixels = platform::BoxFontPixels(output.width, output.height);
                // Stands in for a font's line height, rounded down: 22 pixels give 27.
                const int lineHeight = pixels * 5 / 4;
                // The room must be asked for with the same icon flag as the content below; text
                // that fills the room of a box without an icon need not fit beside one.
                const platform::BoxTextRoom room =
                    platform::RoomForText(output.width, output.height, pixels, lineHeight, icon);
                BoxContent content;
                content.fontPixels = pixels;
                content.lineHeight = lineHeight;
                // Two extremes: text and caption that take all the room, or one line three letter
                // sizes wide with no caption.
                content.textWidth = full ? room.maxWidth : pixels * 3;
                content.lineCount = full ? room.maxLines : 1;
                content.captionWidth = full ? room.maxCaptionWidth : 0;
                content.buttonLabelWidth = pixels;
                content.icon = icon;
                const BoxLayout layout = platform::LayOutBox(output.width, output.height, content);

                EXPECT_TRUE(Inside(layout.box, {0, 0, output.width, output.height}));
                // The margins on both sides may differ by one pixel, since an odd remainder cannot
                // be halved: 779 left over splits into 389 and 390.
                EXPECT_LE(std::abs(layout.box.x - (output.width - layout.box.x - layout.box.width)), 1);
                EXPECT_LE(std::abs(layout.box.y - (output.height - layout.box.y - layout.box.height)), 1);
                for (const BoxRect& part : {layout.title, layout.text, layout.button, layout.icon}) {
                    EXPECT_TRUE(Inside(part, layout.box));
                }
                EXPECT_TRUE(Inside(layout.caption, layout.title));
                EXPECT_EQ(layout.text.width, content.textWidth);
                EXPECT_EQ(layout.text.height, content.lineCount * lineHeight);
                // Parts may touch but not overlap, so each starts at or after the end of the one
                // above.
                EXPECT_GE(layout.text.y, layout.title.y + layout.title.height);
                EXPECT_GE(layout.button.y, layout.text.y + layout.text.height);
                EXPECT_GE(layout.button.width, content.buttonLabelWidth);
                EXPECT_GE(layout.button.height, lineHeight);
                EXPECT_LE(std::abs(layout.button.x - layout.box.x -
                                   (layout.box.x + layout.box.width - layout.button.x - layout.button.width)),
                          1);
                if (icon) {
                    EXPECT_GT(layout.icon.width, 0);
                    // The icon stands wholly to the left of the text and ends above the button.
                    EXPECT_LE(layout.icon.x + layout.icon.width, layout.text.x);
                    EXPECT_LE(layout.icon.y + layout.icon.height, layout.button.y);
                } else {
                    EXPECT_EQ(layout.icon.width, 0);
                }
                // A short message still gets a box a person takes for one, not a sliver.
                EXPECT_GE(layout.box.width, std::min(pixels * 16, output.width - 2 * pixels));
            }
        }
    }
}

} // namespace
