// The process start-up: what the platform does around WinMain. The command line is read first:
// help and the version are answered, a wrong command line or a pictures' folder that cannot be
// entered ends the program with exit code 2, all before any window opens. The program then runs
// in that folder, or on the two files named, on the screen the executable links, made for the options, is started without a
// show command of its own (so SW_SHOWDEFAULT), and WinMain's result is the exit code.
#include "platform/startup/command_line.h"
#include "platform/kernel/diagnostics.h"
#include "platform/screen/screen.h"
#include "platform/startup/termination.h"

#include <lumiblend_version.h>

#include <windows.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace {

// A standard descriptor left closed by whoever started the program would be taken by the next
// file or connection opened, and error lines would then be written into it (into the display
// server's socket, which hangs the program). /dev/null takes its place instead; `outputClosed`
// says whether standard output was one of them. False when a closed one cannot be filled.
bool FillClosedStandardDescriptors(bool& outputClosed)
{
    outputClosed = false;
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        outputClosed = outputClosed || descriptor == STDOUT_FILENO;
        // The lowest free descriptor is taken, and those below this one are open by now.
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened != descriptor) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

// Help or the version on standard output; a failed write is the one way they can go wrong, and
// a standard output that was closed is one: what was asked for reached nobody.
int Answer(const std::string& text, bool outputClosed)
{
    if (outputClosed) {
        errno = EBADF;
    }
    if (outputClosed || std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
        platform::ReportProblem(std::string("cannot write to standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Ctrl-C, kill and a hang-up end the program from its first instruction on, whatever it
    // waits for; the screen makes them close requests once the program reads its events.
    platform::CatchTerminatingSignals();
    // Started without a name (argc 0, or an empty one), the lines on standard error still say
    // whose they are.
    if (argc == 0 || argv[0] == nullptr || argv[0][0] == '\0') {
        program_invocation_name = const_cast<char*>(LUMIBLEND_NAME);
        program_invocation_short_name = const_cast<char*>(LUMIBLEND_NAME);
    }
    bool outputClosed = false;
    if (!FillClosedStandardDescriptors(outputClosed)) {
        platform::ReportProblem("cannot open /dev/null for a closed standard descriptor");
        return 1;
    }
    // A write to a closed pipe or socket fails with EPIPE instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);

    const platform::CommandLine parsed = platform::ParseCommandLine(
        std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 1 ? argc - 1 : 0), LUMIBLEND_NAME,
        LUMIBLEND_VERSION);
    switch (parsed.action) {
    case platform::CommandLine::Action::ShowHelp:
    case platform::CommandLine::Action::ShowVersion: return Answer(parsed.message, outputClosed);
    case platform::CommandLine::Action::Fail:
        std::fputs(parsed.message.c_str(), stderr);
        return parsed.exitCode;
    case platform::CommandLine::Action::Run: break;
    }
    if (std::string error; !platform::UseNamedPictures(parsed.options.pictures, error)) {
        platform::ReportProblem(error);
        return platform::UsageErrorExitCode;
    }

    // The command line as WinMain receives it: everything after the program's name.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }

    const std::unique_ptr<platform::Screen> screen = platform::MakeProgramScreen(parsed.options);
    if (!screen) {
        platform::ReportProblem("no screen to run on");
        return 1;
    }
    platform::ConnectServices();
    platform::InstallScreen(screen.get());
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    // The screen goes before anything can reach it through the platform again.
    platform::InstallScreen(nullptr);
    return result;
}
