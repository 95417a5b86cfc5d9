// The whole program on the in-memory screen, as the headless tools run it.
#pragma once

#include "platform/screen/pixel_layout.h"
#include "platform/memory/memory_screen.h"
#include "platform/startup/command_line.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct HeadlessRun {
    int exitCode = 0;
    int presents = 0;
    double seconds = 0; // wall time of the program's run
    std::vector<platform::ScreenFrame> frames;
};

// The operands the headless tools take for the pictures, as the program's own are read.
inline constexpr std::string_view PictureOperandsUsage = "[FOLDER | FIRST SECOND]";

// The pictures a tool's operands name, or bmp1.bmp and bmp2.bmp in `folder` (its --pictures)
// when they name none.
platform::NamedPictures HeadlessPictures(const std::vector<std::string>& operands, const std::string& folder);

// Runs the program on the pictures named (in their folder, or on the two files) until it has
// shown `frames` frames, then presses Esc. The screen refreshes every `refreshInterval`
// milliseconds of the program's clock and takes one frame at each refresh, the clock moving as
// the program waits for it; with 0 every frame is taken at once and the clock stands still.
// Returns false, with a message naming `tool` on standard error, when the folder cannot be
// entered.
bool RunHeadless(const char* tool, const platform::NamedPictures& pictures, int frames,
                 std::uint32_t refreshInterval, HeadlessRun& run);

// The pictures named, for a message: "bmp1.bmp and bmp2.bmp in 'holiday'", "'a.jpg' and 'b.png'".
std::string PicturesNamed(const platform::NamedPictures& pictures);

// A shown frame as a binary 24-bit PPM picture, each pixel widened by the layout's own rule,
// put in place only once it is whole. False if it could not be written, with the reason,
// naming the file, in *error.
bool WriteFramePpm(const std::filesystem::path& path, const platform::ScreenFrame& frame,
                   std::string* error = nullptr);
