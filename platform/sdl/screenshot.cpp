#include "platform/sdl/screenshot.h"

#include "platform/kernel/diagnostics.h"
#include "platform/sdl/convert.h"

#include "whole_file/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Far more shots than anyone takes in one second; beyond it something else is wrong.
constexpr int MostNamesTried = 1000;
// A user-dirs.dirs is a few lines; anything much larger is not one.
constexpr off_t MostUserDirsBytes = 64 * 1024;

// The name for the attempt: the plain name first, then -2, -3, ...
std::string NumberedName(const std::string& name, int attempt)
{
    if (attempt == 1) {
        return name;
    }
    const std::string::size_type dot = name.rfind('.');
    return name.substr(0, dot) + "-" + std::to_string(attempt) + name.substr(dot);
}

// Absolute and without a trailing separator, so that names joined to it read plainly.
fs::path Plain(const fs::path& folder)
{
    const fs::path normal = folder.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

// XDG_PICTURES_DIR's value in a user-dirs.dirs, read as xdg-user-dirs writes and reads it:
// `XDG_PICTURES_DIR="$HOME/Pictures"`, the value "$HOME" and what follows it or an absolute
// path, `\` keeping the next character. Comments, other keys and values of any other form are
// passed over; of several, the last stands.
std::optional<fs::path> PicturesFolderInUserDirs(const std::string& text, const std::optional<fs::path>& home)
{
    constexpr std::string_view key = "XDG_PICTURES_DIR";
    std::optional<fs::path> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string_view rest = line;
        const auto skipBlanks = [&rest] {
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
                rest.remove_prefix(1);
            }
        };
        skipBlanks();
        if (!rest.starts_with(key)) {
            continue;
        }
        rest.remove_prefix(key.size());
        skipBlanks();
        if (!rest.starts_with('=')) {
            continue;
        }
        rest.remove_prefix(1);
        skipBlanks();
        if (!rest.starts_with('"')) {
            continue;
        }
        rest.remove_prefix(1);
        std::string value;
        bool underHome = false;
        if (rest.starts_with("$HOME") && (rest.size() == 5 || rest[5] == '/' || rest[5] == '"')) {
            underHome = true;
            rest.remove_prefix(5);
        } else if (!rest.starts_with('/')) {
            continue;
        }
        bool closed = false;
        while (!rest.empty() && !closed) {
            if (rest.front() == '"') {
                closed = true;
            } else {
                if (rest.front() == '\\' && rest.size() > 1) {
                    rest.remove_prefix(1);
                }
                value += rest.front();
            }
            rest.remove_prefix(1);
        }
        if (!closed || (underHome && !home)) {
            continue;
        }
        found = underHome ? fs::path(home->string() + value) : fs::path(value);
    }
    return found;
}

// An absolute folder from an environment variable; relative ones are not taken, as the XDG
// folders' own rules say, since they would depend on where the program was started.
std::optional<fs::path> AbsoluteFolderIn(const ScreenshotFolderLookups& lookups, const char* name)
{
    const std::optional<std::string> value = lookups.environment(name);
    if (!value || value->empty() || !fs::path(*value).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*value);
}

std::string Cause(int error)
{
    return std::strerror(error);
}

ScreenshotResult Failed(const std::string& error, const std::string& reason)
{
    ScreenshotResult result;
    result.error = error;
    result.reason = reason;
    return result;
}

ScreenshotResult CannotWrite(const fs::path& path, const std::string& reason)
{
    return Failed("cannot write " + Quoted(path.string()) + ": " + reason, reason);
}

// Why the picture cannot be written whatever the folder; empty when it can.
std::string PictureProblem(const ScreenPicture& picture)
{
    if (picture.Empty()) {
        return "no picture is shown yet";
    }
    if (picture.format != Rgb565) {
        return "the picture is not in the 5-6-5 layout";
    }
    return {};
}

} // namespace

std::string ScreenshotFileName(std::time_t time)
{
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        local = std::tm{};
    }
    char name[64];
    std::strftime(name, sizeof name, "lumiblend-%Y%m%d-%H%M%S.png", &local);
    return name;
}

