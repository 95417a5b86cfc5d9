// lumiblend_sdl_floor: the least a full-screen SDL2 program does to show pictures, the floor that the
// program's start-up (bench/startup.sh) and presenting (bench/present_cost.sh) are measured
// against. It opens a full-screen window over the desktop and draws into the window's own
// surface, with no renderer and no texture in between:
//
//   lumiblend_sdl_floor fill   fills the window with one colour, shows it, and waits until it is
//                              ended
//   lumiblend_sdl_floor push   fills the whole window with a new colour and pushes it to the
//                              screen once a refresh, 60 Hz by the clock, until it is ended
//
// SDL_UpdateWindowSurface is SDL's plainest push: on X11 it puts the surface with MIT-SHM. It
// ends on SDL_QUIT, which SDL raises for SIGINT, SIGTERM and a close request.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr long RefreshNanoseconds = 1'000'000'000 / 60;

// Fills the window's surface and pushes it; the surface is asked for each time, since SDL
// makes a new one whenever the window's size changes.
bool Show(SDL_Window* window, std::uint8_t level)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return false;
    }
    const Uint32 colour = SDL_MapRGB(surface->format, level, static_cast<std::uint8_t>(255 - level), 96);
    return SDL_FillRect(surface, nullptr, colour) == 0 && SDL_UpdateWindowSurface(window) == 0;
}

// Shown once, then again only when the window manager resizes or uncovers the window.
bool Fill(SDL_Window* window)
{
    if (!Show(window, 160)) {
        return false;
    }
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            return true;
        }
        if (event.type == SDL_WINDOWEVENT && !Show(window, 160)) {
            return false;
        }
    }
    return false;
}

void AddNanoseconds(timespec& time, long nanoseconds)
{
    time.tv_nsec += nanoseconds;
    while (time.tv_nsec >= 1'000'000'000) {
        time.tv_nsec -= 1'000'000'000;
        ++time.tv_sec;
    }
}

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A frame a refresh on an absolute cadence, so that time spent pushing does not slow the
// rate; refreshes missed are skipped rather than made up in a burst.
bool Push(SDL_Window* window)
{
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (std::uint8_t level = 0;; ++level) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                return true;
            }
        }
        if (!Show(window, level)) {
            return false;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        do {
            AddNanoseconds(next, RefreshNanoseconds);
        } while (Before(next, now));
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool fill = argc == 2 && std::strcmp(argv[1], "fill") == 0;
    const bool push = argc == 2 && std::strcmp(argv[1], "push") == 0;
    if (!fill && !push) {
        std::fprintf(stderr, "usage: lumiblend_sdl_floor fill|push\n");
        return 2;
    }
    // Without this, SDL backs the window's surface with a renderer where it finds one, on a
    // machine without graphics hardware OpenGL on the processor, with its threads and memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "lumiblend_sdl_floor: cannot start SDL's video: %s\n", SDL_GetError());
        return 1;
    }
    // Made at the desktop's size, since full-screen alone is a request to a window manager: with
    // none, as on a bare X server, the window would stay at the size it was made.
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        std::fprintf(stderr, "lumiblend_sdl_floor: the display's size is unknown: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("sdl_floor", 0, 0, desktop.w, desktop.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window == nullptr) {
        std::fprintf(stderr, "lumiblend_sdl_floor: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const bool shown = fill ? Fill(window) : Push(window);
    if (!shown) {
        std::fprintf(stderr, "lumiblend_sdl_floor: cannot show a frame: %s\n", SDL_GetError());
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return shown ? 0 : 1;
}
