// The whole program's fuzz target: the input is a command line, a script of what the screen and
// the user do, and the two picture files. The command line goes through the start-up's reader;
// when it asks for a run, WinMain runs on the in-memory screen in a folder holding the two
// files, while the script presses keys, moves the focus, takes the surfaces away, makes display
// operations fail and makes the files unreadable and readable again. Each run starts from the
// state of a new process, and ends with nothing of the display left alive and nothing of its
// own left allocated. The folder is of this process's own and in memory where the system has
// such a folder, since each run writes its two pictures there for the loader to read by name.
//
// The input, in order (a part the input is too short for is empty):
//   1 byte   n, then n bytes: the arguments, each ended by a NUL byte (the last one need not be)
//   1 byte   s, then 2 * s bytes: the script's steps, [kind, argument] each
//   2 bytes  the length of bmp1.bmp, little-endian, then its bytes; bmp2.bmp is the rest
//
// A step's kind holds the frames to wait before it in its top four bits and what it does in the
// others; the faults the script opens with, waiting for no frame, are there for the set-up.
// Runs are bounded: pictures that declare more than MaxPicturePixels are passed over, and after
// MaxFrames frames begun, or once the script is done, the user presses Esc.

#include "platform/startup/command_line.h"
#include "platform/ddraw/display_events.h"
#include "platform/gdi/gdi_targets.h"
#include "platform/screen/screen.h"
#include "platform/memory/memory_screen.h"
#include "tests/support/bmp_file.h"
#include "tests/support/program_state.h"

#include <ddraw.h>
#include <windows.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::SurfaceRole;

// Each picture is scaled to 640x480 at the start and reloaded at its own size after a loss;
// beyond a megapixel that work, not the program, would take a run's time.
constexpr std::uint64_t MaxPicturePixels = std::uint64_t{1} << 20;
// A fade takes 64 frames to go there and back; a run sees half of one, which is enough for the
// script's losses and faults to meet every kind of frame.
constexpr int MaxFrames = 32;

// Reads the input front to back; what is asked for beyond its end comes back empty.
class InputReader {
public:
    explicit InputReader(std::span<const std::uint8_t> input) : rest_(input) {}

    std::span<const std::uint8_t> Take(std::size_t count)
    {
        const std::span<const std::uint8_t> taken = rest_.first(std::min(count, rest_.size()));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }
    std::size_t Byte()
    {
        const auto taken = Take(1);
        return taken.empty() ? 0 : taken[0];
    }
    std::span<const std::uint8_t> Rest() { return Take(rest_.size()); }

private:
    std::span<const std::uint8_t> rest_;
};

// The pixels a BMP's header declares, as the reader's first checks find them: the OS/2 header's
// 16-bit size, or the Windows headers' signed 32-bit one. 0 for a file too short to say.
std::uint64_t DeclaredPixels(std::span<const std::uint8_t> file)
{
    auto field = [&](std::size_t at, std::size_t bytes) {
        std::uint32_t value = 0;
        std::memcpy(&value, file.data() + at, bytes);
        return value;
    };
    if (file.size() < 26)
        return 0;
    if (field(14, 4) == 12)
        return std::uint64_t{field(18, 2)} * field(20, 2);
    const auto magnitude = [](std::uint32_t value) {
        const auto signedValue = static_cast<std::int32_t>(value);
        return signedValue < 0 ? -std::int64_t{signedValue} : std::int64_t{signedValue};
    };
    return static_cast<std::uint64_t>(magnitude(field(18, 4))) *
           static_cast<std::uint64_t>(magnitude(field(22, 4)));
}

// The failures each operation meets on a real display. Unlock and ReleaseDC are left out: they
// fail before they act, which would keep a lock or a context that no real display keeps.
struct Fault {
    Operation operation;
    HRESULT result;
};

const Fault Faults[] = {
    {Operation::DirectDrawCreate, DDERR_GENERIC},
    {Operation::SetCooperativeLevel, DDERR_EXCLUSIVEMODEALREADYSET},
    {Operation::SetDisplayMode, DDERR_INVALIDMODE},
    {Operation::CreateSurface, DDERR_OUTOFMEMORY},
    {Operation::GetAttachedSurface, DDERR_NOTFOUND},
    {Operation::GetPixelFormat, DDERR_GENERIC},
    {Operation::GetSurfaceDesc, DDERR_SURFACELOST},
    {Operation::Blt, DDERR_SURFACELOST},
    {Operation::Blt, DDERR_GENERIC},
    {Operation::BltFast, DDERR_SURFACEBUSY},
    {Operation::BltFast, DDERR_SURFACELOST},
    {Operation::Lock, DDERR_SURFACELOST},
    {Operation::Lock, DDERR_SURFACEBUSY},
    {Operation::Lock, DDERR_WASSTILLDRAWING},
    {Operation::GetDC, DDERR_CANTCREATEDC},
    {Operation::GetDC, DDERR_SURFACELOST},
    {Operation::Flip, DDERR_SURFACELOST},
    {Operation::Flip, DDERR_WASSTILLDRAWING},
    {Operation::Restore, DDERR_WRONGMODE},
    {Operation::CreateCompatibleDC, E_FAIL},
};

