/*
 * Works out the box's size and the place of its parts, in whole pixels, from the output's size and
 * the measured text. BoxFontPixels gives the font size, RoomForText the limits the text has to
 * fit, and LayOutBox the rectangles for what was measured. The last two both derive the fixed
 * parts through ChromeFor, so they agree only when given the same font size, line height and icon
 * flag.
 */
#include "platform/sdl/box/layout.h"

#include <algorithm>

namespace platform {

namespace {

// The box's fixed parts, in proportion to the font.
struct Chrome {
    int margin; // least room between the box and the output's edge
    int border;
    int padding;
    int iconSize;
    int iconGap;
    int titleHeight;
    int buttonHeight;
    int buttonMinWidth;
    int minBoxWidth;
    int maxBoxWidth;

    int Width() const { return 2 * border + 2 * padding + iconSize + iconGap; }
    // The three paddings lie above the content, between it and the button, and below the button.
    int Height() const { return 2 * border + titleHeight + 3 * padding + buttonHeight; }
};

Chrome ChromeFor(int fontPixels, int lineHeight, bool icon)
{
    const int em = std::max(fontPixels, 1);
    const int line = std::max(lineHeight, 1);
    return Chrome{
        .margin = em,
        .border = std::max(1, em / 12),
        .padding = em,
        .iconSize = icon ? em * 7 / 4 : 0,
        .iconGap = icon ? em * 3 / 4 : 0,
        .titleHeight = line + em / 2,
        .buttonHeight = line + em / 2,
        .buttonMinWidth = em * 4,
        .minBoxWidth = em * 16,
        .maxBoxWidth = em * 40,
    };
}

} // namespace

int BoxFontPixels(int outputWidth, int outputHeight)
{
    // A wide output is measured by its height; a tall one by a 4:3 share of its width.
    const int basis = std::min(outputHeight, outputWidth * 3 / 4);
    // 1920x1080 gives min(1080, 1440) / 42 = 25; 1080x1920 gives min(1920, 810) / 42 = 19.
    return std::clamp(basis / 42, 13, 96);
}

BoxTextRoom RoomForText(int outputWidth, int outputHeight, int fontPixels, int lineHeight, bool icon)
{
    const Chrome chrome = ChromeFor(fontPixels, lineHeight, icon);
    const int boxWidth = std::min(chrome.maxBoxWidth, outputWidth - 2 * chrome.margin);
    BoxTextRoom room;
    room.maxWidth = std::max(1, boxWidth - chrome.Width());
    // With 1920x1080, a 25 pixel font, 30 pixel lines and an icon, the fixed height is 163, so
    // (1080 - 50 - 163) / 30 = 28 lines fit. An output too small for the fixed parts still yields
    // one line.
    room.maxLines =
        std::max(1, (outputHeight - 2 * chrome.margin - chrome.Height()) / std::max(lineHeight, 1));
    room.maxCaptionWidth = std::max(1, boxWidth - 2 * chrome.border - 2 * chrome.padding);
    return room;
}

BoxLayout LayOutBox(int outputWidth, int outputHeight, const BoxContent& content)
{
    const Chrome chrome = ChromeFor(content.fontPixels, content.lineHeight, content.icon);
    const int textHeight = content.lineCount * content.lineHeight;
    const int contentHeight = std::max(textHeight, chrome.iconSize);
    const int buttonWidth = std::max(chrome.buttonMinWidth, content.buttonLabelWidth + 2 * chrome.padding);
    const int frame = 2 * chrome.border + 2 * chrome.padding;

    BoxLayout layout;
    layout.border = chrome.border;
    layout.buttonBorder = chrome.border;
    BoxRect& box = layout.box;
    // The widest demand wins. Only the minimum width is capped by the output, so text or a caption
    // wider than RoomForText allows would push the box past its margin.
    box.width =
        std::max({std::min(chrome.minBoxWidth, outputWidth - 2 * chrome.margin),
                  chrome.Width() + content.textWidth, frame + content.captionWidth, frame + buttonWidth});
    box.height = chrome.Height() + contentHeight;
    box.x = (outputWidth - box.width) / 2;
    box.y = (outputHeight - box.height) / 2;

    layout.title = {box.x + chrome.border, box.y + chrome.border, box.width - 2 * chrome.border,
                    chrome.titleHeight};
    layout.caption = {layout.title.x + chrome.padding,
                      layout.title.y + (chrome.titleHeight - content.lineHeight) / 2, content.captionWidth,
                      content.lineHeight};
    const int contentTop = layout.title.y + layout.title.height + chrome.padding;
    const int left = box.x + chrome.border + chrome.padding;
    // Level with the first line, as the eye reads the icon first and the message after it.
    layout.icon = {left, contentTop, chrome.iconSize, chrome.iconSize};
    // Text shorter than the icon is centred against it: one 30 pixel line beside a 43 pixel icon
    // starts 6 pixels lower.
    layout.text = {left + chrome.iconSize + chrome.iconGap, contentTop + (contentHeight - textHeight) / 2,
                   content.textWidth, textHeight};
    // Measured up from the bottom edge, which leaves exactly one padding below the content.
    layout.button = {box.x + (box.width - buttonWidth) / 2,
                     box.y + box.height - chrome.border - chrome.padding - chrome.buttonHeight, buttonWidth,
                     chrome.buttonHeight};
    return layout;
}

} // namespace platform
