/*
 * Checks the life of a program's single window on the in-memory screen: class registration,
 * creation, showing, painting, default message handling and destruction, and what each does with
 * bad input. Tests drive the window through the platform's calls and compare three views of the
 * result: the messages the procedure recorded, the state of the screen, and the window manager's
 * own idea of the program's window and whether it is active. A class has to be registered before a
 * window can be created, and tests that examine creation itself do both steps by hand instead of
 * using MakeWindow.
 */
#include "platform/user/window_manager.h"
#include "tests/platform/user/window_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

using Window = WindowTest;

// A handle value that was never given out, as opposed to one whose window has been destroyed.
const HWND Garbage = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xdeadbeef));

// The name "Test" must match the class from TestClass, which the caller registers first; otherwise
// the result is null. The default style lacks WS_VISIBLE, so the window starts hidden.
HWND CreateTestWindow(int width = 640, int height = 480, DWORD style = WS_POPUP)
{
    return CreateWindowExA(0, "Test", "Title", style, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

TEST_F(Window, CreationSendsItsMessagesWithTheCreationRecordAndOpensTheScreenWindow)
{
    const WNDCLASSA windowClass = TestClass();
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    CREATESTRUCTA seen{};
    handler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            // The record is copied because the pointer is only good while the message is being
            // handled.
            seen = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        }
        return std::nullopt;
    };

    const HWND window = CreateTestWindow(320, 200);

    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(platform::IsWindowHandle(window));
    EXPECT_EQ(platform::ProgramWindow(), window);
    EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(seen.cx, 320);
    EXPECT_EQ(seen.cy, 200);
    EXPECT_STREQ(seen.lpszName, "Title");
    EXPECT_TRUE(screen.WindowOpen());
    EXPECT_FALSE(screen.WindowVisible()) << "a window without WS_VISIBLE waits for ShowWindow";
    EXPECT_FALSE(platform::ProgramIsActive());
}

// Each stage of creation is made to fail in turn, and the messages show how far it got. After each
// failure the screen must be free again, or the successful creation near the end could not happen.
TEST_F(Window, CreationFailsWithoutAClassAScreenWindowOrAnAgreeingProcedure)
{
    const WNDCLASSA windowClass = TestClass();
    EXPECT_EQ(CreateTestWindow(), nullptr) << "class not registered yet";
    ASSERT_NE(RegisterClassA(&windowClass), 0);

    screen.FailWindowCreation(true);
    EXPECT_EQ(CreateTestWindow(), nullptr);
    // The screen's refusal comes before the procedure is called, so nothing has to be undone by
    // messages.
    EXPECT_TRUE(received.empty());
    screen.FailWindowCreation(false);

    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_NCCREATE ? std::optional<LRESULT>(FALSE) : std::nullopt;
    };
    EXPECT_EQ(CreateTestWindow(), nullptr);
    // A window refused at WM_NCCREATE gets only WM_NCDESTROY. One refused later, by -1 from
    // WM_CREATE, gets WM_DESTROY as well.
    EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY}));
    EXPECT_FALSE(screen.WindowOpen());

    received.clear();
    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_CREATE ? std::optional<LRESULT>(-1) : std::nullopt;
    };
    EXPECT_EQ(CreateTestWindow(), nullptr);
    EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(screen.WindowOpen());
    EXPECT_EQ(platform::ProgramWindow(), nullptr);

    // The refusing handler has to go first, or the next creation would fail for the same reason as
    // the last.
    handler = nullptr;
    ASSERT_NE(CreateTestWindow(), nullptr);
    EXPECT_EQ(CreateTestWindow(), nullptr) << "the screen has room for one window";
}

TEST_F(Window, RegistrationRefusesIncompleteAndDuplicateClasses)
{
    WNDCLASSA windowClass = TestClass();
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    windowClass.lpszClassName = "TEST";
    EXPECT_EQ(RegisterClassA(&windowClass), 0) << "class names ignore case";
    // A fresh name leaves the null procedure as the only fault; the procedure is then put back
    // before the names are tried.
    windowClass.lpszClassName = "Other";
    windowClass.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "";
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    windowClass.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
}

