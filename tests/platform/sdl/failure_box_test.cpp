// The failure box on SDL's dummy driver, drawn on the window's surface: events pushed into SDL's
// queue as the drivers would, what it showed read back from the frames the driver was given.
#include "platform/sdl/failure_box.h"

#include "tests/support/scratch_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Tells the tests' own user event apart. Pushed last, it shows how far the box read: an event the
// box should have used would be found in front of it.
constexpr Sint32 MarkerCode = 0x4C42;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The dummy driver writes each frame that reaches the window, numbered, into the current folder
// when SDL_VIDEO_DUMMY_SAVE_FRAMES is set: what a person would have seen.
class FramesShown {
public:
    FramesShown() : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder_.Path());
        setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
    }
    ~FramesShown()
    {
        unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
        std::filesystem::current_path(before_);
    }
    FramesShown(const FramesShown&) = delete;
    FramesShown& operator=(const FramesShown&) = delete;

    // The last frame shown; null when none was.
    Surface Last() const
    {
        std::vector<std::filesystem::path> frames;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            frames.push_back(entry.path());
        }
        if (frames.empty()) {
            return nullptr;
        }
        // The frame numbers are written with leading zeros, so names sort as numbers do.
        return Surface(SDL_LoadBMP(std::max_element(frames.begin(), frames.end())->c_str()));
    }

private:
    test_support::ScratchFolder folder_;
    std::filesystem::path before_;
};

SDL_Color At(const SDL_Surface* frame, int x, int y)
{
    const auto* row = static_cast<const Uint8*>(frame->pixels) + y * frame->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + x * frame->format->BytesPerPixel, frame->format->BytesPerPixel);
    SDL_Color colour{};
    SDL_GetRGB(pixel, frame->format, &colour.r, &colour.g, &colour.b);
    return colour;
}

struct Bounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void Add(int x, int y)
    {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
        bottom = std::max(bottom, y), ++count;
    }
};

// Where a frame shows the box (anything not dark), OK's blue frame, and dark ink on the box.
struct BoxSeen {
    Bounds box, okFrame, ink;
};

BoxSeen Find(const SDL_Surface* frame)
{
    BoxSeen seen;
    for (int y = 0; y < frame->h; ++y) {
        for (int x = 0; x < frame->w; ++x) {
            const SDL_Color c = At(frame, x, y);
            if (c.r + c.g + c.b > 60) {
                seen.box.Add(x, y);
            }
            if (c.r < 60 && c.g > 80 && c.g < 150 && c.b > 160) {
                seen.okFrame.Add(x, y);
            }
        }
    }
    for (int y = seen.box.top; y <= seen.box.bottom; ++y) {
        for (int x = seen.box.left; x <= seen.box.right; ++x) {
            const SDL_Color c = At(frame, x, y);
            if (c.r < 64 && c.g < 64 && c.b < 64) {
                seen.ink.Add(x, y);
            }
        }
    }
    return seen;
}

// The box centred on the frame, as wide as a box is, with OK in it below its middle, and text.
void ExpectTheBoxCentred(const SDL_Surface* frame, const BoxSeen& seen)
{
    ASSERT_GT(seen.box.count, 0) << "nothing drawn";
    EXPECT_NEAR(seen.box.left, frame->w - 1 - seen.box.right, 2);
    EXPECT_NEAR(seen.box.top, frame->h - 1 - seen.box.bottom, 2);
    EXPECT_GT(seen.box.right - seen.box.left, frame->w / 4);
    ASSERT_GT(seen.okFrame.count, 0) << "no OK button";
    EXPECT_GT(seen.okFrame.left, seen.box.left);
    EXPECT_LT(seen.okFrame.right, seen.box.right);
    EXPECT_GT(seen.okFrame.top, (seen.box.top + seen.box.bottom) / 2);
    EXPECT_GT(seen.ink.count, 100) << "no text";
}

