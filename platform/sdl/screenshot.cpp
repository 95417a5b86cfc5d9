#include "platform/sdl/screenshot.h"

#include "platform/kernel/diagnostics.h"
#include "platform/sdl/convert.h"

#include "whole_file/whole_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Far more shots than anyone takes in one second; beyond it something else is wrong.
constexpr int MostNamesTried = 1000;
// A user-dirs.dirs is a few lines; anything much larger is not one.
constexpr std::streamsize MostUserDirsBytes = 64 * 1024;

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
        std::ifstream in(file, std::ios::binary);
        std::string text(MostUserDirsBytes, '\0');
        in.read(text.data(), MostUserDirsBytes);
        if (in.bad() || (in.fail() && !in.eof())) {
            return std::nullopt;
        }
        text.resize(static_cast<std::size_t>(in.gcount()));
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
    return written ? "screenshot written to " + Quoted(path.string()) : "cannot take a screenshot: " + error;
}

std::string ScreenshotResult::Notice() const
{
    return written ? path.filename().string() : reason;
}

ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const fs::path& folder, std::time_t time)
{
    return WriteScreenshot(picture, folder, time, WriteAll, ShotTemporary::UnnamedWherePossible);
}

ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const fs::path& folder, std::time_t time,
                                 const ByteWriter& writeBytes, ShotTemporary kind)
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

ScreenshotWriter::ScreenshotWriter(std::function<void()> outcomeReady)
    : ScreenshotWriter([] { return ChooseScreenshotFolder(ProcessFolderLookups()); }, WriteAll,
                       std::move(outcomeReady))
{}

ScreenshotWriter::ScreenshotWriter(std::function<ScreenshotFolderChoice()> chooseFolder,
                                   ByteWriter writeBytes, std::function<void()> outcomeReady)
    : chooseFolder_(std::move(chooseFolder)), writeBytes_(std::move(writeBytes)),
      outcomeReady_(std::move(outcomeReady))
{}

ScreenshotWriter::~ScreenshotWriter()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    shotTaken_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ScreenshotWriter::Take(const ScreenPicture& picture, std::time_t time)
{
    std::string refusal = PictureProblem(picture);
    {
        const std::lock_guard lock(mutex_);
        if (refusal.empty() && unfinished_ >= MostUnfinishedShots) {
            refusal = "a screenshot is still being written";
        }
        if (refusal.empty()) {
            Shot& shot = shots_.emplace_back();
            shot.pixels.resize(static_cast<std::size_t>(picture.width) *
                               static_cast<std::size_t>(picture.height));
            for (int y = 0; y < picture.height; ++y) {
                std::copy_n(picture.Row(y), picture.width,
                            shot.pixels.data() + std::ptrdiff_t{y} * picture.width);
            }
            shot.picture = {shot.pixels.data(), std::ptrdiff_t{picture.width} * 2, picture.width,
                            picture.height, picture.format};
            shot.time = time;
            ++unfinished_;
            if (!thread_.joinable()) {
                thread_ = std::thread(&ScreenshotWriter::Run, this);
            }
        }
    }
    if (refusal.empty()) {
        shotTaken_.notify_one();
    } else {
        Finish(Failed(refusal, refusal));
    }
}

std::optional<ScreenshotResult> ScreenshotWriter::TakeOutcome()
{
    const std::lock_guard lock(mutex_);
    if (outcomes_.empty()) {
        return std::nullopt;
    }
    ScreenshotResult outcome = std::move(outcomes_.front());
    outcomes_.pop_front();
    return outcome;
}

void ScreenshotWriter::Run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        shotTaken_.wait(lock, [this] { return ending_ || !shots_.empty(); });
        if (shots_.empty()) {
            return;
        }
        const Shot shot = std::move(shots_.front());
        shots_.pop_front();
        lock.unlock();
        const ScreenshotFolderChoice choice = chooseFolder_();
        ScreenshotResult result = choice.found
                                      ? WriteScreenshot(shot.picture, choice.folder, shot.time, writeBytes_)
                                      : Failed(choice.error, choice.reason);
        lock.lock();
        --unfinished_;
        lock.unlock();
        Finish(std::move(result));
        lock.lock();
    }
}

void ScreenshotWriter::Finish(ScreenshotResult result)
{
    {
        const std::lock_guard lock(mutex_);
        outcomes_.push_back(std::move(result));
    }
    if (outcomeReady_) {
        outcomeReady_();
    }
}

} // namespace platform
