// Screenshots: the picture the screen shows, 640x480 at its own pixels however the window scales
// it, written as a PNG file named for the moment it was taken. A shot that cannot be written
// says why and changes nothing else, so the caller reports it and the program goes on.
//
// A file appears under a shot's name only whole and on the disk (whole_file/): written where the
// folder allows it as a file without a name, else as a hidden `.lumiblend-....png.XXXXXX`,
// synced, and then linked to the first free name, so a full disk leaves nothing and a kill
// midway nothing, or at most the hidden file.
// ScreenshotWriter does this on a thread of its own, so that a slow disk never holds up the fade.
#pragma once

#include "png/png_file.h"
#include "platform/screen/screen.h"
#include "whole_file/whole_file.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// lumiblend-YYYYMMDD-HHMMSS.png, in local time.
std::string ScreenshotFileName(std::time_t time);

// What the folder rule looks at, handed in so that it can be tried without the real home.
struct ScreenshotFolderLookups {
    // An environment variable's value; nullopt when it is unset.
    std::function<std::optional<std::string>(const char* name)> environment;
    // A file's text; nullopt when it cannot be read.
    std::function<std::optional<std::string>(const std::filesystem::path& file)> readFile;
    // Whether the path names a folder this program may make files in.
    std::function<bool(const std::filesystem::path& folder)> canWriteInto;
    // Absolute; empty when the current folder is gone.
    std::filesystem::path currentFolder;
};

// This process's: getenv; the file as it is on the disk, opened without waiting and read only
// when it is a regular file of at most 64 KiB, so that a FIFO or a device in its place is passed
// over at once; access(W_OK | X_OK) on a folder; and the current folder.
ScreenshotFolderLookups ProcessFolderLookups();

struct ScreenshotFolderChoice {
    bool found = false;
    std::filesystem::path folder; // absolute, without a trailing separator
    std::string error;            // when none is found: a sentence saying why
    std::string reason;           // when none is found: the cause alone
};

// Where screenshots go: the first of these that names a folder the program can write into:
// XDG_PICTURES_DIR in the environment; XDG_PICTURES_DIR in $XDG_CONFIG_HOME/user-dirs.dirs
// (default $HOME/.config/user-dirs.dirs), where desktops keep it, written as xdg-user-dirs writes
// it ("$HOME/Pictures" or an absolute path); $HOME/Pictures; $HOME. Only where none of them can
// be written, the current folder, which for a program started from the desktop menu is the
// installed samples' folder.
ScreenshotFolderChoice ChooseScreenshotFolder(const ScreenshotFolderLookups& lookups);

struct ScreenshotResult {
    bool written = false;
    bool givenUp = false;       // not written because the program ended first
    std::filesystem::path path; // the file written
    std::string error;          // when not written: a sentence saying why, ending without a full stop
    std::string reason;         // when not written: the cause alone ("No space left on device")

    // The line for standard error: "screenshot written to PATH", "cannot take a screenshot:
    // ERROR", or for a shot given up the error alone; PATH quoted, since a folder's name may hold
    // any byte.
    std::string Line() const;
    // The short form, for a notice on the screen, so that a person started from the menu knows
    // where to look: "saved FOLDER/NAME", the home folder shown as `~`; or the reason.
    std::string Notice(const char* home = std::getenv("HOME")) const;
};

// Where a shot is written until it is whole and named: a file without a name where the folder
// allows it, else a hidden file of the shot's own; or always the hidden file.
using ShotTemporary = whole_file::Temporary;

// Writes picture (5-6-5 pixels, rows at its pitch) into folder under the name for time. A name
// already taken, as by a second shot in the same second, gets -2, -3, ... before the .png: no
// file is ever replaced. A write that fails leaves no file, and no temporary either.
ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const std::filesystem::path& folder,
                                 std::time_t time);
// The same, with the file's bytes written by writeBytes into the temporary asked for.
ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const std::filesystem::path& folder,
                                 std::time_t time, const ByteWriter& writeBytes,
                                 ShotTemporary temporary = ShotTemporary::UnnamedWherePossible);

// WriteScreenshot now, on the caller's thread, into the folder ChooseScreenshotFolder gives.
ScreenshotResult TakeScreenshot(const ScreenPicture& picture);

// Takes shots at once and writes them on a thread of its own; the screen collects each outcome
// later, once: for every Take, TakeOutcome gives exactly one result. Nothing the thread waits on
// (a folder on a disk that hangs, a user-dirs.dirs that never answers) holds up the end of the
// program for long: once EndSoon is said, a shot not written within EndingWait is given up.
class ScreenshotWriter {
public:
    // A shot being written and one waiting: enough for two presses in quick succession, while a
    // disk that takes seconds a shot does not pile up copies of the picture.
    static constexpr int MostUnfinishedShots = 2;
    // How long the end of the program waits for the shots not yet written.
    static constexpr std::chrono::milliseconds EndingWait{2000};

    // outcomeReady, when given, is called (on any thread) as each outcome becomes ready, so that
    // a loop waiting for events can wake up to collect it.
    explicit ScreenshotWriter(std::function<void()> outcomeReady = {});
    // chooseFolder and writeBytes run on the writer's thread, once for each shot, so that neither
    // a slow folder nor a slow disk holds up the caller. A shot given up may leave them running
    // after the writer is gone: they hold nothing of the caller's that goes before the process.
    ScreenshotWriter(std::function<ScreenshotFolderChoice()> chooseFolder, ByteWriter writeBytes,
                     std::function<void()> outcomeReady);
    // Waits for the shots not yet written, so that one taken just before the end is kept; at
    // most EndingWait from EndSoon (or from now), after which they are given up unreported.
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // Copies the picture and returns at once. Refused, with the refusal as its outcome, when
    // there is no picture or MostUnfinishedShots are not yet written.
    void Take(const ScreenPicture& picture, std::time_t time);
    // The oldest outcome not collected yet; nullopt when there is none. Past the end's wait, each
    // shot not yet written is given up, its outcome "a screenshot was still being written to
    // 'PATH'; it was not kept", and nothing of it is named after.
    std::optional<ScreenshotResult> TakeOutcome();
    // The program is ending: the shots not written within EndingWait from the first call are
    // given up. Said again, it changes nothing.
    void EndSoon();

private:
    struct State;

    std::shared_ptr<State> state_; // shared with the thread, which may outlive a shot given up
};

} // namespace platform
