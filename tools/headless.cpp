/*
 * Runs the real WinMain in this process against a memory screen and turns what it shows into
 * pictures. Operands become a picture choice, RunHeadless enters that choice's folder and collects
 * a frame at each present, and WriteFramePpm later encodes one collected frame. The working
 * directory and the installed screen are process-wide, so runs must not overlap.
 */
#include "tools/headless.h"

#include "tools/output_file.h"

#include "platform/kernel/diagnostics.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

platform::NamedPictures HeadlessPictures(const std::vector<std::string>& operands, const std::string& folder)
{
    // These views borrow the characters of `operands`, so they are valid only while that vector is
    // unchanged.
    const std::vector<std::string_view> named(operands.begin(), operands.end());
    return platform::PicturesFromOperands(named, folder);
}

bool RunHeadless(const char* tool, const platform::NamedPictures& pictures, int frames,
                 std::uint32_t refreshInterval, HeadlessRun& run)
{
    // The program looks for its pictures in the working directory; the caller's paths stay
    // valid because it is given back afterwards.
    std::error_code failure;
    const std::filesystem::path started = std::filesystem::current_path(failure);
    if (std::string error; !platform::UseNamedPictures(pictures, error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return false;
    }

    platform::MemoryScreen screen(640, 480);
    screen.SetRefreshInterval(refreshInterval);
    // Each shown frame is copied once, straight into the run's own list.
    run.frames.reserve(static_cast<std::size_t>(frames));
    screen.OnPresent([&](platform::MemoryScreen& s, const platform::ScreenPicture&) {
        run.frames.push_back(s.Capture());
        // Equality presses Esc once, on the frame that completes the count. A later present is
        // still appended, so the list can end longer than `frames`, or shorter if the program
        // quits early.
        if (static_cast<int>(run.frames.size()) == frames)
            s.PressKey(VK_ESCAPE);
    });
    platform::ConnectServices();
    platform::InstallScreen(&screen);
    const auto begin = std::chrono::steady_clock::now();
    // WinMain takes a mutable char*, which a string literal cannot supply.
    char commandLine[] = "";
    run.exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The installed pointer refers to a local, so it is withdrawn before `screen` is destroyed.
    platform::InstallScreen(nullptr);
    run.presents = screen.PresentCount();
    std::filesystem::current_path(started, failure);
    return true;
}

std::string PicturesNamed(const platform::NamedPictures& pictures)
{
    if (pictures.files) {
        return platform::Quoted(pictures.files->first) + " and " + platform::Quoted(pictures.files->second);
    }
    return "bmp1.bmp and bmp2.bmp in " + platform::Quoted(pictures.folder.native());
}

bool WriteFramePpm(const std::filesystem::path& path, const platform::ScreenFrame& frame, std::string* error)
{
    // For 640x480 the header takes 15 bytes and the pixels 921,600.
    std::string bytes = "P6\n" + std::to_string(frame.width) + ' ' + std::to_string(frame.height) + "\n255\n";
    const std::size_t header = bytes.size();
    bytes.resize(header + frame.pixels.size() * 3);
    // Taken after the resize, which may move the buffer.
    char* rgb = bytes.data() + header;
    for (const std::uint16_t p : frame.pixels) {
        const platform::Rgb8 pixel = platform::WidenPixel(p, frame.format);
        *rgb++ = static_cast<char>(pixel.red);
        *rgb++ = static_cast<char>(pixel.green);
        *rgb++ = static_cast<char>(pixel.blue);
    }
    tools::OutputFile file;
    // The chain stops at the first failing step, so Error() gives that step's reason.
    if (file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit()) {
        return true;
    }
    if (error) {
        *error = file.Error();
    }
    return false;
}
