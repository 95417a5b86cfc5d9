// The SDL screen where no display is needed: the no-display paths, and the translation of
// SDL's events (pushed into SDL's own queue, as its drivers would) into screen events.
#include "platform/startup/command_line.h"
#include "platform/screen/screen.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/startup/termination.h"
#include "tests/platform/sdl/fake_display_server.h"
#include "tests/support/scratch_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <initializer_list>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ScreenEvent;
using platform::ScreenEventType;

// Runs the screen on one of SDL's drivers, without a display server, and puts the environment
// back afterwards.
class ScreenOnDriver {
public:
    // A null driver leaves the choice to SDL; a display is named only when given, a Wayland
    // one in the runtime folder given.
    explicit ScreenOnDriver(const char* driver, const char* display = nullptr, const char* wayland = nullptr,
                            const char* runtimeFolder = nullptr)
    {
        Set("SDL_VIDEODRIVER", driver);
        Set("DISPLAY", display);
        Set("WAYLAND_DISPLAY", wayland);
        if (runtimeFolder != nullptr) {
            Set("XDG_RUNTIME_DIR", runtimeFolder);
        }
        screen = platform::MakeSdlScreen(platform::ProgramOptions{});
    }
    ~ScreenOnDriver()
    {
        screen.reset();
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    std::unique_ptr<platform::Screen> screen;

private:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The signals' dispositions as they were, put back when the object goes.
class SignalDispositionsKept {
public:
    explicit SignalDispositionsKept(std::initializer_list<int> signals)
    {
        for (const int signal : signals) {
            struct sigaction action {};
            sigaction(signal, nullptr, &action);
            kept_.emplace_back(signal, action);
        }
    }
    ~SignalDispositionsKept()
    {
        for (const auto& [signal, action] : kept_) {
            sigaction(signal, &action, nullptr);
        }
    }
    SignalDispositionsKept(const SignalDispositionsKept&) = delete;
    SignalDispositionsKept& operator=(const SignalDispositionsKept&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> kept_;
};

std::vector<ScreenEvent> PollAll(platform::Screen& screen)
{
    std::vector<ScreenEvent> events;
    ScreenEvent event{};
    while (screen.PollEvent(event)) {
        events.push_back(event);
    }
    return events;
}

void PushKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, Uint32 type = SDL_KEYDOWN, bool repeat = false)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushWindowEvent(Uint8 windowEvent)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushEventOfType(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

std::size_t Lines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct NoDisplayCase {
    const char* driver;
    const char* cause; // what the one line must name
    const char* display = nullptr;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out)
{
    *out << (c.driver != nullptr ? c.driver : "no driver named") << ", DISPLAY "
         << (c.display != nullptr ? c.display : "unset");
}

class SdlScreenWithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(SdlScreenWithoutDisplay, OpenWindowFailsWithOneLineNamingTheCause)
{
    ScreenOnDriver run(GetParam().driver, GetParam().display);
    testing::internal::CaptureStderr();
    const bool opened = run.screen->OpenWindow(1024, 768);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(Lines(error), 1u) << error;
    EXPECT_EQ(error.back(), '\n');
    EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().cause), std::string::npos) << error;
    // No desktop to cover: the sizes say so as GetSystemMetrics does on failure.
    EXPECT_EQ(run.screen->Width(), 0);
    EXPECT_EQ(run.screen->Height(), 0);
}

TEST_P(SdlScreenWithoutDisplay, MessageBoxGoesToStandardErrorAloneAndAnswersOk)
{
    ScreenOnDriver run(GetParam().driver, GetParam().display);
    platform::MessageBoxRequest request;
    request.text = "初始化DirectDraw过程中出错！";
    testing::internal::CaptureStderr();
    EXPECT_EQ(run.screen->ShowMessageBox(request), IDOK);
    request.caption = "Lumiblend";
    EXPECT_EQ(run.screen->ShowMessageBox(request), IDOK);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(error), 2u) << error;
    EXPECT_NE(error.find(": 初始化DirectDraw过程中出错！\n"), std::string::npos) << error;
    EXPECT_NE(error.find(": Lumiblend: 初始化DirectDraw过程中出错！\n"), std::string::npos) << error;
}