ScreenshotFolderLookups ProcessFolderLookups()
{
    ScreenshotFolderLookups lookups;
    lookups.environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    lookups.readFile = [](const fs::path& file) -> std::optional<std::string> {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
        const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0) {
            return std::nullopt;
        }
        struct stat status {};
        std::optional<std::string> text;
        if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_size <= MostUserDirsBytes) {
            text.emplace(static_cast<std::size_t>(MostUserDirsBytes) + 1, '\0');
            std::size_t got = 0;
            while (text && got < text->size()) {
                const ssize_t read = ::read(descriptor, text->data() + got, text->size() - got);
                if (read < 0 && errno == EINTR) {
                    continue;
                }
                if (read <= 0) {
                    text = read < 0 ? std::nullopt : std::optional<std::string>(text->substr(0, got));
                    break;
                }
                got += static_cast<std::size_t>(read);
            }
            // A file that grew past the size since it was looked at is no more a user-dirs.dirs.
            if (text && text->size() > static_cast<std::size_t>(MostUserDirsBytes)) {
                text.reset();
            }
        }
        close(descriptor);
        return text;
    };
    lookups.canWriteInto = [](const fs::path& folder) {
        std::error_code error;
        return fs::is_directory(folder, error) && access(folder.c_str(), W_OK | X_OK) == 0;
    };
    std::error_code error;
    lookups.currentFolder = fs::current_path(error);
    return lookups;
}

ScreenshotFolderChoice ChooseScreenshotFolder(const ScreenshotFolderLookups& lookups)
{
    std::vector<fs::path> folders;
    // The environment's value is the user's own choice for this run, so a relative one is taken
    // too, from the current folder.
    if (const std::optional<std::string> pictures = lookups.environment("XDG_PICTURES_DIR");
        pictures && !pictures->empty() &&
        (fs::path(*pictures).is_absolute() || !lookups.currentFolder.empty())) {
        folders.push_back(lookups.currentFolder / *pictures);
    }
    const std::optional<fs::path> home = AbsoluteFolderIn(lookups, "HOME");
    std::optional<fs::path> configuration = AbsoluteFolderIn(lookups, "XDG_CONFIG_HOME");
    if (!configuration && home) {
        configuration = *home / ".config";
    }
    if (configuration) {
        if (const std::optional<std::string> text = lookups.readFile(*configuration / "user-dirs.dirs")) {
            if (const std::optional<fs::path> pictures = PicturesFolderInUserDirs(*text, home)) {
                folders.push_back(*pictures);
            }
        }
    }
    if (home) {
        folders.push_back(*home / "Pictures");
        folders.push_back(*home);
    }
    if (!lookups.currentFolder.empty()) {
        folders.push_back(lookups.currentFolder);
    }
    ScreenshotFolderChoice choice;
    for (const fs::path& folder : folders) {
        if (const fs::path plain = Plain(folder); lookups.canWriteInto(plain)) {
            choice.found = true;
            choice.folder = plain;
            return choice;
        }
    }
    choice.reason = "no folder to write it into";
    choice.error = choice.reason +
                   ": the pictures folder, the home folder and the current folder are missing or "
                   "cannot be written to";
    return choice;
}

std::string ScreenshotResult::Line() const
{
    if (written) {
        return "screenshot written to " + Quoted(path.string());
    }
    return givenUp ? error : "cannot take a screenshot: " + error;
}

std::string ScreenshotResult::Notice(const char* home) const
{
    if (!written) {
        return reason;
    }
    // The home folder itself, or the root, would name no folder by `~` that a person can find.
    const fs::path homeFolder = home != nullptr ? Plain(home) : fs::path();
    const fs::path relative = path.lexically_relative(homeFolder);
    const bool underHome = homeFolder.is_absolute() && homeFolder != homeFolder.root_path() &&
                           !relative.empty() && *relative.begin() != "..";
    return "saved " + (underHome ? (fs::path("~") / relative).string() : path.string());
}

ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const fs::path& folder, std::time_t time)
{
    return WriteScreenshot(picture, folder, time, WriteAll, ShotTemporary::UnnamedWherePossible);
}

