// A picture whose file cannot be read for a while (half copied over) while the display loses
// its surfaces again and again, end to end through WinMain on the in-memory screen at 60 Hz:
// every refresh still shows a frame, the frames between losses show the whole fade, the file
// is tried again only a few times a second of the screen's clock, and once it can be read the
// whole fade goes on.
#include "render/frame_rate.h"
#include "tests/shell/program_harness.h"
#include "tests/support/bmp_file.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using harness::Layout;
using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::ScreenPicture;
using platform::SurfaceRole;

constexpr std::uint32_t RefreshesPerSecond = 60;
// How long the file stays unreadable, by the screen's clock, and how often the display loses
// its surfaces meanwhile: each loss restores them, and each restore reloads both pictures.
constexpr std::uint32_t UnreadableMilliseconds = 3000;
constexpr int FramesPerLoss = 4;
// Frames shown after the file can be read again.
constexpr int FramesAfter = 30;
// Restores without a frame shown, after which the run is ended: the program is then caught in
// restoring, which the clock does not see.
constexpr int RestoresWithoutAFrame = 1000;

// Counts the openings of the files in one folder, through inotify: a failed read that got as far
// as opening the file counts as a read.
class Openings {
public:
    explicit Openings(const std::filesystem::path& folder)
        : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (descriptor_ < 0 || inotify_add_watch(descriptor_, folder.c_str(), IN_OPEN) < 0)
            ADD_FAILURE() << "inotify: " << std::strerror(errno);
    }
    ~Openings() { close(descriptor_); }
    Openings(const Openings&) = delete;
    Openings& operator=(const Openings&) = delete;

    // The openings of the file named since the last call.
    int Take(const std::string& name)
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = read(descriptor_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    ADD_FAILURE() << "inotify's queue overflowed: the files were opened far too often";
                count += event->len > 0 && name == event->name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int descriptor_;
};

class PictureUnreadable : public ::testing::TestWithParam<const char*> {};

TEST_P(PictureUnreadable, WhileSurfacesAreLostFramesGoOnAndTheFileIsTriedAFewTimesASecond)
{
    const std::string name = GetParam();
    harness::ProgramRun run(Layout::Rgb565);
    run.screen.SetRefreshInterval(1000, RefreshesPerSecond);
    const std::filesystem::path file = std::filesystem::current_path() / name;
    const std::vector<std::uint8_t> good = test_support::SolidBmp(640, 480, {0xFF, 0, 0});
    Openings openings(std::filesystem::current_path());

    enum class Phase { Before, Unreadable, After } phase = Phase::Before;
    int shown = 0;
    int lostAt = -1; // the frame after which the surfaces were last lost
    int shownWhileUnreadable = 0;
    int openingsWhileUnreadable = 0;
    int afterFrom = 0;
    std::uint32_t unreadableFrom = 0;
    std::uint32_t unreadableFor = 0;
    int restores = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        restores = 0;
        // A frame after a loss blends over the restored, empty back buffer; every other one
        // must be the whole fade, picture 1 under picture 2.
        if (shown != lostAt + 1)
            run.Check(picture,
                      run.Expected(run.Picture1(), harness::WeightOfBlendedFrame(shown), FrameRate.RateShown),
                      "shown" + std::to_string(shown));
        ++shown;
        switch (phase) {
        case Phase::Before:
            if (shown == 10) {
                if (!test_support::WriteFile(file.string(), {good.begin(), good.begin() + 1000}))
                    ADD_FAILURE() << "could not write " << file;
                openings.Take(name);
                phase = Phase::Unreadable;
                unreadableFrom = screen.Milliseconds();
            }
            break;
        case Phase::Unreadable:
            ++shownWhileUnreadable;
            unreadableFor = screen.Milliseconds() - unreadableFrom;
            if (unreadableFor >= UnreadableMilliseconds) {
                openingsWhileUnreadable = openings.Take(name);
                if (!test_support::WriteFile(file.string(), good))
                    ADD_FAILURE() << "could not write " << file;
                phase = Phase::After;
                afterFrom = shown;
            } else if (shownWhileUnreadable % FramesPerLoss == 1) {
                screen.LoseSurfaces();
                lostAt = shown - 1;
            }
            break;
        case Phase::After:
            if (shown - afterFrom == FramesAfter)
                screen.PressKey(VK_ESCAPE);
            break;
        }
    });
    run.screen.SetFaultHook([&](const OperationCall& call) -> HRESULT {
        if (call.operation == Operation::Restore && call.role == SurfaceRole::Primary &&
            ++restores == RestoresWithoutAFrame)
            run.screen.PressKey(VK_ESCAPE);
        return S_OK;
    });

    ::testing::internal::CaptureStderr();
    const int exitCode = run.Run();
    const std::string report = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(phase, Phase::After) << "no frame was shown for " << RestoresWithoutAFrame << " restores";
    EXPECT_EQ(shown - afterFrom, FramesAfter);
    // A frame at every refresh of the unreadable time, and one more after each loss, which
    // ends the flip that was waiting.
    EXPECT_GE(shownWhileUnreadable, static_cast<int>(unreadableFor * RefreshesPerSecond / 1000));
    // Restores came 15 times a second; the file was tried again at least once a second and at
    // most five times.
    const int seconds = static_cast<int>(unreadableFor / 1000);
    EXPECT_GE(openingsWhileUnreadable, seconds);
    EXPECT_LE(openingsWhileUnreadable, 5 * seconds + 1);
    EXPECT_EQ(report, std::string(program_invocation_short_name) + ": cannot load " + name + " from " +
                          std::filesystem::current_path().string() +
                          ": truncated or corrupt: truncated pixel data; its last good reading stands "
                          "in until it loads\n");
}

INSTANTIATE_TEST_SUITE_P(EachPicture, PictureUnreadable, ::testing::Values("bmp1.bmp", "bmp2.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[3] == '1' ? "Picture1" : "Picture2");
                         });

} // namespace
