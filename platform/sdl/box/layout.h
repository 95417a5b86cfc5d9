// Where each part of the failure box goes on the window: sizes follow the font's, and the font's
// follows the window's, so the box reads the same on any screen. No drawing here.
//
// Dependencies: none.
#pragma once

namespace platform {

struct BoxRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The font's size in pixels for an output of this size: about 1/42 of its height (24 pixels at
// 1280x1024), bounded for very small and very large outputs.
int BoxFontPixels(int outputWidth, int outputHeight);

// What the box holds, measured in the font chosen for it.
struct BoxContent {
    int fontPixels = 0;
    int lineHeight = 0;
    int textWidth = 0; // the widest line of the message
    int lineCount = 0;
    int captionWidth = 0; // 0: no caption text
    int buttonLabelWidth = 0;
    bool icon = false; // an error's icon before the message
};

struct BoxLayout {
    BoxRect box; // the whole box, border included
    int border = 1;
    BoxRect title;   // the title band, inside the border
    BoxRect caption; // where the caption's line goes, inside the band
    BoxRect icon;    // empty without an icon
    BoxRect text;    // the message's lines, one `lineHeight` apart
    BoxRect button;
    int buttonBorder = 1;
};

// The room the message's lines have in a box on this output: at most `maxWidth` pixels wide,
// and `maxLines` lines (at least 1 each, however small the output).
struct BoxTextRoom {
    int maxWidth = 1;
    int maxLines = 1;
    int maxCaptionWidth = 1;
};
BoxTextRoom RoomForText(int outputWidth, int outputHeight, int fontPixels, int lineHeight, bool icon);

// The box centred on the output, as wide as its widest part needs (and no narrower than a box
// a person takes for one), never wider or taller than the output where the content allows.
BoxLayout LayOutBox(int outputWidth, int outputHeight, const BoxContent& content);

} // namespace platform