namespace {

// WriteScreenshot, with a last word before the shot is named: once stillWanted says no, the shot
// is given up whole, its file with it.
ScreenshotResult WriteShot(const ScreenPicture& picture, const fs::path& folder, std::time_t time,
                           const ByteWriter& writeBytes, ShotTemporary kind,
                           const std::function<bool()>& stillWanted)
{
    if (const std::string problem = PictureProblem(picture); !problem.empty()) {
        return Failed(problem, problem);
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) *
                                  static_cast<std::size_t>(picture.height) * 3);
    ConvertRgb565ToRgb888(picture.pixels, picture.pitch, rgb.data(), std::ptrdiff_t{picture.width} * 3,
                          picture.width, picture.height);
    std::vector<std::uint8_t> png;
    std::string reason;
    if (!EncodePng(picture.width, picture.height, rgb, png, reason)) {
        return Failed("cannot make a PNG file of the picture: " + reason, reason);
    }

    const std::string name = ScreenshotFileName(time);
    whole_file::WholeFile file;
    if (!file.Create(folder, name, kind)) {
        return CannotWrite(folder / name, Cause(errno));
    }
    if (!writeBytes(file.Descriptor(), png, reason)) {
        return CannotWrite(folder / name, reason);
    }
    if (!file.Finish()) {
        return CannotWrite(folder / name, Cause(errno));
    }
    ScreenshotResult result;
    if (!stillWanted()) {
        result.givenUp = true;
        return result;
    }
    const auto nameFor = [&name](int attempt) { return NumberedName(name, attempt); };
    switch (file.NameFirstFree(nameFor, MostNamesTried, result.path)) {
    case whole_file::Naming::Named: result.written = true; return result;
    case whole_file::Naming::AllTaken:
        return Failed("cannot write a screenshot into " + Quoted(folder.string()) + ": " +
                          std::to_string(MostNamesTried) + " files of its names exist already",
                      "all its names are taken");
    case whole_file::Naming::CannotKeepOut:
        return CannotWrite(folder / name, "its file system can neither link nor rename without replacing");
    case whole_file::Naming::Failed: break;
    }
    return CannotWrite(result.path, Cause(errno));
}

} // namespace

ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const fs::path& folder, std::time_t time,
                                 const ByteWriter& writeBytes, ShotTemporary kind)
{
    return WriteShot(picture, folder, time, writeBytes, kind, [] { return true; });
}

ScreenshotResult TakeScreenshot(const ScreenPicture& picture)
{
    const std::time_t now = std::time(nullptr);
    if (const std::string problem = PictureProblem(picture); !problem.empty()) {
        return Failed(problem, problem);
    }
    const ScreenshotFolderChoice choice = ChooseScreenshotFolder(ProcessFolderLookups());
    if (!choice.found) {
        return Failed(choice.error, choice.reason);
    }
    return WriteScreenshot(picture, choice.folder, now);
}

// What the writer and its thread share: the thread may outlive the writer when the program ends
// with a shot still being written.
struct ScreenshotWriter::State {
    struct Shot {
        std::vector<std::uint16_t> pixels; // rows without padding
        ScreenPicture picture;             // its size and layout, pointing into pixels
        std::time_t time = 0;
    };

    std::function<ScreenshotFolderChoice()> chooseFolder;
    ByteWriter writeBytes;
    std::function<void()> outcomeReady;
    std::mutex mutex;
    std::condition_variable changed; // a shot taken, one finished, or the end
    std::deque<Shot> shots;
    int unfinished = 0;    // waiting in shots or being written
    fs::path beingWritten; // where the shot being written goes, as far as it is known
    std::optional<std::chrono::steady_clock::time_point> givingUpAt; // from EndSoon
    bool givenUp = false; // the unfinished shots are given up: the thread ends
    bool ending = false;
    std::deque<ScreenshotResult> outcomes;
    std::thread thread; // started by the first shot

    // Called with the mutex held.
    void Finish(ScreenshotResult result)
    {
        outcomes.push_back(std::move(result));
        if (outcomeReady) {
            outcomeReady();
        }
    }
    // Gives up every shot not yet written, each with an outcome of its own. With the mutex held.
    void GiveUp()
    {
        givenUp = true;
        const auto notKept = [this](const fs::path& where) {
            ScreenshotResult result;
            result.givenUp = true;
            result.error =
                "a screenshot was still being written to " + Quoted(where.string()) + "; it was not kept";
            result.reason = "it was not kept";
            Finish(std::move(result));
        };
        if (unfinished > static_cast<int>(shots.size())) {
            notKept(beingWritten);
        }
        for (const Shot& shot : shots) {
            notKept(ScreenshotFileName(shot.time));
        }
        shots.clear();
        unfinished = 0;
        changed.notify_all();
    }
    void Run();
};

