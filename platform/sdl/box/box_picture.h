// The failure box as pixels, apart from any display library: laid out for an output of a given
// size and drawn into a block of 32-bit window pixels. The title band holds the caption
// ("Lumiblend" where the program passes none), under the program's message its cause as the
// platform's lines on standard error gave it, and an OK button below.
//
// How a screen shows the box (the SDL screen's is platform/sdl/failure_box.cpp):
//   1. Open() with the texts: it finds a font that has every character, or says why not.
//   2. LayOut() for the size of the window's pixels, and again whenever that size changes.
//   3. Draw() into the window's pixels, then show them; again whenever BoxInput says Redraw.
//   4. Its events as box_input.h's BoxEvent, pointer places relative to Layout().button in
//      output pixels, taken by a BoxInput made for that button's size.
//
// Dependencies: box/font, box/layout and box/text; the scaler's window pixel formats
// (platform/sdl/present) and platform/screen's pixel views.
#pragma once

#include "platform/screen/pixel_view.h"
#include "platform/sdl/box/box_input.h"
#include "platform/sdl/box/font.h"
#include "platform/sdl/box/layout.h"
#include "platform/sdl/present/picture_scaler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct BoxTexts {
    std::string caption; // empty: the program's name
    std::string text;
    // The platform's own lines for this failure, one a line, in English; may be empty.
    std::vector<std::string> cause;
    bool isError = false;
};

// Lines of the cause shown at most, wrapped: enough for a reason and where it was met.
inline constexpr int CauseLinesShown = 4;

class BoxPicture {
public:
    // False, with why in `error`, when no font has every character of the caption and message.
    // A cause that no such font covers is left out rather than losing the box.
    bool Open(const BoxTexts& texts, std::string& error);
    // The box for an output of that many pixels; false, with why, when its font cannot be used.
    bool LayOut(int width, int height, std::string& error);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const BoxLayout& Layout() const { return layout_; }
    // The lines as laid out: what a person reads in the box.
    const std::u32string& CaptionLine() const { return captionLine_; }
    const std::vector<std::u32string>& MessageLines() const { return messageLines_; }
    const std::vector<std::u32string>& CauseLines() const { return causeLines_; }

    // The whole output: the box over a dark screen, OK drawn as `look`. The view is at least as
    // large as the box was laid out for; what falls outside it is left out.
    void Draw(PixelView<std::uint32_t> target, const WindowFormat& format, ButtonLook look) const;

private:
    FontChoice font_;
    bool isError_ = false;
    std::u32string caption_;
    std::u32string text_;
    std::u32string cause_;

    int width_ = 0;
    int height_ = 0;
    BoxLayout layout_;
    std::u32string captionLine_;
    std::vector<std::u32string> messageLines_;
    std::vector<std::u32string> causeLines_;
    int lineHeight_ = 0;
    Coverage captionInk_;
    Coverage messageInk_;
    Coverage causeInk_;
    Coverage labelInk_;
    BoxRect labelPlace_;
};

} // namespace platform