const SurfaceRole Roles[] = {SurfaceRole::None, SurfaceRole::Primary, SurfaceRole::BackBuffer,
                             SurfaceRole::OffScreen};

// Esc ends the program; the others (F11 and F12 among them, which the desktop's screen takes for
// itself) must change nothing.
const unsigned Keys[] = {VK_ESCAPE, VK_RETURN, VK_SPACE, VK_F1 + 10, VK_F1 + 11, 'A'};

const char* const PictureNames[] = {"bmp1.bmp", "bmp2.bmp"};

enum class StepKind { Activate, Deactivate, Key, Pointer, Close, Lose, Fail, Clock, Unreadable, Readable };
constexpr int StepKinds = 10;

struct Step {
    int wait;
    StepKind kind;
    std::size_t argument;
};

// One run of the program on the screen, the script's steps taken as its frames begin and
// whenever it waits for an event.
class ScriptedRun {
public:
    ScriptedRun(std::vector<Step> steps, const std::vector<std::uint8_t> (&files)[2])
        : steps_(std::move(steps)), files_(files)
    {
        screen_.OnIdle([this](MemoryScreen&) { OnIdle(); });
        screen_.SetFaultHook([this](const OperationCall& call) { return BeforeOperation(call); });
        // The faults the script opens with are in place from the start, for the set-up to meet.
        while (next_ < steps_.size() && steps_[next_].kind == StepKind::Fail && steps_[next_].wait == 0)
            Take(steps_[next_++]);
    }

    int Run(char* commandLine)
    {
        platform::ConnectServices();
        platform::InstallScreen(&screen_);
        const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
        platform::InstallScreen(nullptr);
        return exitCode;
    }

    const MemoryScreen& Screen() const { return screen_; }

private:
    void OnIdle()
    {
        // The program waits only while inactive: the next steps come at once, up to one that
        // the program hears of (a fault or the clock alone wakes nothing), or the user ends the
        // program from the window manager.
        while (!screen_.EventsQueued() && next_ < steps_.size())
            Take(steps_[next_++]);
        if (!screen_.EventsQueued())
            screen_.RequestClose();
    }

    HRESULT BeforeOperation(const OperationCall& call)
    {
        // Each frame begins by clearing the back buffer.
        if (call.operation == Operation::Blt && call.role == SurfaceRole::BackBuffer)
            BeginFrame();
        return S_OK;
    }

    void BeginFrame()
    {
        if (escaped_)
            return;
        ++frames_;
        if (frames_ < MaxFrames && next_ < steps_.size()) {
            if (++waited_ > steps_[next_].wait) {
                waited_ = 0;
                Take(steps_[next_++]);
            }
            return;
        }
        screen_.PressKey(VK_ESCAPE);
        escaped_ = true;
    }

    void Take(const Step& step)
    {
        const char* const name = PictureNames[step.argument & 1];
        switch (step.kind) {
        case StepKind::Activate: screen_.Activate(); break;
        case StepKind::Deactivate: screen_.Deactivate(); break;
        case StepKind::Key: screen_.PressKey(Keys[step.argument % std::size(Keys)]); break;
        case StepKind::Pointer: screen_.MovePointer(); break;
        case StepKind::Close: screen_.RequestClose(); break;
        case StepKind::Lose: screen_.LoseSurfaces(); break;
        case StepKind::Fail: {
            // The fault in the low five bits, the role it is for in the next two, and whether it
            // comes once or three times in the top one.
            const Fault& fault = Faults[(step.argument & 0x1F) % std::size(Faults)];
            screen_.AddFault({fault.operation, fault.result, Roles[step.argument >> 5 & 3], 0, 0,
                              step.argument & 0x80 ? 3 : 1});
            break;
        }
        case StepKind::Clock: screen_.AdvanceClock(static_cast<std::uint32_t>(step.argument) * 4); break;
        case StepKind::Unreadable:
            // Gone, or cut short as while it is being copied over.
            std::filesystem::remove(name);
            if (step.argument & 2) {
                const std::vector<std::uint8_t>& file = files_[step.argument & 1];
                test_support::WriteFile(
                    name, {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)});
            }
            break;
        case StepKind::Readable: test_support::WriteFile(name, files_[step.argument & 1]); break;
        }
    }

    std::vector<Step> steps_;
    const std::vector<std::uint8_t> (&files_)[2];
    MemoryScreen screen_;
    std::size_t next_ = 0;
    int waited_ = 0;
    int frames_ = 0;
    bool escaped_ = false;
};

