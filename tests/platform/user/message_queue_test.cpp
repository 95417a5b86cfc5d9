/*
 * Checks how posted messages, a pending quit and screen events reach a program through peek, get,
 * wait, translate and dispatch. Tests put messages in by posting them or by making the in-memory
 * screen act as the user, then look at what is retrieved and at what the window procedure
 * recorded. Two paths are kept apart throughout: posted messages wait in the queue until taken,
 * while sent ones run the procedure directly and are never retrieved. The screen's count of waits
 * shows whether a call really had to block, and an idle callback supplies the event that ends such
 * a wait.
 */
#include "platform/user/window_manager.h"
#include "tests/platform/user/window_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

using MessageQueue = WindowTest;

// Takes every waiting message, as a main loop would, and returns their numbers; the quit last.
std::vector<UINT> Drain()
{
    std::vector<UINT> messages;
    MSG record{};
    // Peeking first ends the loop on an empty queue, where GetMessageA would wait instead. It
    // looks again on each round, so messages posted by a handler during dispatch are taken too.
    while (PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE)) {
        const BOOL got = GetMessageA(&record, nullptr, 0, 0);
        messages.push_back(record.message);
        // GetMessageA returns 0 for the quit, which is already in the list by now and is not
        // dispatched.
        if (got == 0) {
            break;
        }
        TranslateMessage(&record);
        DispatchMessageA(&record);
    }
    return messages;
}

