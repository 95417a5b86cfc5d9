/*
 * Gives a screen's plain answers: row size, steady clock, text to standard error, S_OK before
 * operations.
 */
#include "platform/core/screen.h"

#include <chrono>
#include <cstdio>

namespace platform {

std::ptrdiff_t Screen::RowPitch(int width, SurfaceRole)
{
    // Widened before doubling, so a large width cannot overflow int.
    return static_cast<std::ptrdiff_t>(width) * 2;
}

std::uint32_t Screen::Milliseconds()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits, so the count wraps about every 49.7 days.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void Screen::DebugOutput(const char* text)
{
    std::fputs(text, stderr);
}

HRESULT Screen::BeforeOperation(const OperationCall&)
{
    return S_OK;
}

} // namespace platform
