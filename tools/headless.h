// The whole program on the in-memory screen, as the headless tools run it.
#pragma once

#include "platform/screen/pixel_layout.h"
#include "platform/memory/memory_screen.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct HeadlessRun {
    int exitCode = 0;
    int presents = 0;
    double seconds = 0; // wall time of the program's run
    std::vector<platform::ScreenFrame> frames;
};

// Runs the program in the pictures' folder until it has shown `frames` frames, then presses
// Esc. The screen refreshes every `refreshInterval` milliseconds of the program's clock and
// takes one frame at each refresh, the clock moving as the program waits for it; with 0 every
// frame is taken at once and the clock stands still. Returns false, with a message naming
// `tool` on standard error, when the folder cannot be entered.
bool RunHeadless(const char* tool, const std::string& pictures, int frames, std::uint32_t refreshInterval,
                 HeadlessRun& run);

// A shown frame as a binary 24-bit PPM picture, each pixel widened by the layout's own rule,
// put in place only once it is whole. False if it could not be written, with the reason,
// naming the file, in *error.
bool WriteFramePpm(const std::filesystem::path& path, const platform::ScreenFrame& frame,
                   std::string* error = nullptr);
