// Screenshots: the picture the screen shows, 640x480 at its own pixels however the window scales
// it, written as a PNG file named for the moment it was taken. A shot that cannot be written
// says why and changes nothing else, so the caller reports it and the program goes on.
#pragma once

#include "platform/core/screen.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace platform {

// lumiblend-YYYYMMDD-HHMMSS.png, in local time.
std::string ScreenshotFileName(std::time_t time);

// Where screenshots go: picturesFolder (the value of XDG_PICTURES_DIR, or null when it is
// unset) when it names an existing folder, else the current folder. Made absolute, so that the
// message saying where a shot went names it wherever the reader stands.
std::filesystem::path ScreenshotFolder(const char* picturesFolder);

struct ScreenshotResult {
    bool written = false;
    std::filesystem::path path; // the file written
    std::string error;          // when not written: a sentence saying why, ending without a full stop
};

// Writes picture (5-6-5 pixels, rows at its pitch) into folder under the name for time. A name
// already taken, as by a second shot in the same second, gets -2, -3, ... before the .png: no
// file is ever replaced. A write that fails leaves no file.
ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const std::filesystem::path& folder,
                                 std::time_t time);

// WriteScreenshot now, into the folder that XDG_PICTURES_DIR and the current folder give.
ScreenshotResult TakeScreenshot(const ScreenPicture& picture);

} // namespace platform
