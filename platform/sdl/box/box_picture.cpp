/*
 * The picture is prepared once per size and then painted as often as needed. Opening decodes the
 * texts and settles on one font for all of them; laying out wraps and limits the lines, fixes
 * every rectangle and turns the text into coverage maps. Drawing needs no font: it fills
 * rectangles and blends those maps over them, so only the button's look differs between two
 * paintings of one layout. The lines, the rectangles and the coverage must therefore come from the
 * same layout pass.
 */
#include "platform/sdl/box/box_picture.h"

#include "platform/sdl/box/text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace platform {

namespace {

constexpr Rgb8 Backdrop{0, 0, 0};
constexpr Rgb8 Frame{0x70, 0x70, 0x70};
constexpr Rgb8 Face{0xF4, 0xF4, 0xF4};
constexpr Rgb8 TitleBand{0xDC, 0xE1, 0xE8};
constexpr Rgb8 Ink{0x16, 0x16, 0x16};
// The cause is the platform's word, under the program's: set apart by a lighter, warmer ink than the message's.
constexpr Rgb8 CauseInk{0x5A, 0x46, 0x32};
constexpr Rgb8 ButtonFace{0xE1, 0xE1, 0xE1};
constexpr Rgb8 ButtonHover{0xE5, 0xF1, 0xFB};
constexpr Rgb8 ButtonPressed{0xCC, 0xE4, 0xF7};
constexpr Rgb8 ButtonFrame{0x00, 0x78, 0xD7}; // the default button's
constexpr Rgb8 ErrorRed{0xC4, 0x2B, 0x1C};
constexpr Rgb8 White{0xFF, 0xFF, 0xFF};

constexpr std::string_view ProgramName = "Lumiblend";

// Drawing into the target, everything clipped to it.
class Painter {
public:
    Painter(PixelView<std::uint32_t> target, const WindowFormat& format) : target_(target), format_(format) {}