class FailureBoxOnDummy : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
            savedDriver_ = driver;
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("lumiblend", 0, 0, 800, 600, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        if (savedDriver_) {
            setenv("SDL_VIDEODRIVER", savedDriver_->c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }

    bool Run(const std::string& text = "cannot load bmp1.bmp", const std::string& caption = "")
    {
        error.clear();
        return platform::RunFailureBox(window, {caption, text, {}, false}, error);
    }

    // Takes a copy because SDL_PushEvent wants a pointer to a non-const event. It returns 1 for an
    // event queued, 0 for one filtered out and a negative number on failure, so only 1 will do.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // A repeat other than 0 marks a press made by a key being held down.
    static SDL_Event Key(SDL_Keycode key, Uint8 repeat = 0)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.repeat = repeat;
        event.key.keysym.sym = key;
        return event;
    }
    static SDL_Event Marker()
    {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = MarkerCode;
        return event;
    }
    static SDL_Event Quit()
    {
        SDL_Event event{};
        event.type = SDL_QUIT;
        return event;
    }
    // Carries the fixture window's id, as a real event for that window would.
    SDL_Event Window(Uint8 what) const
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window);
        event.window.event = what;
        return event;
    }
    SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) const
    {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window);
        event.button.button = button;
        // Follows from the type, so that a press and its state cannot disagree.
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        return event;
    }

    // Everything left in SDL's queue, taken out of it.
    static std::vector<SDL_Event> Queued()
    {
        std::vector<SDL_Event> events;
        SDL_Event event;
        // Takes events out without pumping, so the driver cannot add new ones while the queue is
        // being read.
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            events.push_back(event);
        }
        return events;
    }
    static bool IsMarker(const SDL_Event& event)
    {
        return event.type == SDL_USEREVENT && event.user.code == MarkerCode;
    }

    SDL_Window* window = nullptr;
    std::string error;

private:
    std::optional<std::string> savedDriver_;
};

