// SDL's events as screen events: focus, keys, pointer motion and close requests (from the
// window manager, SIGINT, SIGTERM and SIGHUP); the hot keys act here and reach the program no
// further. Waiting for an event sleeps in SDL's event wait. A terminating signal is a close
// request from the program's first look at its events on; before that it ends the process at
// once (platform/startup/termination.h), since nothing would read the request.
//
// Limitations: events the program does not hear of (exposure, key releases) are dealt with here
// and dropped; a burst of pointer motion is one event.
//
// Dependencies: SDL2 (events); platform/startup's termination signals; platform/sdl's hot keys and
// virtual keys; the window (sdl_window.cpp) and the pictures (sdl_present.cpp), which some
// events redraw or change, and whose screenshots and notices the event loop looks after.
#include "platform/startup/termination.h"
#include "platform/sdl/hot_keys.h"
#include "platform/sdl/lost_connection.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace platform {

void QueueCloseRequest()
{
    // SDL's queue takes events from any thread, and wakes a wait for them.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void SdlScreen::ListenForSignals()
{
    if (!input_.listening && desktop_.videoStarted) {
        ListenForTermination(QueueCloseRequest);
        input_.listening = true;
    }
}

void SdlScreen::Take(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // The window manager's close request (SDL_WINDOWEVENT_CLOSE on the only window is
        // followed by this), SIGINT, SIGTERM and SIGHUP all arrive here, each once; so does a
        // Wayland connection that failed, which ends the program instead.
        EndIfWaylandConnectionLost(window_.handle);
        Queue({ScreenEventType::CloseRequest});
        CloseRequestTaken();
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        switch (KeyActionOf(key, event.key.repeat != 0)) {
        case KeyAction::PassOn: break;
        case KeyAction::Ignore: return;
        case KeyAction::ToggleFullScreen: ChangeCover(CoverStep::Toggle); return;
        case KeyAction::TakeScreenshot: SaveScreenshot(); return;
        }
        const unsigned virtualKey = VirtualKeyOf(key.sym);
        if (virtualKey != 0 && (key.mod & KMOD_ALT) == 0) {
            Queue({ScreenEventType::KeyDown, virtualKey});
        }
        break;
    }
    case SDL_MOUSEMOTION: QueuePointerMoved(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_ENTER:
            // A window shown under the pointer has it over it without any motion.
            QueuePointerMoved();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            ChangeCover(CoverStep::FirstFocus);
            Queue({ScreenEventType::Activate});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Queue({ScreenEventType::Deactivate}); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window's pixels were lost, or it has another size: show the last picture
            // again (or black), scaled afresh, even while the fade is paused. SDL makes the
            // window's surface afresh for a new size.
            Draw();
            break;
        default: break;
        }
        break;
    default: break;
    }
}

void SdlScreen::QueuePointerMoved()
{
    // A burst of motion asks the same question many times; one answer does.
    if (input_.events.empty() || input_.events.back().type != ScreenEventType::PointerMoved) {
        Queue({ScreenEventType::PointerMoved});
    }
}

void SdlScreen::LookAfterNotices()
{
    CollectScreenshots();
    if (NoticeExpired()) {
        DrawPicture(false);
    }
}

bool SdlScreen::PollEvent(ScreenEvent& event)
{
    ListenForSignals();
    if (input_.events.empty() && desktop_.videoStarted) {
        // One look at the system per poll: the loop polls between every two frames.
        SDL_PumpEvents();
        SDL_Event sdlEvent;
        while (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            Take(sdlEvent);
        }
        LookAfterNotices();
    }
    if (input_.events.empty()) {
        return false;
    }
    event = input_.events.front();
    input_.events.pop_front();
    return true;
}

void SdlScreen::WaitEvent()
{
    ListenForSignals();
    if (!desktop_.videoStarted) {
        return;
    }
    // Events the program does not hear of (exposure, key releases, a screenshot written) are
    // dealt with and the wait goes on, so the caller wakes only when there is something to poll.
    // A notice shown wakes it once more, when its time is up, to take it away.
    while (input_.events.empty()) {
        SDL_Event sdlEvent;
        if (!shots_.notice.empty()) {
            const std::int64_t left = (shots_.noticeEnds - MonotonicNanoseconds()) / 1'000'000;
            if (SDL_WaitEventTimeout(&sdlEvent,
                                     static_cast<int>(std::clamp<std::int64_t>(left, 1, 60'000))) != 0) {
                Take(sdlEvent);
            }
        } else if (SDL_WaitEvent(&sdlEvent) != 0) {
            Take(sdlEvent);
        } else {
            Report("waiting for events failed: %s", SDL_GetError());
            return;
        }
        LookAfterNotices();
    }
}

} // namespace platform