TEST_F(Window, ClassAtomNamesTheClassToo)
{
    const WNDCLASSA windowClass = TestClass();
    const ATOM atom = RegisterClassA(&windowClass);
    ASSERT_NE(atom, 0);
    // The atom travels in place of the pointer to the class name. The call also passes a null
    // instance, which must not stop the class from being found.
    EXPECT_NE(CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
}

TEST_F(Window, ShowCommandsActivateAsThePlatformsDo)
{
    struct Case {
        int command;
        bool activates;
    };
    const Case cases[] = {
        {SW_SHOWNORMAL, true},    {SW_SHOW, true},
        {SW_SHOWMAXIMIZED, true}, {SW_RESTORE, true},
        {SW_SHOWDEFAULT, true},   {SW_SHOWNOACTIVATE, false},
        {SW_SHOWNA, false},       {SW_SHOWMINNOACTIVE, false},
    };
    for (const Case& c : cases) {
        // Each command needs its own screen, since a screen holds one window and the activation
        // must start from inactive.
        platform::MemoryScreen fresh(800, 600);
        const test_support::InstalledScreen installed(&fresh);
        const WNDCLASSA windowClass = TestClass();
        RegisterClassA(&windowClass);
        const HWND window = CreateTestWindow();
        received.clear();

        // The result of ShowWindow is whether the window was visible before, not whether the call
        // worked: false the first time, true the second.
        EXPECT_FALSE(ShowWindow(window, c.command)) << "it was hidden before";
        EXPECT_TRUE(fresh.WindowVisible()) << c.command;
        EXPECT_EQ(platform::ProgramIsActive(), c.activates) << c.command;
        EXPECT_EQ(ActivationsReceived(), c.activates ? std::vector<WPARAM>{1} : std::vector<WPARAM>{})
            << c.command;
        EXPECT_TRUE(ShowWindow(window, c.command)) << "it is visible now";
        EXPECT_EQ(ActivationsReceived().size(), c.activates ? 1u : 0u) << "sent only on a change";
    }
}

TEST_F(Window, HidingTheActiveWindowDeactivatesTheProgram)
{
    const HWND window = MakeWindow(SW_SHOWNORMAL);
    // MakeWindow has cleared the activation from the first showing, so the record holds only the 0
    // sent by hiding.
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(screen.WindowVisible());
    EXPECT_FALSE(platform::ProgramIsActive());
    EXPECT_EQ(ActivationsReceived(), std::vector<WPARAM>{0});
}

TEST_F(Window, UpdatePaintsTheShownWindowOnceWithItsBackground)
{
    std::vector<LRESULT> eraseResults;
    handler = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_ERASEBKGND) {
            // The handler calls the default itself to keep its result, where 1 means the
            // background was erased.
            eraseResults.push_back(DefWindowProcA(window, message, wParam, lParam));
            return eraseResults.back();
        }
        return std::nullopt;
    };
    const HWND window = MakeWindow();

    EXPECT_TRUE(UpdateWindow(window));
    // Erasing happens inside the painting: WM_PAINT is recorded first, and its default handling
    // brings the WM_ERASEBKGND.
    EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    // MakeWindow does not clear this list, so the single entry also shows that creating and
    // showing the window erased nothing.
    EXPECT_EQ(eraseResults, std::vector<LRESULT>{1});
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(received.size(), 2u) << "a painted window needs no second painting";
}

TEST_F(Window, DestructionSendsItsMessagesThenTheWindowIsGone)
{
    const HWND window = MakeWindow();
    std::vector<bool> existedDuring;
    // Set only after the window is made, so the list covers the messages of destruction alone.
    handler = [&](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        existedDuring.push_back(platform::IsWindowHandle(hwnd));
        return std::nullopt;
    };

    EXPECT_TRUE(DestroyWindow(window));

    EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    // The handle stays valid through both messages, so a procedure can still use it in
    // WM_NCDESTROY; it is gone once DestroyWindow returns.
    EXPECT_EQ(existedDuring, (std::vector<bool>{true, true}));
    EXPECT_FALSE(platform::IsWindowHandle(window));
    EXPECT_FALSE(screen.WindowOpen());
    EXPECT_FALSE(platform::ProgramIsActive());
    EXPECT_FALSE(DestroyWindow(window)) << "a stale handle";
}

