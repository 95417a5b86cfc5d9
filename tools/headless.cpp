#include "tools/headless.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

bool RunHeadless(const char* tool, const std::string& pictures, int frames, std::uint32_t refreshInterval,
                 HeadlessRun& run)
{
    // The program looks for its pictures in the working directory; the caller's paths stay
    // valid because it is given back afterwards.
    std::error_code failure;
    const std::filesystem::path started = std::filesystem::current_path(failure);
    std::filesystem::current_path(pictures, failure);
    if (failure) {
        std::fprintf(stderr, "%s: cannot enter %s: %s\n", tool, pictures.c_str(), failure.message().c_str());
        return false;
    }

    platform::MemoryScreen screen(640, 480);
    screen.SetRefreshInterval(refreshInterval);
    // Each shown frame is copied once, straight into the run's own list.
    run.frames.reserve(static_cast<std::size_t>(frames));
    screen.OnPresent([&](platform::MemoryScreen& s, const platform::ScreenPicture&) {
        run.frames.push_back(s.Capture());
        if (static_cast<int>(run.frames.size()) == frames) s.PressKey(VK_ESCAPE);
    });
    platform::InstallScreen(&screen);
    const auto begin = std::chrono::steady_clock::now();
    char commandLine[] = "";
    run.exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    platform::InstallScreen(nullptr);
    run.presents = screen.PresentCount();
    std::filesystem::current_path(started, failure);
    return true;
}

Rgb8 WidenPixel(std::uint16_t pixel, const platform::ScreenFormat& format)
{
    const bool is565 = format.greenMask == 0x7E0;
    auto widen5 = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
    const unsigned red = (pixel >> (is565 ? 11 : 10)) & 0x1F;
    const unsigned green = (pixel >> 5) & (is565 ? 0x3F : 0x1F);
    const unsigned blue = pixel & 0x1F;
    return {widen5(red), is565 ? static_cast<std::uint8_t>((green << 2) | (green >> 4)) : widen5(green),
            widen5(blue)};
}

bool WriteFramePpm(const std::filesystem::path& path, const platform::ScreenFrame& frame)
{
    std::vector<char> rgb;
    rgb.reserve(frame.pixels.size() * 3);
    for (const std::uint16_t p : frame.pixels) {
        const Rgb8 pixel = WidenPixel(p, frame.format);
        rgb.push_back(static_cast<char>(pixel.red));
        rgb.push_back(static_cast<char>(pixel.green));
        rgb.push_back(static_cast<char>(pixel.blue));
    }
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
    file.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(file);
}