// Where the run folder is made: in memory where the system has a folder for it, since every run
// writes its two pictures there and the program reads them back; else the temporary folder.
std::filesystem::path MemoryBackedFolder()
{
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temporary;
}

// A folder of this process's own, made the current one for the length of a run: the program
// reads its pictures from the current folder, and another process's runs must not change them.
class RunFolder {
public:
    RunFolder()
    {
        if (folder.empty()) {
            std::string pattern = (MemoryBackedFolder() / "lumiblend-fuzz-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                std::perror("lumiblend fuzz: cannot make a folder for the pictures");
                std::abort();
            }
            folder = pattern;
            std::atexit(Remove);
        }
        std::filesystem::current_path(folder);
    }
    ~RunFolder() { std::filesystem::current_path(before_); }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    static void Remove()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static inline std::filesystem::path folder;
    const std::filesystem::path before_ = std::filesystem::current_path();
};

// What a run must leave: no window, the desktop's mode, and nothing of the display alive.
void CheckNothingLeft(const MemoryScreen& screen)
{
    if (screen.WindowOpen() || screen.InDisplayMode() || platform::LiveDirectDrawObjects() != 0 ||
        platform::LiveSurfaces() != 0 || platform::LiveDeviceContexts() != 0 ||
        platform::LiveBitmaps() != 0) {
        std::fprintf(
            stderr,
            "lumiblend fuzz: the run left its window %s, the display mode %s, %zu DirectDraw objects, "
            "%zu surfaces, %zu device contexts and %zu bitmaps\n",
            screen.WindowOpen() ? "open" : "closed", screen.InDisplayMode() ? "set" : "given back",
            platform::LiveDirectDrawObjects(), platform::LiveSurfaces(), platform::LiveDeviceContexts(),
            platform::LiveBitmaps());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input({data, size});

    std::vector<std::string> arguments;
    std::string argument;
    for (const std::uint8_t byte : input.Take(input.Byte())) {
        if (byte == 0)
            arguments.push_back(std::exchange(argument, {}));
        else
            argument += static_cast<char>(byte);
    }
    if (!argument.empty())
        arguments.push_back(argument);
    std::vector<const char*> argumentPointers;
    std::string commandLine;
    for (const std::string& text : arguments) {
        argumentPointers.push_back(text.c_str());
        commandLine += (commandLine.empty() ? "" : " ") + text;
    }
    const platform::CommandLine parsed = platform::ParseCommandLine(argumentPointers, "lumiblend", "fuzz");
    if (parsed.action != platform::CommandLine::Action::Run)
        return 0;

    std::vector<Step> steps;
    const std::span<const std::uint8_t> script = input.Take(input.Byte() * 2);
    for (std::size_t at = 0; at + 1 < script.size(); at += 2)
        steps.push_back(
            {script[at] >> 4, static_cast<StepKind>((script[at] & 0xF) % StepKinds), script[at + 1]});

    const std::span<const std::uint8_t> length = input.Take(2);
    const std::size_t firstLength =
        length.size() == 2 ? std::size_t{length[0]} | std::size_t{length[1]} << 8 : 0;
    const std::span<const std::uint8_t> first = input.Take(firstLength);
    const std::span<const std::uint8_t> second = input.Rest();
    if (DeclaredPixels(first) > MaxPicturePixels || DeclaredPixels(second) > MaxPicturePixels)
        return 0;
    const std::vector<std::uint8_t> files[2] = {{first.begin(), first.end()}, {second.begin(), second.end()}};

    test_support::ResetProgramState();
    const RunFolder folder;
    for (int i = 0; i < 2; ++i) {
        std::filesystem::remove(PictureNames[i]);
        test_support::WriteFile(PictureNames[i], files[i]);
    }
    ScriptedRun run(std::move(steps), files);
    const int exitCode = run.Run(commandLine.data());
    if (exitCode != 0 && exitCode != 1) {
        std::fprintf(stderr, "lumiblend fuzz: the program ended with exit code %d\n", exitCode);
        std::abort();
    }
    CheckNothingLeft(run.Screen());
    // What the run keeps of its pictures goes with it: libFuzzer takes a run whose allocations
    // outlive it for a leak and runs it again under the leak checker, which would be every run.
    test_support::ResetProgramState();
    return 0;
}
