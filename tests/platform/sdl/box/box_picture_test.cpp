// The failure box's picture, drawn into pixels of the test's own on the fonts this machine has:
// the lines a person reads (caption, message, cause), and where their ink falls.
#include "platform/sdl/box/box_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::BoxPicture;
using platform::BoxTexts;

std::u32string Text(std::string_view utf8)
{
    std::u32string text;
    for (const char c : utf8) {
        text += static_cast<char32_t>(static_cast<unsigned char>(c));
    }
    return text;
}

std::u32string Joined(const std::vector<std::u32string>& lines)
{
    std::u32string joined;
    for (const std::u32string& line : lines) {
        joined += joined.empty() ? line : U" " + line;
    }
    return joined;
}

const std::string Loader = "lumiblend: cannot load bmp1.bmp from /home/me/pictures: no such file";
const std::string Short = "lumiblend: cannot load bmp1.bmp: no such file";

// The caption the program gave, or the program's name in its place; the cause under the
// message, whole where it fits, a few lines at most, and not at all where no line is left.
TEST(BoxPicture, ReadsTheCaptionTheMessageAndTheCause)
{
    const std::vector<std::string> longCause(6, Loader);
    const struct {
        const char* name;
        BoxTexts texts;
        int width, height;
        std::u32string caption;
        std::size_t causeLines; // 0: none shown
    } cases[] = {
        {"no caption", {"", "DirectDraw failed", {Short}, true}, 1280, 1024, U"Lumiblend", 1},
        {"the program's caption", {"Error", "DirectDraw failed", {}, true}, 1280, 1024, U"Error", 0},
        {"a narrow output wraps the cause",
         {"", "DirectDraw failed", {Loader}, false},
         400,
         300,
         U"Lumiblend",
         2},
        {"six lines are cut to a few",
         {"", "DirectDraw failed", longCause, false},
         1280,
         1024,
         U"Lumiblend",
         static_cast<std::size_t>(platform::CauseLinesShown)},
        {"no room below the message", {"", "DirectDraw failed", {Loader}, false}, 640, 60, U"Lumiblend", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxPicture box;
        std::string error;
        ASSERT_TRUE(box.Open(c.texts, error)) << error;
        ASSERT_TRUE(box.LayOut(c.width, c.height, error)) << error;
        EXPECT_EQ(box.CaptionLine(), c.caption);
        EXPECT_EQ(Joined(box.MessageLines()), U"DirectDraw failed");
        if (c.causeLines == 0) {
            EXPECT_TRUE(box.CauseLines().empty());
        } else if (c.causeLines == 1) {
            EXPECT_EQ(box.CauseLines(), std::vector<std::u32string>{Text(Short)});
        } else {
            EXPECT_EQ(box.CauseLines().size(), c.causeLines);
            EXPECT_TRUE(Joined(box.CauseLines()).starts_with(U"lumiblend: cannot load bmp1.bmp"));
        }
    }
}

// In the pixels: the message's dark ink, then under it the cause's lighter ink, and none of the
// cause's where there is none; nothing drawn outside the view.
TEST(BoxPicture, DrawsTheCauseUnderTheMessage)
{
    constexpr int Width = 1280;
    constexpr int Height = 1024;
    constexpr std::uint32_t Guard = 0x12345678;
    for (const bool withCause : {true, false}) {
        SCOPED_TRACE(withCause ? "with a cause" : "without one");
        BoxPicture box;
        std::string error;
        BoxTexts texts{"", "DirectDraw failed", {}, true};
        if (withCause) {
            texts.cause = {Loader};
        }
        ASSERT_TRUE(box.Open(texts, error)) << error;
        ASSERT_TRUE(box.LayOut(Width, Height, error)) << error;
        // A row of guard pixels after each row of the view.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>((Width + 1) * Height), Guard);
        const platform::PixelView<std::uint32_t> view{pixels.data(), (Width + 1) * 4, Width, Height, {}};
        box.Draw(view, platform::WindowFormat{}, platform::ButtonLook::Normal);

        int darkestRow = -1;
        int lastCauseRow = -1;
        for (int y = 0; y < Height; ++y) {
            EXPECT_EQ(view.At(Width, y), Guard);
            for (int x = 0; x < Width; ++x) {
                const std::uint32_t pixel = view.At(x, y) & 0xFFFFFF;
                if (pixel == 0x161616) {
                    darkestRow = y;
                }
                if (pixel == 0x5A4632) {
                    lastCauseRow = y;
                }
            }
        }
        const platform::BoxLayout& layout = box.Layout();
        ASSERT_GE(darkestRow, layout.text.y);
        if (withCause) {
            EXPECT_GT(lastCauseRow, layout.text.y + box.Layout().text.height / 2);
            EXPECT_LT(lastCauseRow, layout.text.y + layout.text.height);
        } else {
            EXPECT_EQ(lastCauseRow, -1);
        }
    }
}

} // namespace
