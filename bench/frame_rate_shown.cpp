// lumiblend_frame_rate_shown: the frame rate the running program shows, read off the X server's root
// window. The program draws "FPS:N" in red at (10, 10) of its 640x480 picture with the stand-in's
// 8x16 font, and the screen shows the picture scaled into a place on the screen; each glyph cell
// is read back at the picture's own size, one screen pixel at the centre of each picture pixel,
// and matched against the font's glyphs, so the figure is read exactly at any scale.
//
//   lumiblend_frame_rate_shown X,Y,W,H       the picture's place on the screen
//
// Prints the figure, with exit code 0; 1 when the text cannot be read, 2 on a wrong command line.
#include "platform/gdi/font_8x16.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bitset>
#include <cstdio>
#include <string>

namespace {

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;
// Where the program starts its text, in picture pixels.
constexpr int TextX = 10;
constexpr int TextY = 10;
// "FPS:" and up to six digits.
constexpr int MostCells = 10;
// Pixels of a 128 a cell may differ by and still be its glyph: filtered scaling blurs the odd
// edge.
constexpr std::size_t MostPixelsOff = 10;
constexpr const char* Characters = "FPS:0123456789";

struct Box {
    int x, y, width, height;
};

// The screen pixel at the centre of a picture pixel.
int ScreenX(const Box& place, int x)
{
    return place.x + static_cast<int>((x + 0.5) * place.width / PictureWidth);
}

int ScreenY(const Box& place, int y)
{
    return place.y + static_cast<int>((y + 0.5) * place.height / PictureHeight);
}

using Cell = std::bitset<platform::GlyphWidth * platform::GlyphHeight>;

Cell GlyphCell(char character)
{
    const platform::Glyph& glyph = platform::GlyphOf(static_cast<unsigned char>(character));
    Cell cell;
    for (int y = 0; y < platform::GlyphHeight; ++y) {
        for (int x = 0; x < platform::GlyphWidth; ++x) {
            cell[static_cast<std::size_t>(y * platform::GlyphWidth + x)] = (glyph[y] >> (7 - x) & 1) != 0;
        }
    }
    return cell;
}

// The program's red, RGB(255, 0, 0), after its 16-bit surface is widened in any way.
bool Red(XImage* image, int x, int y)
{
    const unsigned long pixel = XGetPixel(image, x, y);
    const auto channel = [pixel](unsigned long mask) {
        unsigned long value = pixel & mask;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            value >>= 1;
        }
        return mask == 0 ? 0.0 : static_cast<double>(value) / static_cast<double>(mask);
    };
    return channel(image->red_mask) >= 0.7 && channel(image->green_mask) <= 0.28 &&
           channel(image->blue_mask) <= 0.28;
}

// The character whose glyph the cell shows, or '?'; a blank cell is a space.
char Recognise(const Cell& cell)
{
    if (cell.none()) {
        return ' ';
    }
    char best = '?';
    std::size_t bestOff = MostPixelsOff + 1;
    for (const char* c = Characters; *c != 0; ++c) {
        const std::size_t off = (cell ^ GlyphCell(*c)).count();
        if (off < bestOff) {
            best = *c;
            bestOff = off;
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    Box place{};
    char end = 0;
    if (argc != 2 ||
        std::sscanf(argv[1], "%d,%d,%d,%d%c", &place.x, &place.y, &place.width, &place.height, &end) != 4 ||
        place.x < 0 || place.y < 0 || place.width < PictureWidth || place.height < PictureHeight) {
        std::fprintf(stderr,
                     "usage: lumiblend_frame_rate_shown X,Y,W,H (the picture's place, at least 640x480)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "lumiblend_frame_rate_shown: cannot connect to the X server\n");
        return 1;
    }
    const Screen* screen = DefaultScreenOfDisplay(display);
    if (place.x + place.width > WidthOfScreen(screen) || place.y + place.height > HeightOfScreen(screen)) {
        std::fprintf(stderr, "lumiblend_frame_rate_shown: the place is not inside the %dx%d screen\n",
                     WidthOfScreen(screen), HeightOfScreen(screen));
        return 2;
    }
    // Only the text's cells are read from the server.
    const int left = ScreenX(place, TextX);
    const int top = ScreenY(place, TextY);
    const int right = ScreenX(place, TextX + MostCells * platform::GlyphWidth - 1);
    const int bottom = ScreenY(place, TextY + platform::GlyphHeight - 1);
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(right - left + 1),
                  static_cast<unsigned>(bottom - top + 1), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "lumiblend_frame_rate_shown: cannot read the screen\n");
        return 1;
    }
    std::string text;
    for (int c = 0; c < MostCells; ++c) {
        Cell cell;
        for (int y = 0; y < platform::GlyphHeight; ++y) {
            for (int x = 0; x < platform::GlyphWidth; ++x) {
                const int pictureX = TextX + c * platform::GlyphWidth + x;
                cell[static_cast<std::size_t>(y * platform::GlyphWidth + x)] =
                    Red(image, ScreenX(place, pictureX) - left, ScreenY(place, TextY + y) - top);
            }
        }
        text += Recognise(cell);
    }
    XDestroyImage(image);
    XCloseDisplay(display);

    const std::size_t digits = text.find_first_not_of("0123456789", 4);
    if (text.compare(0, 4, "FPS:") != 0 || digits == 4 ||
        text.find_first_not_of(' ', digits) != std::string::npos) {
        std::fprintf(stderr, "lumiblend_frame_rate_shown: the text reads \"%s\", not FPS:N\n", text.c_str());
        return 1;
    }
    std::printf("%s\n", text.substr(4, digits - 4).c_str());
    return 0;
}
