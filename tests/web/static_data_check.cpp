// lumiblend-web-static-data-check: in wasm, where memory starts at address 0, every name the
// program passes by pointer is still told from a resource number. A class registered under a
// string literal, a static array (as the program's own class name is), a name on the stack and
// one on the heap is found again by that name; a number below 64 KiB is still a resource
// number. And the web screen's widening for the canvas, built as the page's program is (SIMD128
// where it is), gives every 5-6-5 pixel the bytes WidenPixel gives it. Prints one PASS or FAIL
// line per case and exits 1 if any failed.
#include "platform/memory/memory_screen.h"
#include "platform/screen/pixel_layout.h"
#include "platform/web/widen_rgb565.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char StaticName[] = "Lumiblend";

LRESULT CALLBACK IgnoringProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

bool failed = false;

void Check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    failed = failed || !ok;
}

} // namespace

int main()
{
    platform::MemoryScreen screen;
    platform::InstallScreen(&screen);
    char onStack[] = "on the stack";
    const std::string onHeap(40, 'h');
    const struct {
        const char* name;
        const char* what;
    } cases[] = {
        {"a literal", "a class named by a string literal is registered"},
        {StaticName, "a class named by a static array is registered"},
        {onStack, "a class named by a string on the stack is registered"},
        {onHeap.c_str(), "a class named by a string on the heap is registered"},
    };
    for (const auto& entry : cases) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = IgnoringProcedure;
        windowClass.lpszClassName = entry.name;
        Check(!IS_INTRESOURCE(entry.name) && RegisterClassA(&windowClass) != 0, entry.what);
    }
    const HWND window = CreateWindowExA(0, StaticName, StaticName, WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    Check(window != nullptr, "a window of the class is created by its name");
    Check(IS_INTRESOURCE(MAKEINTRESOURCEA(0xFFFF)), "a number below 64 KiB is still a resource number");
    if (window != nullptr) {
        DestroyWindow(window);
    }
    platform::InstallScreen(nullptr);

    std::vector<std::uint16_t> every(65536);
    for (std::uint32_t pixel = 0; pixel < every.size(); ++pixel) {
        every[pixel] = static_cast<std::uint16_t>(pixel);
    }
    std::vector<std::uint32_t> widened(every.size());
    platform::WidenRgb565Row(every.data(), widened.data(), static_cast<int>(every.size()));
    int differing = 0;
    for (std::uint32_t pixel = 0; pixel < every.size(); ++pixel) {
        const platform::Rgb8 colour = platform::WidenPixel(pixel, platform::Rgb565);
        const std::uint32_t bytes =
            0xFF000000u | std::uint32_t{colour.blue} << 16 | std::uint32_t{colour.green} << 8 | colour.red;
        differing += widened[pixel] != bytes ? 1 : 0;
    }
    Check(differing == 0, "every 5-6-5 pixel is widened for the canvas as WidenPixel widens it");
    return failed ? 1 : 0;
}
