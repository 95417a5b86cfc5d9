// lumiblend-web-static-data-check: in wasm, where memory starts at address 0, every name the
// program passes by pointer is still told from a resource number. A class registered under a
// string literal, a static array (as the program's own class name is), a name on the stack and
// one on the heap is found again by that name; a number below 64 KiB is still a resource
// number. Prints one PASS or FAIL line per case and exits 1 if any failed.
#include "platform/memory/memory_screen.h"

#include <windows.h>

#include <cstdio>
#include <string>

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
    return failed ? 1 : 0;
}