// The box dismissed, the events after the one that dismissed it are still queued: none of them
// was taken for the box's.
TEST_F(FailureBoxOnDummy, ItsKeysDismissItAndOthersDoNot)
{
    // The last case is a Return with its repeat flag set: the key that led to the failure may
    // still be down, and must not close the box before anyone has read it.
    const struct {
        const char* name;
        SDL_Event key;
        bool dismisses;
    } cases[] = {
        {"Return", Key(SDLK_RETURN), true},
        {"keypad Enter", Key(SDLK_KP_ENTER), true},
        {"Space", Key(SDLK_SPACE), true},
        {"Esc", Key(SDLK_ESCAPE), true},
        {"a letter", Key(SDLK_a), false},
        {"Tab", Key(SDLK_TAB), false},
        {"Return held since before the box", Key(SDLK_RETURN, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Push(c.key);
        // The box needs something to end it after a key that does not. Had the first key dismissed
        // it, this Return would still be in the queue and the count below would be 2.
        if (!c.dismisses) {
            Push(Key(SDLK_RETURN));
        }
        Push(Marker());
        EXPECT_TRUE(Run()) << error;
        // Also empties the queue for the next case, as the whole table runs in one window.
        const std::vector<SDL_Event> left = Queued();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(IsMarker(left[0]));
    }
}

// SIGINT, SIGTERM and the window manager's close come as SDL_QUIT; the program must still hear
// of it after the box, and of the focus changes, in their order and before what came after.
TEST_F(FailureBoxOnDummy, QuitEndsItAndStaysQueuedWithTheFocusChanges)
{
    Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(Key(SDLK_a));
    Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(Quit());
    Push(Marker());
    EXPECT_TRUE(Run()) << error;
    const std::vector<SDL_Event> left = Queued();
    // Five events went in and four are left: the letter was used up by the box, though it lay
    // between the two focus changes.
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0].type, SDL_WINDOWEVENT);
    EXPECT_EQ(left[0].window.event, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(left[1].window.event, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(left[2].type, SDL_QUIT);
    EXPECT_TRUE(IsMarker(left[3]));
}

TEST_F(FailureBoxOnDummy, ACloseRequestEndsItAndStaysQueued)
{
    // SDL follows the closing of the last window with SDL_QUIT, so the two are queued together
    // here. Neither may be lost to the box.
    Push(Window(SDL_WINDOWEVENT_CLOSE));
    Push(Quit());
    Push(Marker());
    EXPECT_TRUE(Run()) << error;
    const std::vector<SDL_Event> left = Queued();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].type, SDL_WINDOWEVENT);
    EXPECT_EQ(left[0].window.event, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(left[1].type, SDL_QUIT);
    EXPECT_TRUE(IsMarker(left[2]));
}

// What the window shows: the box centred on black, dark text on it, OK in its frame. A
// click is a left press and release both on OK; any other leaves the box up.
TEST_F(FailureBoxOnDummy, ShowsTheBoxAndAClickOnOkDismissesIt)
{
    Push(Key(SDLK_RETURN));
    BoxSeen seen;
    {
        const FramesShown frames;
        ASSERT_TRUE(Run("DirectDraw: cannot load bmp1.bmp", "Lumiblend")) << error;
        const Surface frame = frames.Last();
        ASSERT_NE(frame, nullptr) << "no frame reached the window";
        ASSERT_EQ(frame->w, 800);
        ASSERT_EQ(frame->h, 600);
        seen = Find(frame.get());
        ExpectTheBoxCentred(frame.get(), seen);
        if (HasFatalFailure()) {
            return;
        }
    }
    const Bounds& box = seen.box;
    const Bounds& okFrame = seen.okFrame;
    const int okX = (okFrame.left + okFrame.right) / 2;
    const int okY = (okFrame.top + okFrame.bottom) / 2;
    const int besideX = box.left + 4;
    Push(Button(SDL_MOUSEBUTTONDOWN, okX, okY, SDL_BUTTON_RIGHT));
    Push(Button(SDL_MOUSEBUTTONUP, okX, okY, SDL_BUTTON_RIGHT));
    Push(Button(SDL_MOUSEBUTTONDOWN, okX, okY));
    Push(Button(SDL_MOUSEBUTTONUP, besideX, okY));
    Push(Button(SDL_MOUSEBUTTONDOWN, besideX, okY));
    Push(Button(SDL_MOUSEBUTTONUP, okX, okY));
    Push(Button(SDL_MOUSEBUTTONDOWN, okX, okY));
    Push(Button(SDL_MOUSEBUTTONUP, okX, okY));
    Push(Marker());
    EXPECT_TRUE(Run("DirectDraw: cannot load bmp1.bmp", "Lumiblend")) << error;
    const std::vector<SDL_Event> left = Queued();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(IsMarker(left[0]));
}

// A window made smaller while the box waits: the box is drawn anew, centred on what the window
// shows now.
TEST_F(FailureBoxOnDummy, FollowsTheWindowToANewSize)
{
    SDL_SetWindowSize(window, 640, 480);
    Push(Key(SDLK_RETURN));
    const FramesShown frames;
    ASSERT_TRUE(Run()) << error;
    const Surface frame = frames.Last();
    ASSERT_NE(frame, nullptr) << "no frame reached the window";
    EXPECT_EQ(frame->w, 640);
    EXPECT_EQ(frame->h, 480);
    ExpectTheBoxCentred(frame.get(), Find(frame.get()));
}

// No font has the character: no box, a reason, and the queue left alone.
TEST_F(FailureBoxOnDummy, ATextNoFontCoversIsAnErrorNamingTheCharacter)
{
    // No key is queued to dismiss a box: the run has to fail before it takes anything from the
    // queue.
    Push(Marker());
    // The four bytes are U+10FFFD in UTF-8, which the reason must name in its U+ form.
    EXPECT_FALSE(Run("OK \xF4\x8F\xBF\xBD"));
    EXPECT_NE(error.find("U+10FFFD"), std::string::npos) << error;
    const std::vector<SDL_Event> left = Queued();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(IsMarker(left[0]));
}

} // namespace
