/*
 * Checks the clock, debugger output and bitmap resources that the platform layer offers to a
 * program. The fixture supplies a simulated screen, through which tests set the time and read back
 * debugger lines. Some tests put a null screen in its place for their own scope, to reach the
 * behaviour without one. Resources are kept apart from the screen, so teardown removes them
 * separately.
 */
#include "platform/kernel/modules.h"
#include "platform/screen/screen.h"
#include "platform/memory/memory_screen.h"
#include "tests/support/screen_fixture.h"

#include <gtest/gtest.h>
#include <mmsystem.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

class Kernel : public test_support::ScreenFixture {
protected:
    Kernel() : ScreenFixture(1920, 1080) {}
    void TearDown() override
    {
        ScreenFixture::TearDown();
        // Resources outlive the screen, and one left behind would break the test that expects the
        // program to start with none.
        platform::RemoveBitmapResources();
    }
};

TEST_F(Kernel, ClockIsTheScreensAndWrapsAsUnsigned32Bits)
{
    // The clock starts 16 ticks before the wrap, so adding 32 leaves 16.
    screen.SetClock(0xFFFFFFF0u);
    const DWORD before = timeGetTime();
    screen.AdvanceClock(0x20);
    const DWORD after = timeGetTime();

    EXPECT_EQ(before, 0xFFFFFFF0u);
    EXPECT_EQ(after, 0x10u);
    EXPECT_EQ(after - before, 0x20u) << "elapsed time across the wrap";
}

TEST_F(Kernel, ClockWithoutAScreenNeverGoesBack)
{
    const test_support::InstalledScreen noScreen(nullptr);
    DWORD previous = timeGetTime();
    for (int i = 0; i < 1000; ++i) {
        const DWORD now = timeGetTime();
        // Unsigned subtraction turns one step back into 0xFFFFFFFF, so a difference below half the
        // range means the clock stood still or moved forward.
        EXPECT_LT(now - previous, 0x80000000u);
        previous = now;
    }
}

TEST_F(Kernel, DebuggerLinesReachTheScreenInOrder)
{
    OutputDebugStringA("handle is null\n");
    // A null line must be ignored without leaving an empty entry between its neighbours.
    OutputDebugStringA(nullptr);
    OutputDebugStringA("ddcopybitmap failed\n");
    EXPECT_EQ(screen.DebugLines(), (std::vector<std::string>{"handle is null\n", "ddcopybitmap failed\n"}));
}

TEST_F(Kernel, DebuggerLinesGoToStandardErrorWithoutAScreen)
{
    const test_support::InstalledScreen noScreen(nullptr);
    testing::internal::CaptureStderr();
    OutputDebugStringA("createcompatible dc failed\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "createcompatible dc failed\n");
}

TEST_F(Kernel, ProgramModuleCarriesNoResourcesUntilATestAddsSome)
{
    const HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, platform::ProgramModule());
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_TRUE(platform::FindBitmapResource(program, "bmp1.bmp").empty());

    platform::AddBitmapResource(program, "bmp1.bmp", {'B', 'M', 1});
    // A numeric resource is stored under "#" and its decimal number, which is how the
    // MAKEINTRESOURCEA(101) lookup below finds it.
    platform::AddBitmapResource(program, "#101", {'B', 'M', 2});
    platform::AddBitmapResource(program, "BMP1.BMP", {'B', 'M', 3});

    const std::span<const std::uint8_t> named = platform::FindBitmapResource(program, "Bmp1.bmp");
    ASSERT_EQ(named.size(), 3u) << "names ignore case";
    EXPECT_EQ(named[2], 3) << "a second resource of that name replaces the first";
    const std::span<const std::uint8_t> numbered =
        platform::FindBitmapResource(program, MAKEINTRESOURCEA(101));
    ASSERT_EQ(numbered.size(), 3u);
    EXPECT_EQ(numbered[2], 2);
    EXPECT_TRUE(platform::FindBitmapResource(nullptr, "bmp1.bmp").empty()) << "another module";
    EXPECT_TRUE(platform::FindBitmapResource(program, nullptr).empty());

    platform::RemoveBitmapResources();
    EXPECT_TRUE(platform::FindBitmapResource(program, "bmp1.bmp").empty());
}

} // namespace