TEST_F(Window, DefaultHandlingOfCloseDestroysTheWindow)
{
    const HWND window = MakeWindow();
    // The send returns only after the whole destruction has run, so the record can be checked at
    // once.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(platform::IsWindowHandle(window));
}

TEST_F(Window, DefaultHandlingAnswersAsThePlatformDoes)
{
    const HWND window = MakeWindow();
    struct Case {
        UINT message;
        LRESULT result;
    };
    // TRUE for WM_NCCREATE is what lets a creation go on when no handler answers. WM_CLOSE is left
    // out because its default handling would destroy the window the other cases need.
    const Case cases[] = {
        {WM_NCCREATE, TRUE}, {WM_ERASEBKGND, 1},  {WM_SETCURSOR, FALSE}, {WM_NULL, 0},
        {WM_CREATE, 0},      {WM_ACTIVATEAPP, 0}, {WM_KEYDOWN, 0},       {0x0400, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefWindowProcA(window, c.message, 0, 0), c.result) << "message " << c.message;
    }
    EXPECT_TRUE(platform::IsWindowHandle(window));
}

TEST_F(Window, DefaultSetCursorUsesTheClassPointerOnlyWhenThereIsOne)
{
    // The class is registered by hand because the one MakeWindow uses has no pointer shape.
    WNDCLASSA windowClass = TestClass();
    windowClass.hCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x100));
    RegisterClassA(&windowClass);
    const HWND window = CreateTestWindow();
    // Hiding the pointer first means that only the default handling can make it visible again.
    SetCursor(nullptr);
    ASSERT_FALSE(screen.CursorVisible());

    EXPECT_EQ(DefWindowProcA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              FALSE);
    EXPECT_TRUE(screen.CursorVisible());
    // SetCursor hands back the shape it replaces, which shows that the class's own shape was the
    // one set.
    EXPECT_EQ(SetCursor(nullptr), windowClass.hCursor);
}

TEST_F(Window, SetCursorReturnsThePreviousShapeAndNoShapeHidesThePointer)
{
    const HCURSOR shape = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x200));
    EXPECT_TRUE(screen.CursorVisible());
    // No shape has been set yet, so the previous one is null even though the pointer is visible.
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    EXPECT_FALSE(screen.CursorVisible());
    EXPECT_EQ(SetCursor(shape), nullptr);
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(SetCursor(nullptr), shape);
    EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(Window, ScreenMetricsComeFromTheScreen)
{
    // The size is changed after the fixture's setup, so the metrics must be read from the screen
    // at the time of the call.
    screen.SetScreenSize(1366, 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1366);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(42), 0);
}

TEST_F(Window, BadHandlesFailCleanly)
{
    const HWND stale = MakeWindow();
    ASSERT_TRUE(DestroyWindow(stale));
    // A live window is present so that a call which ignored its bad handle and used the program's
    // window would be noticed.
    const HWND live = MakeWindow();
    received.clear();

    for (const HWND bad : {HWND{nullptr}, stale, Garbage}) {
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(UpdateWindow(bad));
        EXPECT_FALSE(DestroyWindow(bad));
        // A handled WM_CLOSE also returns 0, so this result proves little alone; the empty record
        // and the surviving window below complete the check.
        EXPECT_EQ(SendMessageA(bad, WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(DefWindowProcA(bad, WM_CLOSE, 0, 0), 0);
        // A live window gets TRUE for WM_NCCREATE, so 0 here shows that the handle was refused.
        EXPECT_EQ(DefWindowProcA(bad, WM_NCCREATE, 0, 0), 0);
    }
    EXPECT_FALSE(ShowWindow(live, 99));
    EXPECT_FALSE(ShowWindow(live, -1));
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(platform::IsWindowHandle(live));
    EXPECT_NE(live, stale) << "a handle is never given out twice";
}

TEST_F(Window, DestroyingInsideDestructionDoesNotRepeatIt)
{
    const HWND window = MakeWindow();
    std::vector<BOOL> nested;
    handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) {
            // The inner call finds the destruction already under way and returns FALSE without
            // sending anything. If it sent WM_DESTROY again, this handler would call itself
            // without end.
            nested.push_back(DestroyWindow(hwnd));
        }
        return std::nullopt;
    };
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(nested, std::vector<BOOL>{FALSE});
    EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

} // namespace