TEST_P(SdlScreenWithoutDisplay, NoModeWithoutAWindowAndNothingToWaitFor)
{
    ScreenOnDriver run(GetParam().driver, GetParam().display);
    platform::ScreenFormat format;
    EXPECT_FALSE(run.screen->SetDisplayMode(640, 480, 16, format));
    // A picture handed over without a mode is shown nowhere, so nothing waits for it.
    const std::uint16_t pixels[4] = {};
    run.screen->Present(platform::ScreenPicture{pixels, 4, 2, 2, format});
    EXPECT_TRUE(run.screen->PictureTaken());
    run.screen->WaitUntilPictureTaken();
    EXPECT_TRUE(run.screen->PictureTaken());
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, SdlScreenWithoutDisplay,
    testing::Values(NoDisplayCase{nullptr, "DISPLAY and WAYLAND_DISPLAY are unset"},
                    NoDisplayCase{"offscreen", "'offscreen' shows nothing"},
                    NoDisplayCase{"dummy", "'dummy' shows nothing"},
                    NoDisplayCase{"x11", "x11 not available"},
                    // No X server listens there: the line names the display.
                    NoDisplayCase{nullptr, "cannot connect to the X server at DISPLAY=':4093'", ":4093"}),
    [](const auto& info) {
        return std::string(info.param.driver != nullptr ? info.param.driver : "none") +
               (info.param.display != nullptr ? "_unreachable_display" : "");
    });

// A display server that takes the connection and never answers would hold the start for ever
// in the display library; one that answers and still cannot be used must say why in SDL's own
// words. Either way the line names the variable that named it.
TEST(SdlScreenOnADisplayThatFails, OpenWindowFailsWithOneLineNamingTheDisplay)
{
    using test_support::FakeDisplayServer;
    const test_support::ScratchFolder runtime;
    const FakeDisplayServer silentX(FakeDisplayServer::Behaviour::Silent);
    // The X protocol's refusal of the connection: SDL's x11 driver cannot start.
    const FakeDisplayServer refusingX(FakeDisplayServer::Behaviour::Answers);
    const FakeDisplayServer silentWayland(FakeDisplayServer::Behaviour::Silent, runtime / "wayland-silent");
    const struct {
        const char* name;
        const char* display;
        const char* wayland;
        std::string line; // what the one line says after "cannot open a window: "
    } cases[] = {
        {"silent X server", silentX.Display().c_str(), nullptr,
         "the X server at DISPLAY='" + silentX.Display() + "' did not answer within 5 seconds"},
        {"silent Wayland compositor", nullptr, "wayland-silent",
         "the Wayland compositor at WAYLAND_DISPLAY='wayland-silent' did not answer within 5 seconds"},
        {"X server that refuses the connection", refusingX.Display().c_str(), nullptr,
         "SDL's x11 video driver failed on the X server at DISPLAY='" + refusingX.Display() + "': "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenOnDriver run(nullptr, c.display, c.wayland, runtime.Path().c_str());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(run.screen->OpenWindow(1024, 768));
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(error), 1u) << error;
        EXPECT_NE(error.find("cannot open a window: " + c.line), std::string::npos) << error;
    }
}

// The events below come through SDL's own queue, on its dummy driver.
class SdlScreenEvents : public testing::Test {
protected:
    ScreenOnDriver run{"dummy"};
    platform::Screen& screen = *run.screen;
};

TEST_F(SdlScreenEvents, KeysBecomeVirtualKeyCodes)
{
    const struct {
        SDL_Keycode key;
        unsigned virtualKey;
    } cases[] = {
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_BACKSPACE, VK_BACK},
        {SDLK_TAB, VK_TAB},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_F1, VK_F1},
        {SDLK_F10, 0x79},
        {SDLK_F13, 0x7C},
        {SDLK_F24, 0x87},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_HOME, VK_HOME},
        {SDLK_END, VK_END},
        {SDLK_INSERT, VK_INSERT},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_PAUSE, VK_PAUSE},
        {SDLK_LSHIFT, VK_SHIFT},
        {SDLK_RCTRL, VK_CONTROL},
    };
    for (const auto& c : cases) {
        PushKey(c.key);
    }
    const std::vector<ScreenEvent> events = PollAll(screen);
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, ScreenEventType::KeyDown) << SDL_GetKeyName(cases[i].key);
        EXPECT_EQ(events[i].virtualKey, cases[i].virtualKey) << SDL_GetKeyName(cases[i].key);
    }
}