    void Fill(const BoxRect& rect, Rgb8 colour) const
    {
        const std::uint32_t pixel = WindowPixel(colour, format_);
        const int left = std::max(rect.x, 0);
        const int right = std::min(rect.x + rect.width, target_.width);
        // An empty span must stop here, because std::fill needs its start not to lie past its end.
        // For x = -5 and width 20 on a target 10 wide, left is 0 and right is 10; for x = 12, left
        // is 12 and right is 10, so nothing is drawn. Rows need no such test, as the loop then
        // simply does not run.
        if (left >= right) {
            return;
        }
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, target_.height); ++y) {
            std::fill(target_.Row(y) + left, target_.Row(y) + right, pixel);
        }
    }

    // A rectangle edged `thickness` pixels deep in one colour and filled with another.
    void Framed(const BoxRect& rect, int thickness, Rgb8 edge, Rgb8 inside) const
    {
        // The inside is painted over the middle of the edge colour. When the thickness takes up
        // the whole width or height, the inner rectangle is empty or negative, Fill draws nothing
        // and the edge colour remains.
        Fill(rect, edge);
        Fill(
            {rect.x + thickness, rect.y + thickness, rect.width - 2 * thickness, rect.height - 2 * thickness},
            inside);
    }

    // `colour` over the pixel at `alpha` (0 to 255).
    void Blend(int x, int y, Rgb8 colour, int alpha) const
    {
        // This test does the clipping for Ink and ErrorIcon, which pass coordinates on without
        // checking them.
        if (alpha <= 0 || x < 0 || y < 0 || x >= target_.width || y >= target_.height) {
            return;
        }
        std::uint32_t& pixel = target_.At(x, y);
        const auto mix = [alpha](int below, int over) {
            // Adding 127 rounds to the nearest value. Ink 22 over face 244 at alpha 128 gives (244
            // * 127 + 22 * 128 + 127) / 255 = 133; alpha 255 gives exactly the new colour.
            return static_cast<std::uint8_t>((below * (255 - alpha) + over * alpha + 127) / 255);
        };
        const auto channel = [&](int shift) { return static_cast<int>(pixel >> shift & 0xFF); };
        pixel = WindowPixel({mix(channel(format_.redShift), colour.red),
                             mix(channel(format_.greenShift), colour.green),
                             mix(channel(format_.blueShift), colour.blue)},
                            format_);
    }

    // Text's coverage in one colour, its top-left corner at x, y.
    void Ink(const Coverage& coverage, int x, int y, Rgb8 colour) const
    {
        for (int row = 0; row < coverage.height; ++row) {
            for (int column = 0; column < coverage.width; ++column) {
                // The coverage is stored row by row, with one alpha value per pixel.
                Blend(
                    x + column, y + row, colour,
                    coverage.alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(coverage.width) +
                                   static_cast<std::size_t>(column)]);
            }
        }
    }

    // The error icon: a red disc with a white cross, their edges smoothed over one pixel so the
    // disc is round at any size.
    void ErrorIcon(const BoxRect& place) const
    {
        // The radius comes from the width and also places the centre vertically, so the icon's
        // place is expected to be square.
        const double radius = place.width / 2.0;
        const double arm = radius * 0.45 * std::sqrt(2.0); // half a bar's length
        // The floor of 1.0 keeps the bars about two pixels wide on small icons. At a width of 40
        // the radius is 20, half is 1.8 and arm is about 12.7.
        const double half = std::max(radius * 0.09, 1.0);  // half a bar's width
        const auto cover = [](double inside) {
            // The argument is the distance inside an edge, negative outside it: 0.5 or more gives
            // 255, 0 gives 127, and -0.5 or less gives 0.
            return static_cast<int>(std::clamp(inside + 0.5, 0.0, 1.0) * 255);
        };
        for (int y = place.y; y < place.y + place.height; ++y) {
            for (int x = place.x; x < place.x + place.width; ++x) {
                // Distances are taken from the pixel's centre, hence the added 0.5.
                const double dx = x + 0.5 - (place.x + radius);
                const double dy = y + 0.5 - (place.y + radius);
                Blend(x, y, ErrorRed, cover(radius - std::hypot(dx, dy)));
                // Each bar at 45 degrees: how far the pixel is across it and along it.
                const double down = std::abs(dx - dy) / std::sqrt(2.0);
                const double up = std::abs(dx + dy) / std::sqrt(2.0);
                // The smaller cover keeps a pixel within both the width and the length of one bar;
                // the larger joins the two bars into one cross. It is blended after the red, so
                // its soft edges mix with the disc.
                Blend(x, y, White,
                      std::max(std::min(cover(half - down), cover(arm - up)),
                               std::min(cover(half - up), cover(arm - down))));
            }
        }
    }

private:
    PixelView<std::uint32_t> target_;
    WindowFormat format_;
};

std::u32string Joined(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines) {
        // The newline goes only between lines, so empty lines at the start add nothing, while one
        // in the middle stays as a blank line.
        joined += joined.empty() ? line : "\n" + line;
    }
    return DecodeUtf8(joined);
}

} // namespace

bool BoxPicture::Open(const BoxTexts& texts, std::string& error)
{
    caption_ = DecodeUtf8(texts.caption.empty() ? ProgramName : std::string_view(texts.caption));
    text_ = DecodeUtf8(texts.text);
    cause_ = Joined(texts.cause);
    isError_ = texts.isError;
    // The button's label is part of the search because it is drawn with the same font.
    if (FindFontCovering(text_ + caption_ + cause_ + U"OK", font_, error)) {
        return true;
    }
    // Clearing the cause before the second search also makes LayOut skip it.
    cause_.clear();
    return FindFontCovering(text_ + caption_ + U"OK", font_, error);
}