// The quit is requested between the second and third post, yet 1, 2 and 3 all come out before it.
// It therefore behaves as a pending state and not as an entry with a place in the queue. Its exit
// code, 7, arrives in wParam, and taking it once clears it.
TEST_F(MessageQueue, QuitIsRetrievedOnlyAfterEveryPostedMessage)
{
    const HWND window = MakeWindow();
    ASSERT_TRUE(PostMessageA(window, WM_CHAR, 1, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_CHAR, 2, 0));
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(window, WM_CHAR, 3, 0));

    MSG record{};
    for (const WPARAM expected : {1u, 2u, 3u}) {
        ASSERT_EQ(GetMessageA(&record, nullptr, 0, 0), TRUE);
        EXPECT_EQ(record.wParam, expected);
    }
    EXPECT_EQ(GetMessageA(&record, nullptr, 0, 0), 0);
    EXPECT_EQ(record.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(record.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueue, PeekWithoutRemovingLeavesTheMessageForTheGet)
{
    const HWND window = MakeWindow();
    PostMessageA(window, WM_CLOSE, 0, 0);

    MSG record{};
    ASSERT_TRUE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    // The second peek finds the message again only because the first left it in place.
    ASSERT_TRUE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(record.hwnd, window);
    ASSERT_EQ(GetMessageA(&record, nullptr, 0, 0), TRUE);
    EXPECT_EQ(record.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, PendingQuitCountsAsWaitingUntilTheGetTakesIt)
{
    PostQuitMessage(3);

    MSG record{};
    ASSERT_TRUE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(record.wParam, 3u);
    // A filter that leaves out WM_QUIT still lets the quit through.
    ASSERT_TRUE(PeekMessageA(&record, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_QUIT));

    EXPECT_EQ(GetMessageA(&record, nullptr, 0, 0), 0);
    EXPECT_EQ(record.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    // A pending quit satisfies the get directly, so the screen was never asked to wait.
    EXPECT_EQ(screen.Waits(), 0);
}

// A window filter passes over messages posted to no window, the handle -1 selects just those, and
// a range selects by number. The WM_CHAR was posted first, so the range filter has to take the
// WM_KEYDOWN from behind it and leave the WM_CHAR for the last peek.
TEST_F(MessageQueue, FiltersSelectByWindowAndRange)
{
    const HWND window = MakeWindow();
    PostMessageA(nullptr, WM_CHAR, 'x', 0);
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);

    MSG record{};
    ASSERT_TRUE(PeekMessageA(&record, window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&record, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_CHAR));
    ASSERT_TRUE(PeekMessageA(&record, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&record, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_CHAR));
}

TEST_F(MessageQueue, WaitBlocksUntilAScreenEventPostsAMessage)
{
    MakeWindow();
    int idleCalls = 0;
    // The callback runs when the program has nothing to do but wait, and plays the user pressing a
    // key at that moment.
    screen.OnIdle([&](platform::MemoryScreen& idle) {
        ++idleCalls;
        idle.PressKey(VK_SPACE);
    });
    MSG record{};
    ASSERT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));

    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(screen.Waits(), 1);
    EXPECT_EQ(idleCalls, 1);
    // Waiting removes nothing: the key that ended the wait is still there to be retrieved.
    ASSERT_TRUE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(record.message, static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(MessageQueue, WaitReturnsAtOnceWhileAMessageOrQuitIsWaiting)
{
    const HWND window = MakeWindow();
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitMessage());
    // With no handler set, the drained WM_CLOSE gets the default handling and destroys the window.
    // Only the quit posted next can then let the second wait return at once.
    Drain();
    PostQuitMessage(0);
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(screen.Waits(), 0);
}

TEST_F(MessageQueue, WaitEndsWithAnActivationThatPostsNothing)
{
    // The window is shown without activation so that Activate is a real change. WM_ACTIVATEAPP is
    // sent, not posted, so the wait ends although the queue stays empty.
    MakeWindow(SW_SHOWNOACTIVATE);
    screen.OnIdle([](platform::MemoryScreen& idle) { idle.Activate(); });

    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(screen.Waits(), 1);
    EXPECT_EQ(ActivationsReceived(), std::vector<WPARAM>{1});
}

TEST_F(MessageQueue, GetWaitsThroughSentOnlyEventsUntilAMessageIsPosted)
{
    const HWND window = MakeWindow();
    // The wait in progress is already counted when the callback runs, so its first call sees 1 and
    // its second sees 2.
    screen.OnIdle([](platform::MemoryScreen& idle) {
        // First the pointer (a sent message only), then a close request (a posted one).
        if (idle.Waits() == 1) {
            idle.MovePointer();
        } else {
            idle.RequestClose();
        }
    });

    MSG record{};
    ASSERT_EQ(GetMessageA(&record, nullptr, 0, 0), TRUE);
    EXPECT_EQ(record.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(record.hwnd, window);
    // The pointer event ended the first wait but left nothing to retrieve, so the get went back to
    // waiting and returned only after the close request.
    EXPECT_EQ(screen.Waits(), 2);
    EXPECT_EQ(MessagesReceived(), std::vector<UINT>{WM_SETCURSOR});
}

TEST_F(MessageQueue, EscapeReachesTheProcedureAndItsCloseEndsInDestruction)
{
    // A procedure that asks to close on Esc and quits on destruction, as a program's does.
    handler = [](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 1;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 1;
        }
        return std::nullopt;
    };
    // The window must exist before the key is pressed, since input without a window is dropped.
    // Making it also clears the creation messages, so the record starts with the key.
    const HWND window = MakeWindow();
    screen.PressKey(VK_ESCAPE);

    const std::vector<UINT> retrieved = Drain();

    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(received.front().wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(received.front().window, window);
    // TranslateMessage queues the WM_CHAR before dispatch runs the handler that posts WM_CLOSE, so
    // the character comes first. The handler leaves WM_CLOSE to the default handling, which
    // destroys the window and sends the last two messages directly; Drain never sees those, only
    // the first three and the quit.
    const std::vector<UINT> expected{WM_KEYDOWN, WM_CHAR, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(MessagesReceived(), expected);
    EXPECT_EQ(retrieved.back(), static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(platform::IsWindowHandle(window));
    EXPECT_FALSE(screen.WindowOpen());
}

TEST_F(MessageQueue, PointerMotionSendsSetCursorForTheClientArea)
{
    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_SETCURSOR) {
            SetCursor(nullptr);
            return 1;
        }
        return std::nullopt;
    };
    const HWND window = MakeWindow();
    screen.MovePointer();

    MSG record{};
    // The procedure has already run by now: WM_SETCURSOR is sent, so the queue stays empty.
    EXPECT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_EQ(MessagesReceived(), std::vector<UINT>{WM_SETCURSOR});
    EXPECT_EQ(received[0].wParam, reinterpret_cast<WPARAM>(window));
    // The low word says where the pointer is, the high word which mouse message caused the call.
    EXPECT_EQ(received[0].lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(MessageQueue, ActivationIsSentOnlyOnAChange)
{
    MakeWindow(SW_SHOWNA);
    // Each call is doubled, and the repeat must send nothing: nine calls in all give five
    // messages, 1, 0, 1, 0 and 1.
    for (int i = 0; i < 2; ++i) {
        screen.Activate();
        screen.Activate();
        screen.Deactivate();
        screen.Deactivate();
    }
    screen.Activate();

    MSG record{};
    EXPECT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(ActivationsReceived(), (std::vector<WPARAM>{1, 0, 1, 0, 1}));
    EXPECT_TRUE(platform::ProgramIsActive());
}

TEST_F(MessageQueue, InputWithoutAWindowGoesNowhere)
{
    // Without a window even an activation is dropped and not remembered, so the program still
    // counts as inactive at the end.
    screen.Activate();
    screen.PressKey(VK_ESCAPE);
    screen.RequestClose();
    screen.MovePointer();

    MSG record{};
    EXPECT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(platform::ProgramIsActive());
}

TEST_F(MessageQueue, TranslationTurnsTypedKeysIntoCharacters)
{
    const HWND window = MakeWindow();
    struct Case {
        WPARAM key;
        WPARAM character; // 0: none
    };
    const Case cases[] = {{VK_ESCAPE, 0x1B}, {VK_RETURN, '\r'}, {'A', 'a'},
                          {'7', '7'},        {VK_LEFT, 0},      {VK_F1, 0}};
    for (const Case& c : cases) {
        const MSG keyDown{window, WM_KEYDOWN, c.key, 1, 0, {}};
        // The result is true for each of these key presses, even for the arrow and F1, which
        // produce no character. It says that the message was a key message, not that a WM_CHAR was
        // posted.
        EXPECT_TRUE(TranslateMessage(&keyDown));
        MSG record{};
        // Removing the character keeps the queue empty for the next case, where a leftover would
        // be taken for that key's result.
        const BOOL posted = PeekMessageA(&record, nullptr, 0, 0, PM_REMOVE);
        EXPECT_EQ(posted != FALSE, c.character != 0) << "key " << c.key;
        if (posted) {
            EXPECT_EQ(record.message, static_cast<UINT>(WM_CHAR));
            EXPECT_EQ(record.wParam, c.character);
        }
    }
    const MSG other{window, WM_CLOSE, 0, 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&other));
}

TEST_F(MessageQueue, DestructionDropsTheWindowsPostedMessages)
{
    const HWND window = MakeWindow();
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(nullptr, WM_CHAR, 'x', 0);
    ASSERT_TRUE(DestroyWindow(window));

    // The key press belonged to the window and goes with it; the character was posted to no window
    // and survives. WM_DESTROY and WM_NCDESTROY are missing here because they are sent.
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_CHAR});
}

TEST_F(MessageQueue, RefusesPostsBeyondItsLimit)
{
    int accepted = 0;
    // The bound of 20000 ends the loop even if no post is ever refused.
    while (accepted < 20000 && PostMessageA(nullptr, WM_CHAR, 'x', 0)) {
        ++accepted;
    }
    EXPECT_EQ(accepted, 10000);
}

TEST_F(MessageQueue, BadHandlesAndRecordsFailCleanly)
{
    const HWND window = MakeWindow();
    ASSERT_TRUE(DestroyWindow(window));
    // The destruction above sent messages of its own, which would spoil the final check that no
    // bad call reached the procedure.
    received.clear();
    const HWND garbage = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xdeadbeef));
    MSG record{};
    // A recognisable number, so that a failing call that touches the record shows up below.
    record.message = 0x1234;

    for (const HWND bad : {window, garbage}) {
        EXPECT_FALSE(PostMessageA(bad, WM_CLOSE, 0, 0));
        EXPECT_FALSE(PeekMessageA(&record, bad, 0, 0, PM_NOREMOVE));
        // The failure value is -1 and not 0, because 0 already means that the quit was retrieved.
        // A loop that only tests for nonzero would run on after such a failure.
        EXPECT_EQ(GetMessageA(&record, bad, 0, 0), -1);
        const MSG toBad{bad, WM_CLOSE, 0, 0, 0, {}};
        EXPECT_EQ(DispatchMessageA(&toBad), 0);
    }
    EXPECT_EQ(record.message, 0x1234u) << "a failed call wrote the record";
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
    EXPECT_FALSE(TranslateMessage(nullptr));
    EXPECT_TRUE(received.empty());
}

TEST_F(MessageQueue, ANewScreenStartsWithAnEmptyQueueAndNoWindow)
{
    const HWND window = MakeWindow();
    PostMessageA(window, WM_CLOSE, 0, 0);
    PostQuitMessage(1);

    platform::MemoryScreen next;
    // Installing the screen is what discards the old window, message and quit. It is declared
    // after the screen it points to, so it is destroyed first.
    const test_support::InstalledScreen installed(&next);

    MSG record{};
    EXPECT_FALSE(PeekMessageA(&record, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(platform::IsWindowHandle(window));
    EXPECT_FALSE(platform::ProgramIsActive());
    EXPECT_EQ(platform::ProgramWindow(), nullptr);
}

TEST_F(MessageQueue, GetWithNothingThatCouldArriveFailsInsteadOfHanging)
{
    // With no screen there is no source of events, so blocking would never end; both calls report
    // failure at once.
    const test_support::InstalledScreen noScreen(nullptr);
    MSG record{};
    EXPECT_EQ(GetMessageA(&record, nullptr, 0, 0), -1);
    EXPECT_FALSE(WaitMessage());
}

} // namespace