TEST_F(SdlScreenEvents, KeysWithoutCodeReleasesAndAltKeysAreNotReported)
{
    PushKey(SDLK_KP_5);
    PushKey(SDLK_MINUS);
    PushKey(SDLK_x, KMOD_LALT);
    PushKey(SDLK_ESCAPE, KMOD_NONE, SDL_KEYUP);
    PushKey(SDLK_ESCAPE);
    const std::vector<ScreenEvent> events = PollAll(screen);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].virtualKey, static_cast<unsigned>(VK_ESCAPE));
}

// Alt+Enter, F11, PrintScreen and F12 are the screen's own, held down or not: the program hears
// nothing of them, while Enter with other modifiers and the keys around them still reach it.
// Without a picture shown, a screenshot says so and the program goes on.
TEST_F(SdlScreenEvents, TheScreensOwnKeysNeverReachTheProgram)
{
    testing::internal::CaptureStderr();
    for (const bool repeat : {false, true}) {
        PushKey(SDLK_RETURN, KMOD_LALT, SDL_KEYDOWN, repeat);
        PushKey(SDLK_KP_ENTER, KMOD_RALT, SDL_KEYDOWN, repeat);
        PushKey(SDLK_F11, KMOD_NONE, SDL_KEYDOWN, repeat);
        PushKey(SDLK_PRINTSCREEN, KMOD_NONE, SDL_KEYDOWN, repeat);
        PushKey(SDLK_F12, KMOD_NONE, SDL_KEYDOWN, repeat);
    }
    PushKey(SDLK_RETURN, KMOD_LCTRL);
    PushKey(SDLK_F10);
    const std::vector<ScreenEvent> events = PollAll(screen);
    const std::string error = testing::internal::GetCapturedStderr();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].virtualKey, static_cast<unsigned>(VK_RETURN));
    EXPECT_EQ(events[1].virtualKey, 0x79u);
    // One line for each press of PrintScreen and F12, none for their repeats.
    EXPECT_EQ(Lines(error), 2u) << error;
    EXPECT_NE(error.find(": cannot take a screenshot: no picture is shown yet\n"), std::string::npos)
        << error;
}

TEST_F(SdlScreenEvents, FocusBecomesActivationInOrder)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    const std::vector<ScreenEvent> events = PollAll(screen);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, ScreenEventType::Deactivate);
    EXPECT_EQ(events[1].type, ScreenEventType::Activate);
}

TEST_F(SdlScreenEvents, PointerEnteringOrMovingInBurstsIsOneEvent)
{
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    PushEventOfType(SDL_MOUSEMOTION);
    PushEventOfType(SDL_MOUSEMOTION);
    PushKey(SDLK_SPACE);
    PushEventOfType(SDL_MOUSEMOTION);
    const std::vector<ScreenEvent> events = PollAll(screen);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, ScreenEventType::PointerMoved);
    EXPECT_EQ(events[1].type, ScreenEventType::KeyDown);
    EXPECT_EQ(events[2].type, ScreenEventType::PointerMoved);
}

// A close request from the window manager arrives as SDL_QUIT; once the program reads its
// events, SIGINT, SIGTERM and SIGHUP must too, through the platform's own handlers, and wake a
// wait for events.
TEST_F(SdlScreenEvents, QuitAndTerminationSignalsBecomeCloseRequests)
{
    SignalDispositionsKept kept({SIGINT, SIGTERM, SIGHUP});
    platform::CatchTerminatingSignals();
    PushEventOfType(SDL_QUIT);
    ASSERT_EQ(PollAll(screen).size(), 1u);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::raise(signal);
        screen.WaitEvent();
        const std::vector<ScreenEvent> events = PollAll(screen);
        ASSERT_EQ(events.size(), 1u) << "signal " << signal;
        EXPECT_EQ(events[0].type, ScreenEventType::CloseRequest) << "signal " << signal;
    }
}

TEST_F(SdlScreenEvents, WaitReturnsOnlyOnceAnEventCanBePolled)
{
    // From another thread, later: a key release the program never hears of, then a press.
    std::atomic<bool> pressPushed = false;
    std::thread pusher([&pressPushed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PushKey(SDLK_q, KMOD_NONE, SDL_KEYUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pressPushed = true;
        PushKey(SDLK_q);
    });
    screen.WaitEvent();
    EXPECT_TRUE(pressPushed);
    pusher.join();
    ScreenEvent event{};
    ASSERT_TRUE(screen.PollEvent(event));
    EXPECT_EQ(event.type, ScreenEventType::KeyDown);
    EXPECT_EQ(event.virtualKey, static_cast<unsigned>('Q'));
}

} // namespace