bool BoxPicture::LayOut(int width, int height, std::string& error)
{
    width_ = width;
    height_ = height;
    BoxFont font;
    const int fontPixels = BoxFontPixels(width, height);
    if (!font.Open(font_, fontPixels, error)) {
        return false;
    }
    lineHeight_ = font.LineHeight();
    const MeasureLine measure = [&font](std::u32string_view line) { return font.Measure(line); };
    // The font search does not ask for the ellipsis character, so the chosen font may lack it.
    const std::u32string_view ellipsis = font.Has(U'…') ? U"…" : U"...";
    const BoxTextRoom room = RoomForText(width, height, fontPixels, lineHeight_, isError_);
    messageLines_ = WrapText(text_, room.maxWidth, measure);
    LimitLines(messageLines_, room.maxLines, room.maxWidth, ellipsis, measure);
    // The cause goes under the message, a line apart, in the room the message leaves.
    const int causeRoom =
        std::min(CauseLinesShown, room.maxLines - static_cast<int>(messageLines_.size()) - 1);
    // Cleared first, so that a smaller output does not keep the cause lines of an earlier layout.
    causeLines_.clear();
    // With room for 10 lines and a message of 7, the cause gets min(4, 10 - 7 - 1) = 2 lines; a
    // message of 9 or more leaves it none.
    if (!cause_.empty() && causeRoom > 0) {
        causeLines_ = WrapText(cause_, room.maxWidth, measure);
        LimitLines(causeLines_, causeRoom, room.maxWidth, ellipsis, measure);
    }
    std::vector<std::u32string> captionLines = WrapText(caption_, room.maxCaptionWidth, measure);
    LimitLines(captionLines, 1, room.maxCaptionWidth, ellipsis, measure);
    captionLine_ = captionLines.empty() ? std::u32string() : captionLines.front();
    const std::vector<std::u32string> label{U"OK"};

    BoxContent content;
    content.fontPixels = fontPixels;
    content.lineHeight = lineHeight_;
    // The extra line is the gap above the cause: 3 message lines and 2 cause lines count as 6, and
    // 3 without a cause stay 3.
    content.lineCount =
        static_cast<int>(messageLines_.size() + (causeLines_.empty() ? 0 : causeLines_.size() + 1));
    for (const auto* lines : {&messageLines_, &causeLines_}) {
        for (const std::u32string& line : *lines) {
            content.textWidth = std::max(content.textWidth, font.Measure(line));
        }
    }
    content.captionWidth = font.Measure(captionLine_);
    content.buttonLabelWidth = font.Measure(label.front());
    content.icon = isError_;
    layout_ = LayOutBox(width, height, content);

    const int textWidth = std::max(content.textWidth, 1);
    messageInk_ = font.Draw(messageLines_, textWidth);
    // Done even without cause lines, since Draw paints this coverage unconditionally and an older
    // one must not remain.
    causeInk_ = font.Draw(causeLines_, textWidth);
    captionInk_ = font.Draw({captionLine_}, std::max(content.captionWidth, 1));
    labelInk_ = font.Draw(label, content.buttonLabelWidth);
    const BoxRect& button = layout_.button;
    labelPlace_ = {button.x + (button.width - content.buttonLabelWidth) / 2,
                   button.y + (button.height - lineHeight_) / 2, content.buttonLabelWidth, lineHeight_};
    return true;
}

void BoxPicture::Draw(PixelView<std::uint32_t> target, const WindowFormat& format, ButtonLook look) const
{
    const Painter paint(target, format);
    // The painting goes from back to front, because text and icon blend with the pixels already
    // there.
    paint.Fill({0, 0, target.width, target.height}, Backdrop);
    paint.Framed(layout_.box, layout_.border, Frame, Face);
    paint.Fill(layout_.title, TitleBand);
    // A hairline between the band and the message.
    paint.Fill({layout_.title.x, layout_.title.y + layout_.title.height - layout_.border, layout_.title.width,
                layout_.border},
               Frame);
    if (isError_) {
        paint.ErrorIcon(layout_.icon);
    }
    const Rgb8 face = look == ButtonLook::Pressed ? ButtonPressed
                      : look == ButtonLook::Hover ? ButtonHover
                                                  : ButtonFace;
    paint.Framed(layout_.button, 2 * layout_.buttonBorder, ButtonFrame, face);
    paint.Ink(captionInk_, layout_.caption.x, layout_.caption.y, Ink);
    paint.Ink(messageInk_, layout_.text.x, layout_.text.y, Ink);
    // Skips the message and the blank line counted in LayOut: after 3 lines of height 20, the
    // cause starts 80 pixels below the text's top.
    paint.Ink(causeInk_, layout_.text.x,
              layout_.text.y + static_cast<int>(messageLines_.size() + 1) * lineHeight_, CauseInk);
    paint.Ink(labelInk_, labelPlace_.x, labelPlace_.y, Ink);
}

} // namespace platform
