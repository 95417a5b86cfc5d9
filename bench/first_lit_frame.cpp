// lumiblend_first_lit_frame: how long a program takes from its start to the first frame it shows. It
// starts the program in a folder, reads a box of the X server's root window every millisecond,
// and prints the milliseconds from just before the program was started to the first read in
// which a pixel of the box is not black; then it ends the program (SIGTERM, and SIGKILL if it
// has not ended two seconds later). The box must be black before the start, so that what is
// seen is the program's; keep it small (a row across the picture), since it is read whole each
// time and the X server that reads it is the one the program is starting on.
//
//   lumiblend_first_lit_frame X,Y,W,H FOLDER PROGRAM [ARGUMENT]...
//
// Exit code 0 with "lit after N.N ms", 1 when the box was lit already, the program ended first
// or nothing was lit within ten seconds, 2 on a wrong command line.
#include "platform/kernel/diagnostics.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr long PollNanoseconds = 1'000'000;
constexpr double GiveUpMilliseconds = 10'000;

struct Box {
    int x, y, width, height;
};

bool ParseBox(const char* text, Box& box)
{
    char end = 0;
    return std::sscanf(text, "%d,%d,%d,%d%c", &box.x, &box.y, &box.width, &box.height, &end) == 4 &&
           box.x >= 0 && box.y >= 0 && box.width > 0 && box.height > 0;
}

double Milliseconds(const timespec& from, const timespec& to)
{
    return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

// Any pixel of the box with a colour in it; the root window's pixels carry no alpha.
bool Lit(Display* display, const Box& box)
{
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), box.x, box.y, static_cast<unsigned>(box.width),
                  static_cast<unsigned>(box.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    const unsigned long colours = image->red_mask | image->green_mask | image->blue_mask;
    bool lit = false;
    for (int y = 0; y < box.height && !lit; ++y) {
        for (int x = 0; x < box.width && !lit; ++x) {
            lit = (XGetPixel(image, x, y) & colours) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
}

// The exit code of a child that could not become the program; it has said why.
constexpr int NotStarted = 127;

// The child side: never returns.
[[noreturn]] void Start(const char* folder, char** command)
{
    // What the program prints goes with its errors, so that the one line on standard output is
    // the time.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "lumiblend_first_lit_frame: cannot enter %s: %s\n",
                     platform::Quoted(folder).c_str(), std::strerror(errno));
        _exit(NotStarted);
    }
    execvp(command[0], command);
    std::fprintf(stderr, "lumiblend_first_lit_frame: cannot start %s: %s\n",
                 platform::Quoted(command[0]).c_str(), std::strerror(errno));
    _exit(NotStarted);
}

bool Ended(pid_t child, int* status = nullptr)
{
    int ending = 0;
    const bool ended = waitpid(child, &ending, WNOHANG) == child;
    if (status != nullptr) {
        *status = ending;
    }
    return ended;
}

void End(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (Ended(child)) {
            return;
        }
        usleep(10'000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    Box box{};
    if (argc < 4 || !ParseBox(argv[1], box)) {
        std::fprintf(stderr, "usage: lumiblend_first_lit_frame X,Y,W,H FOLDER PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "lumiblend_first_lit_frame: cannot connect to the X server (DISPLAY is %s)\n",
                     name != nullptr ? platform::Quoted(name).c_str() : "unset");
        return 1;
    }
    const Screen* screen = DefaultScreenOfDisplay(display);
    if (box.x + box.width > WidthOfScreen(screen) || box.y + box.height > HeightOfScreen(screen)) {
        std::fprintf(stderr, "lumiblend_first_lit_frame: the box %s is not inside the %dx%d screen\n",
                     platform::Quoted(argv[1]).c_str(), WidthOfScreen(screen), HeightOfScreen(screen));
        return 2;
    }
    // The program gets no share of this connection.
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    if (Lit(display, box)) {
        std::fprintf(stderr, "lumiblend_first_lit_frame: the box is lit before the program starts\n");
        return 1;
    }

    timespec started;
    clock_gettime(CLOCK_MONOTONIC, &started);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "lumiblend_first_lit_frame: cannot start a process: %s\n", std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        Start(argv[2], argv + 3);
    }

    // Reads on an absolute cadence, so that a slow read does not stretch the steps after it.
    timespec next = started;
    for (;;) {
        const bool lit = Lit(display, box);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double elapsed = Milliseconds(started, now);
        if (lit) {
            std::printf("lit after %.1f ms\n", elapsed);
            End(child);
            return 0;
        }
        int status = 0;
        if (Ended(child, &status)) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) != NotStarted) {
                std::fprintf(stderr, "lumiblend_first_lit_frame: %s ended before it showed a frame\n",
                             platform::Quoted(argv[3]).c_str());
            }
            return 1;
        }
        if (elapsed > GiveUpMilliseconds) {
            std::fprintf(stderr, "lumiblend_first_lit_frame: nothing shown in %.0f ms\n", GiveUpMilliseconds);
            End(child);
            return 1;
        }
        next.tv_nsec += PollNanoseconds;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        if (Milliseconds(now, next) < 0) {
            next = now;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