void ScreenshotWriter::State::Run()
{
    std::unique_lock lock(mutex);
    while (true) {
        changed.wait(lock, [this] { return ending || givenUp || !shots.empty(); });
        if (givenUp || shots.empty()) {
            return;
        }
        const Shot shot = std::move(shots.front());
        shots.pop_front();
        beingWritten = ScreenshotFileName(shot.time);
        lock.unlock();
        const ScreenshotFolderChoice choice = chooseFolder();
        ScreenshotResult result = Failed(choice.error, choice.reason);
        if (choice.found) {
            lock.lock();
            if (givenUp) {
                return;
            }
            beingWritten = choice.folder / beingWritten;
            lock.unlock();
            result = WriteShot(shot.picture, choice.folder, shot.time, writeBytes,
                               ShotTemporary::UnnamedWherePossible, [this] {
                                   const std::lock_guard wanted(mutex);
                                   return !givenUp;
                               });
        }
        lock.lock();
        if (givenUp) {
            return;
        }
        --unfinished;
        Finish(std::move(result));
        changed.notify_all();
    }
}

ScreenshotWriter::ScreenshotWriter(std::function<void()> outcomeReady)
    : ScreenshotWriter([] { return ChooseScreenshotFolder(ProcessFolderLookups()); }, WriteAll,
                       std::move(outcomeReady))
{}

ScreenshotWriter::ScreenshotWriter(std::function<ScreenshotFolderChoice()> chooseFolder,
                                   ByteWriter writeBytes, std::function<void()> outcomeReady)
    : state_(std::make_shared<State>())
{
    state_->chooseFolder = std::move(chooseFolder);
    state_->writeBytes = std::move(writeBytes);
    state_->outcomeReady = std::move(outcomeReady);
}

ScreenshotWriter::~ScreenshotWriter()
{
    EndSoon();
    std::unique_lock lock(state_->mutex);
    state_->ending = true;
    state_->changed.notify_all();
    state_->changed.wait_until(lock, *state_->givingUpAt, [this] { return state_->unfinished == 0; });
    if (state_->unfinished > 0) {
        // Nobody collects outcomes any more, and nobody may hear of them.
        state_->outcomeReady = {};
        state_->GiveUp();
    }
    lock.unlock();
    if (state_->thread.joinable()) {
        // A thread stuck in a folder or a disk that never answers goes with the process.
        if (state_->givenUp) {
            state_->thread.detach();
        } else {
            state_->thread.join();
        }
    }
}

void ScreenshotWriter::Take(const ScreenPicture& picture, std::time_t time)
{
    std::string refusal = PictureProblem(picture);
    const std::lock_guard lock(state_->mutex);
    if (refusal.empty() && state_->unfinished >= MostUnfinishedShots) {
        refusal = "a screenshot is still being written";
    }
    if (!refusal.empty()) {
        state_->Finish(Failed(refusal, refusal));
        return;
    }
    State::Shot& shot = state_->shots.emplace_back();
    shot.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(picture.Row(y), picture.width, shot.pixels.data() + std::ptrdiff_t{y} * picture.width);
    }
    shot.picture = {shot.pixels.data(), std::ptrdiff_t{picture.width} * 2, picture.width, picture.height,
                    picture.format};
    shot.time = time;
    ++state_->unfinished;
    if (!state_->thread.joinable()) {
        state_->thread = std::thread([state = state_] { state->Run(); });
    }
    state_->changed.notify_all();
}

std::optional<ScreenshotResult> ScreenshotWriter::TakeOutcome()
{
    const std::lock_guard lock(state_->mutex);
    if (state_->unfinished > 0 && state_->givingUpAt &&
        std::chrono::steady_clock::now() >= *state_->givingUpAt) {
        state_->GiveUp();
    }
    if (state_->outcomes.empty()) {
        return std::nullopt;
    }
    ScreenshotResult outcome = std::move(state_->outcomes.front());
    state_->outcomes.pop_front();
    return outcome;
}

void ScreenshotWriter::EndSoon()
{
    const std::lock_guard lock(state_->mutex);
    if (!state_->givingUpAt) {
        state_->givingUpAt = std::chrono::steady_clock::now() + EndingWait;
    }
}

} // namespace platform
