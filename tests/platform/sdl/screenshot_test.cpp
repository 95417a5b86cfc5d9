/*
 * Checks screenshots from the name and the folder, through the PNG on disk, to the messages a user
 * gets. Folder choice is fed invented lookups, so its cases need no real home folder, while the
 * writing tests use scratch folders and read the PNG back to compare pixels. Faults come in
 * through the byte-writing callback, which can run out of space, kill the process, or wait until
 * the test lets it go. The threaded tests share flags under a mutex with the writer's thread and
 * must release that thread before the state it uses is destroyed. Outcomes are then collected by
 * the test's own thread, one call at a time.
 */
#include "platform/sdl/screenshot.h"

#include "platform/sdl/convert.h"
#include "tests/packaging/read_png.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A local time, as the clock would give it.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // The C calendar fields count years from 1900 and months from zero, so December 2026 goes in
    // as 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving is in force. With 0, a zone
    // that has summer time in December would read 23:59:58 as standard time, and the name made
    // from it would show an hour later, on the next day.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The times are built in the zone the test runs in and turned back into text in that same zone, so
// the expected names hold wherever it runs. Single-digit fields show the padding: 3:04:05 on 2
// January has to become 20270102-030405.
TEST(ScreenshotFileName, IsTheLocalDateAndTimeWithLeadingZeros)
{
    const struct {
        std::time_t time;
        const char* expected;
    } cases[] = {
        {LocalTime(2026, 12, 18, 23, 59, 58), "lumiblend-20261218-235958.png"},
        {LocalTime(2027, 1, 2, 3, 4, 5), "lumiblend-20270102-030405.png"},
        {LocalTime(1999, 12, 31, 0, 0, 0), "lumiblend-19991231-000000.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ScreenshotFileName(c.time), c.expected);
    }
}

// A made-up machine for the folder rule: its environment, its files and the folders it may
// write into, with the program started in the read-only samples' folder.
struct Machine {
    // A name that is not in the map reads as an unset variable, which differs from one set to an
    // empty text.
    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> files;
    // Folders are matched by their exact text. "/home/me/" is not in a set that holds "/home/me",
    // so the cases with a trailing separator pass only if it is dropped before the question is
    // asked.
    std::set<std::string> writable;
    // No case lists this folder as writable, so a case that leaves the fourth value out cannot end
    // in the current folder by accident.
    std::string current = "/usr/share/lumiblend/samples";

    // The three lookups keep a pointer to this Machine and read its maps when called, so the
    // Machine has to outlive what is returned. In the test below it sits in the table of cases,
    // which lasts longer than the call.
    platform::ScreenshotFolderLookups Lookups() const
    {
        platform::ScreenshotFolderLookups lookups;
        lookups.environment = [this](const char* name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found != environment.end() ? std::optional(found->second) : std::nullopt;
        };
        lookups.readFile = [this](const fs::path& file) -> std::optional<std::string> {
            const auto found = files.find(file.string());
            return found != files.end() ? std::optional(found->second) : std::nullopt;
        };
        lookups.canWriteInto = [this](const fs::path& folder) { return writable.contains(folder.string()); };
        lookups.currentFolder = current;
        return lookups;
    }
};

TEST(ScreenshotFolder, IsTheFirstWritableOfTheUsersPicturesFolders)
{
    const std::map<std::string, std::string> home = {{"HOME", "/home/me"}};
    const std::string userDirs = "/home/me/.config/user-dirs.dirs";
    // A comment and another key stand before the line under test, so the reader of the file has to
    // pass over both to reach it.
    const std::string written = "# This file is written by xdg-user-dirs-update\n"
                                "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    const std::set<std::string> everyFolder = {"/home/me", "/home/me/Pictures", "/home/me/Bilder",
                                               "/srv/shots"};
    // The cases walk down the order of preference: XDG_PICTURES_DIR, user-dirs.dirs, ~/Pictures,
    // the home folder, then the current folder. In the escaped case the file first names
    // $HOME/Bilder and then "/srv/sh\ots"; the later line wins and loses its backslash, giving
    // /srv/shots. In the $HOMEX case neither "Bilder" nor "$HOMEX/Bilder" is accepted, since one
    // is relative and the other does not start with $HOME as a whole name, so ~/Pictures is taken.
    const struct {
        const char* what;
        Machine machine;
        const char* expected; // null: no folder
    } cases[] = {
        {"the environment's folder",
         {{{"HOME", "/home/me"}, {"XDG_PICTURES_DIR", "/srv/shots"}}, {}, everyFolder},
         "/srv/shots"},
        {"the environment's folder, relative to the current one",
         {{{"XDG_PICTURES_DIR", "shots/"}}, {}, {"/run/shots"}, "/run"},
         "/run/shots"},
        {"the environment naming a file or a folder that cannot be written",
         {{{"HOME", "/home/me"}, {"XDG_PICTURES_DIR", "/home/me/notes.txt"}}, {}, everyFolder},
         "/home/me/Pictures"},
        {"user-dirs.dirs under $HOME",
         {home, {{userDirs, written + "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}}, everyFolder},
         "/home/me/Bilder"},
        {"user-dirs.dirs, absolute, spaced and escaped, the last line standing",
         {home,
          {{userDirs,
            written + "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n  XDG_PICTURES_DIR = \"/srv/sh\\ots\"\n"}},
          everyFolder},
         "/srv/shots"},
        {"user-dirs.dirs under XDG_CONFIG_HOME",
         {{{"HOME", "/home/me"}, {"XDG_CONFIG_HOME", "/srv/config"}},
          {{"/srv/config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/shots\"\n"},
           {userDirs, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
          everyFolder},
         "/srv/shots"},
        {"user-dirs.dirs with a relative value, a comment, another key and a bare $HOMEX",
         {home,
          {{userDirs, "XDG_PICTURES_DIR=\"Bilder\"\n# XDG_PICTURES_DIR=\"/srv/shots\"\n"
                      "XDG_PICTURES_DIRS=\"/srv/shots\"\nXDG_PICTURES_DIR=\"$HOMEX/Bilder\"\n"}},
          everyFolder},
         "/home/me/Pictures"},
        {"user-dirs.dirs naming $HOME itself",
         {home, {{userDirs, "XDG_PICTURES_DIR=\"$HOME/\"\n"}}, everyFolder},
         "/home/me"},
        {"user-dirs.dirs missing", {home, {}, everyFolder}, "/home/me/Pictures"},
        {"~/Pictures missing", {home, {}, {"/home/me"}}, "/home/me"},
        {"nothing writable but the current folder",
         {{{"HOME", "/home/me"}, {"XDG_PICTURES_DIR", "/srv/shots"}}, {}, {"/run"}, "/run"},
         "/run"},
        {"no HOME", {{}, {}, {"/run"}, "/run"}, "/run"},
        {"nothing writable", {{{"HOME", "/home/me"}, {"XDG_PICTURES_DIR", "/srv/shots"}}, {}, {}}, nullptr},
    };
    for (const auto& c : cases) {
        const platform::ScreenshotFolderChoice choice = platform::ChooseScreenshotFolder(c.machine.Lookups());
        // On failure the short reason is fixed text and is compared whole, while the long error is
        // searched for one phrase only, so the rest of its wording may change without breaking the
        // test.
        if (c.expected == nullptr) {
            EXPECT_FALSE(choice.found) << c.what << ": " << choice.folder;
            EXPECT_EQ(choice.reason, "no folder to write it into") << c.what;
            EXPECT_NE(choice.error.find("cannot be written to"), std::string::npos) << c.what;
        } else {
            EXPECT_TRUE(choice.found) << c.what << ": " << choice.error;
            EXPECT_EQ(choice.folder, c.expected) << c.what;
        }
    }
}

TEST(ScreenshotFolder, ThisProcessTakesOnlyFoldersItCanWriteInto)
{
    test_support::ScratchFolder scratch;
    std::ofstream(scratch / "a file") << "not a folder";
    const platform::ScreenshotFolderLookups lookups = platform::ProcessFolderLookups();
    EXPECT_TRUE(lookups.canWriteInto(scratch.Path()));
    // The file was just created by this process and is normally writable by it, so a check of
    // write permission alone would accept it. The answer must also depend on its being a folder.
    EXPECT_FALSE(lookups.canWriteInto(scratch / "a file"));
    EXPECT_FALSE(lookups.canWriteInto(scratch / "missing"));
    EXPECT_EQ(lookups.readFile(scratch / "a file"), "not a folder");
    EXPECT_EQ(lookups.readFile(scratch / "missing"), std::nullopt);
    EXPECT_EQ(lookups.currentFolder, fs::current_path());
}

// What is in the place of user-dirs.dirs is read only when it is a regular file of a sane size,
// and a FIFO or a device there is passed over at once: opening a FIFO without a writer, or
// reading a device, would wait for ever.
TEST(ScreenshotFolder, ThisProcessReadsOnlyARegularFileOfSaneSize)
{
    test_support::ScratchFolder scratch;
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    // The limit itself is still accepted: 65536 bytes are read, 65537 are refused. Moving the
    // limit in the reader means changing both of these sizes and the one expected below.
    std::ofstream(scratch / "at the limit") << std::string(64 * 1024, '#');
    std::ofstream(scratch / "too large") << std::string(64 * 1024 + 1, '#');
    const platform::ScreenshotFolderLookups lookups = platform::ProcessFolderLookups();
    const struct {
        const char* what;
        fs::path file;
        std::optional<std::size_t> size;
    } cases[] = {
        {"a FIFO nobody writes", scratch / "fifo", std::nullopt},
        {"a device", "/dev/zero", std::nullopt},
        {"a file past 64 KiB", scratch / "too large", std::nullopt},
        {"a file of 64 KiB", scratch / "at the limit", 64 * 1024},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> text = lookups.readFile(c.file);
        // Only the length is compared, so a mismatch prints a number and not 64 KiB of text. No
        // text at all stays apart from a text of length zero.
        EXPECT_EQ(text ? std::optional<std::size_t>(text->size()) : std::nullopt, c.size) << c.what;
    }
}

TEST(ScreenshotResult, SaysWhereOrWhyInALineAndInShort)
{
    platform::ScreenshotResult written;
    written.written = true;
    written.path = "/home/me/Pictures/lumiblend-20261218-230509.png";
    platform::ScreenshotResult oddFolder = written;
    // The line break in the folder's name shows how the two messages differ: the line for the
    // terminal escapes it in $'...' quotes and so remains one line, while the notice keeps the
    // path as it is.
    oddFolder.path = "/home/me/a\nb/lumiblend-20261218-230509.png";
    platform::ScreenshotResult elsewhere = written;
    elsewhere.path = "/srv/shots/lumiblend-20261218-230509.png";
    platform::ScreenshotResult failed;
    failed.error = "cannot write '/home/me/Pictures/lumiblend-20261218-230509.png': No space left on device";
    failed.reason = "No space left on device";
    platform::ScreenshotResult givenUp;
    // This flag changes how the line is put together. The error then stands alone as a full
    // sentence, without the "cannot take a screenshot: " that goes before an ordinary failure.
    givenUp.givenUp = true;
    givenUp.error =
        "a screenshot was still being written to '/home/me/Pictures/lumiblend-20261218-230509.png'; "
        "it was not kept";
    givenUp.reason = "it was not kept";
    const struct {
        const char* what;
        // The table refers to the results above and does not copy them, so they have to be
        // declared before it and last as long.
        const platform::ScreenshotResult& result;
        const char* home;
        const char* line;
        const char* notice;
    } cases[] = {
        {"written", written, "/home/me",
         "screenshot written to '/home/me/Pictures/lumiblend-20261218-230509.png'",
         "saved ~/Pictures/lumiblend-20261218-230509.png"},
        {"written, HOME with a trailing separator", written, "/home/me/",
         "screenshot written to '/home/me/Pictures/lumiblend-20261218-230509.png'",
         "saved ~/Pictures/lumiblend-20261218-230509.png"},
        {"written into a folder whose name breaks a line", oddFolder, "/home/me",
         "screenshot written to $'/home/me/a\\nb/lumiblend-20261218-230509.png'",
         "saved ~/a\nb/lumiblend-20261218-230509.png"},
        {"written outside the home folder", elsewhere, "/home/me",
         "screenshot written to '/srv/shots/lumiblend-20261218-230509.png'",
         "saved /srv/shots/lumiblend-20261218-230509.png"},
        {"written beside a home folder of a longer name", written, "/home/m",
         "screenshot written to '/home/me/Pictures/lumiblend-20261218-230509.png'",
         "saved /home/me/Pictures/lumiblend-20261218-230509.png"},
        {"written, the home folder the root", written, "/",
         "screenshot written to '/home/me/Pictures/lumiblend-20261218-230509.png'",
         "saved /home/me/Pictures/lumiblend-20261218-230509.png"},
        {"written, no HOME", written, nullptr,
         "screenshot written to '/home/me/Pictures/lumiblend-20261218-230509.png'",
         "saved /home/me/Pictures/lumiblend-20261218-230509.png"},
        {"not written", failed, "/home/me",
         "cannot take a screenshot: cannot write '/home/me/Pictures/lumiblend-20261218-230509.png': No space "
         "left on device",
         "No space left on device"},
        {"given up at the end", givenUp, "/home/me",
         "a screenshot was still being written to '/home/me/Pictures/lumiblend-20261218-230509.png'; it was "
         "not "
         "kept",
         "it was not kept"},
    };
    // The home folder is shortened to ~ only where it ends at a separator in the path. "/home/m"
    // is the beginning of the text "/home/me/Pictures" but not a parent folder of it, so that path
    // stays whole, as it does when home is the root or is not set.
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.Line(), c.line) << c.what;
        EXPECT_EQ(c.result.Notice(c.home), c.notice) << c.what;
    }
}

// A 640x480 picture with padded rows, every pixel different from its neighbours, so that a
// swapped channel, row or column shows.
struct Picture {
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    // A row takes 656 pixels in memory, 1312 bytes, of which the first 640 pixels are shown. Code
    // that took the width for the distance between rows would drift by 16 pixels with each row.
    static constexpr int Stride = Width + 16; // in pixels
    std::vector<std::uint16_t> pixels;
    platform::ScreenPicture shown;

    // Fills the rows and their padding with noise from a generator that starts at a fixed value,
    // so the picture is the same in each run and padding read as picture would show up as wrong
    // pixels. The start must not be zero, as shifts and exclusive-ors would then give zero for
    // ever.
    Picture() : pixels(static_cast<std::size_t>(Stride) * Height)
    {
        std::uint32_t state = 2463534242u;
        for (std::uint16_t& pixel : pixels) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pixel = static_cast<std::uint16_t>(state);
        }
        // The view points into this object's own vector. A copied Picture would still show the
        // first one's pixels, and resizing the vector would leave the pointer dangling.
        shown.pixels = pixels.data();
        shown.pitch = Stride * 2;
        shown.width = Width;
        shown.height = Height;
    }

    // Gives the rows packed without padding, 1920 bytes each and 921600 in all, to compare with a
    // PNG read back. The widening is done by the program's own conversion, so a comparison with it
    // checks the writing and not the conversion. It reads the pixels as they are now, so call it
    // before changing them.
    std::vector<std::uint8_t> Widened() const
    {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width) * Height * 3);
        platform::ConvertRgb565ToRgb888(pixels.data(), shown.pitch, rgb.data(), Width * 3, Width, Height);
        return rgb;
    }
};

// The names in a folder, hidden ones too.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no promised order, and the callers compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a file without a name can be made in the folder and linked into it by /proc, as the
// screenshots' are where they can be.
bool KeepsUnnamedFiles(const fs::path& folder)
{
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // The open fails where the kernel or the file system has no unnamed files, and also where the
    // folder cannot be written into.
    if (descriptor < 0) {
        return false;
    }
    // The descriptor has to be reachable through /proc as well, since that path is what gives the
    // file a name later. Where /proc is not mounted, making the file works but this does not.
    const bool named = access(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), F_OK) == 0;
    close(descriptor);
    return named;
}

// A disk that takes `bytes` of the file and then fails or stops.
enum class Stop { DiskFull, Killed };
// Returns a callback to use in place of WriteAll. With 32768 it passes the first 32768 bytes to
// the real file, then either kills the process or sends the rest to a full device and returns that
// failure. The minimum keeps the split inside the PNG if it is shorter than that; the noise
// picture compresses badly and gives a far longer one.
ByteWriter StopAfter(std::size_t bytes, Stop stop)
{
    return [bytes, stop](int descriptor, std::span<const std::uint8_t> png, std::string& reason) {
        if (!WriteAll(descriptor, png.first(std::min(bytes, png.size())), reason)) {
            return false;
        }
        if (stop == Stop::Killed) {
            // SIGKILL cannot be caught, so no destructor or clean-up code runs and the disk is
            // left as it was at this byte.
            raise(SIGKILL);
        }
        // The rest goes to a device that is always full, so the reason is the system's own.
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        const bool written = WriteAll(full, png.subspan(std::min(bytes, png.size())), reason);
        close(full);
        return written;
    };
}

class Screenshot : public testing::Test {
protected:
    test_support::ScratchFolder scratch;
    // Refers to the path of the scratch folder, so that member must be declared, and thus
    // constructed, before this one.
    const fs::path& folder = scratch.Path();
    Picture picture;
    // The same second for each shot, which gives the name lumiblend-20261218-230509.png and makes
    // repeated shots compete for it.
    const std::time_t time = LocalTime(2026, 12, 18, 23, 5, 9);
};

TEST_F(Screenshot, WritesThePictureAsShownAndNothingElse)
{
    // Readable by others as the user's umask lets any new file be.
    const mode_t userMask = umask(027);
    const platform::ScreenshotResult result = platform::WriteScreenshot(picture.shown, folder, time);
    // The mask belongs to the whole process. It is put back before the first assertion, because a
    // failing ASSERT leaves the test at once and would pass the mask on to later tests.
    umask(userMask);
    ASSERT_TRUE(result.written) << result.error;
    struct stat status {};
    ASSERT_EQ(stat(result.path.c_str(), &status), 0);
    // New files usually ask for 0666; taking away the mask 027 leaves 0640. A file that kept the
    // private 0600 of a temporary would fail here.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(result.path, folder / "lumiblend-20261218-230509.png");
    const std::optional<RgbPicture> back = ReadPng(result.path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    EXPECT_TRUE(back->rgb == picture.Widened()) << "the pixels read back differ from the picture's";
    // The listing includes hidden names, so a temporary left beside the picture would fail this
    // too.
    EXPECT_EQ(Names(folder), std::vector<std::string>{"lumiblend-20261218-230509.png"});
}

// Two shots in one second, or a file someone left there: every one is kept.
TEST_F(Screenshot, NeverReplacesAFile)
{
    std::ofstream(folder / "lumiblend-20261218-230509-2.png") << "someone's own";
    // Named from either kind of temporary alike.
    const struct {
        const char* name;
        platform::ShotTemporary temporary;
    } expected[] = {{"lumiblend-20261218-230509.png", platform::ShotTemporary::UnnamedWherePossible},
                    {"lumiblend-20261218-230509-3.png", platform::ShotTemporary::Hidden},
                    {"lumiblend-20261218-230509-4.png", platform::ShotTemporary::UnnamedWherePossible}};
    // All three shots carry the same second. The first gets the plain name, the second finds that
    // and the foreign -2 taken and becomes -3, and the third becomes -4. Changing the kind of
    // temporary between them shows that both ways of naming the file stop at a name in use.
    for (const auto& shot : expected) {
        const platform::ScreenshotResult result =
            platform::WriteScreenshot(picture.shown, folder, time, WriteAll, shot.temporary);
        ASSERT_TRUE(result.written) << result.error;
        EXPECT_EQ(result.path, folder / shot.name);
        ASSERT_TRUE(ReadPng(result.path)) << shot.name;
    }
    std::ifstream kept(folder / "lumiblend-20261218-230509-2.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "someone's own");
    // Three shots and the foreign file make four, so neither kind of temporary has left anything
    // behind.
    EXPECT_EQ(Names(folder).size(), 4u);
}

TEST_F(Screenshot, SaysWhyItCannotWriteAndLeavesNoFile)
{
    const fs::path readOnly = folder / "read-only";
    fs::create_directory(readOnly);
    // Without the owner's write permission the folder can still be listed, which the check for
    // emptiness further down needs.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    std::ofstream(folder / "a file") << "not a folder";
    struct Case {
        const char* what;
        fs::path folder;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"a folder that is gone", folder / "gone", "No such file or directory"},
        {"a file where the folder should be", folder / "a file", "Not a directory"},
    };
    // Root may write into any folder.
    if (access(readOnly.c_str(), W_OK) != 0) {
        cases.push_back({"a folder that cannot be written to", readOnly, "Permission denied"});
    }
    for (const auto& c : cases) {
        const platform::ScreenshotResult result = platform::WriteScreenshot(picture.shown, c.folder, time);
        EXPECT_FALSE(result.written) << c.what;
        // The long error has to name the full path of the shot, whereas the short reason is the
        // system's text alone.
        EXPECT_NE(result.error.find((c.folder / "lumiblend-20261218-230509.png").string()), std::string::npos)
            << c.what << ": " << result.error;
        EXPECT_EQ(result.reason, c.reason) << c.what << ": " << result.error;
    }
    EXPECT_TRUE(fs::is_empty(readOnly));
    fs::permissions(readOnly, fs::perms::owner_all);
    // The test's own entries are taken out first. If the folder is then empty, no temporary was
    // left and the folder that was gone has not been created.
    fs::remove(folder / "a file");
    fs::remove(readOnly);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The disk fills up part-way, or the file grows past the process's limit: the reason is the
// system's, and neither the shot nor its temporary is left.
TEST_F(Screenshot, LeavesNoPartOfAShotItCouldNotFinish)
{
    // Growing a file past the limit also raises SIGXFSZ, whose default action ends the process.
    // "File too large" can be reported only while that signal is ignored, blocked or handled.
    const struct {
        const char* what;
        ByteWriter writeBytes;
        std::optional<rlim_t> limit;
        const char* reason;
    } cases[] = {
        {"a full disk", StopAfter(32768, Stop::DiskFull), std::nullopt, "No space left on device"},
        {"a file-size limit", WriteAll, 4096, "File too large"},
    };
    for (const auto& c : cases) {
        for (const platform::ShotTemporary temporary :
             {platform::ShotTemporary::UnnamedWherePossible, platform::ShotTemporary::Hidden}) {
            const std::string what =
                std::string(c.what) +
                (temporary == platform::ShotTemporary::Hidden ? ", in a hidden temporary" : "");
            platform::ScreenshotResult result;
            {
                // The limit object lives in this block for the write alone and is destroyed before
                // the checks, while the result is declared outside to survive it.
                std::optional<test_support::FileSizeLimit> limit;
                if (c.limit) {
                    ASSERT_TRUE(limit.emplace(*c.limit).Set());
                }
                result = platform::WriteScreenshot(picture.shown, folder, time, c.writeBytes, temporary);
            }
            EXPECT_FALSE(result.written) << what;
            EXPECT_EQ(result.reason, c.reason) << what << ": " << result.error;
            // The plain name is expected in all four runs. A shot left over from an earlier run
            // would push the next one to -2 and fail here, and an error naming the temporary would
            // fail as well.
            EXPECT_EQ(result.Line(), "cannot take a screenshot: cannot write '" +
                                         (folder / "lumiblend-20261218-230509.png").string() +
                                         "': " + c.reason)
                << what;
            EXPECT_TRUE(fs::is_empty(folder)) << what << ": " << testing::PrintToString(Names(folder));
        }
    }
}

// kill -9 in the middle of the write. In a file without a name nothing is left; in a hidden
// temporary, as where the file system has no unnamed files, only that, never a file under a
// shot's name that looks whole to the eye and is cut short.
TEST_F(Screenshot, KilledMidwayLeavesNoFileUnderAShotsName)
{
    const struct {
        platform::ShotTemporary temporary;
        const char* what;
    } cases[] = {{platform::ShotTemporary::UnnamedWherePossible, "in a file without a name"},
                 {platform::ShotTemporary::Hidden, "in a hidden temporary"}};
    for (const auto& c : cases) {
        // A new folder for each case, hiding the fixture's, so that what one killed process leaves
        // is not counted for the next.
        test_support::ScratchFolder scratch;
        const fs::path& into = scratch.Path();
        // The write runs in a child process, which is what the signal kills. Its files stay on
        // disk, where the parent can look at them afterwards.
        EXPECT_EXIT(
            platform::WriteScreenshot(picture.shown, into, time, StopAfter(32768, Stop::Killed), c.temporary),
            testing::KilledBySignal(SIGKILL), "")
            << c.what;
        const std::vector<std::string> names = Names(into);
        // Asking for an unnamed file is only a preference, so the folder itself is probed to learn
        // which result to expect. Where unnamed files do not work, this case must leave a hidden
        // temporary like the other one.
        if (c.temporary == platform::ShotTemporary::UnnamedWherePossible && KeepsUnnamedFiles(into)) {
            EXPECT_TRUE(names.empty()) << c.what << ": " << testing::PrintToString(names);
            continue;
        }
        ASSERT_EQ(names.size(), 1u) << c.what << ": " << testing::PrintToString(names);
        EXPECT_TRUE(names[0].starts_with(".lumiblend-20261218-230509.png.")) << names[0];
        // The exact size shows that the process died after the first part was written, and not
        // before the write or after it.
        EXPECT_EQ(fs::file_size(into / names[0]), 32768u);
    }
}

TEST_F(Screenshot, RefusesAPictureItCannotRead)
{
    platform::ScreenPicture none;
    platform::ScreenPicture otherLayout = picture.shown;
    // The pixels stay the same and only the channel masks change: five bits of green in place of
    // six, with red one bit lower. The refusal must therefore come from the declared format.
    otherLayout.format = platform::ScreenFormat{0x7C00, 0x03E0, 0x001F};
    const struct {
        const char* what;
        const platform::ScreenPicture& shown;
        const char* reason;
    } cases[] = {
        {"no picture yet", none, "no picture is shown yet"},
        {"5-5-5", otherLayout, "the picture is not in the 5-6-5 layout"},
    };
    for (const auto& c : cases) {
        const platform::ScreenshotResult result = platform::WriteScreenshot(c.shown, folder, time);
        EXPECT_FALSE(result.written) << c.what;
        EXPECT_EQ(result.error, c.reason) << c.what;
        EXPECT_EQ(result.Notice(), c.reason) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

// A disk that holds every write until the test lets it go, and the outcomes as they come.
class ScreenshotWriter : public Screenshot {
protected:
    std::mutex mutex;
    std::condition_variable changed;
    bool diskFree = false;
    // Counts outcomes since the start of the test and never goes down when one is taken. Like
    // diskFree, it is read and changed only under the mutex.
    int outcomesReady = 0;

    // Before the writer goes, which waits for its shots.
    ~ScreenshotWriter() override { FreeTheDisk(); }

    void CountOutcome()
    {
        const std::lock_guard lock(mutex);
        ++outcomesReady;
        changed.notify_all();
    }

    // Declared after the mutex, the condition and the flags, which its callbacks use from another
    // thread, so it is destroyed before them. The destructor above frees the disk first; otherwise
    // destroying this member would wait for a write that is itself waiting.
    platform::ScreenshotWriter writer{
        [this] {
            return platform::ScreenshotFolderChoice{true, folder, {}, {}};
        },
        [this](int descriptor, std::span<const std::uint8_t> png, std::string& reason) {
            std::unique_lock lock(mutex);
            // Waiting gives up the mutex, so a refused shot can still be counted and FreeTheDisk
            // can get in while a write is held here.
            changed.wait(lock, [this] { return diskFree; });
            return WriteAll(descriptor, png, reason);
        },
        [this] { CountOutcome(); }};

    void FreeTheDisk()
    {
        const std::lock_guard lock(mutex);
        diskFree = true;
        changed.notify_all();
    }
    // The count is a total and not a number of new outcomes, so a test that waits again has to add
    // the ones it has already waited for.
    void WaitForOutcomes(int count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this, count] { return outcomesReady >= count; });
    }
};

// The caller is never held up by the disk: while it writes nothing, shots are taken, one too
// many is refused at once, and the picture may change under the shots already taken.
TEST_F(ScreenshotWriter, WritesOffTheCallersThreadAndGivesEachOutcomeOnce)
{
    const std::vector<std::uint8_t> expected = picture.Widened();
    // The loop runs once more than the limit. With a limit of two, which the two names below
    // match, three shots are taken: two are held at the disk and the third is refused.
    for (int shot = 0; shot <= platform::ScreenshotWriter::MostUnfinishedShots; ++shot) {
        writer.Take(picture.shown, time);
    }
    // The refused shot was taken last but is the first to have an outcome, since the disk still
    // holds the others.
    WaitForOutcomes(1);
    std::optional<platform::ScreenshotResult> refused = writer.TakeOutcome();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Line(), "cannot take a screenshot: a screenshot is still being written");
    EXPECT_EQ(writer.TakeOutcome(), std::nullopt);
    // Blanks the picture while the accepted shots are unfinished. A writer that kept only the
    // pointer would save black pixels and fail the comparison below.
    std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint16_t{0});

    FreeTheDisk();
    WaitForOutcomes(1 + platform::ScreenshotWriter::MostUnfinishedShots);
    // Outcomes come in the order the shots were taken, so the second one carries the -2.
    for (const char* name : {"lumiblend-20261218-230509.png", "lumiblend-20261218-230509-2.png"}) {
        const std::optional<platform::ScreenshotResult> outcome = writer.TakeOutcome();
        ASSERT_TRUE(outcome) << name;
        ASSERT_TRUE(outcome->written) << outcome->error;
        EXPECT_EQ(outcome->path, folder / name);
        const std::optional<RgbPicture> back = ReadPng(outcome->path);
        ASSERT_TRUE(back) << name;
        EXPECT_TRUE(back->rgb == expected) << name << " is not the picture as it was taken";
    }
    EXPECT_EQ(writer.TakeOutcome(), std::nullopt);

    // Finished shots no longer count towards the limit, so this one is accepted. The picture is
    // black by now, and only the path is checked.
    writer.Take(picture.shown, time);
    WaitForOutcomes(2 + platform::ScreenshotWriter::MostUnfinishedShots);
    const std::optional<platform::ScreenshotResult> again = writer.TakeOutcome();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path, folder / "lumiblend-20261218-230509-3.png") << again->error;
}

TEST_F(ScreenshotWriter, RefusesAPictureAndAFolderItCannotUse)
{
    FreeTheDisk();
    writer.Take(platform::ScreenPicture{}, time);
    // Its own folder callback reports failure, with a long text for the line and a short one for
    // the notice. It shares the fixture's counter, so the wait below needs two outcomes, one from
    // each writer, in whichever order they arrive.
    platform::ScreenshotWriter nowhere(
        [] {
            return platform::ScreenshotFolderChoice{false, {}, "nowhere at all", "nowhere"};
        },
        WriteAll, [this] { CountOutcome(); });
    nowhere.Take(picture.shown, time);
    WaitForOutcomes(2);
    const std::optional<platform::ScreenshotResult> none = writer.TakeOutcome();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Line(), "cannot take a screenshot: no picture is shown yet");
    const std::optional<platform::ScreenshotResult> outcome = nowhere.TakeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Line(), "cannot take a screenshot: nowhere at all");
    EXPECT_EQ(outcome->Notice(), "nowhere");
    EXPECT_TRUE(fs::is_empty(folder));
}

// Something the writer's thread waits on that never answers (the test lets it go only at its
// end), shared with the thread, which outlives the writer when a shot is given up.
struct Hang {
    std::mutex mutex;
    std::condition_variable changed;
    // Once set, both flags stay set, so a wait that begins after the event returns at once and no
    // wake-up can be missed.
    bool entered = false;
    bool released = false;

    void Wait()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    void WaitUntilEntered()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void Release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// At the end a shot stuck in a folder or a disk that never answers (user-dirs.dirs on a network
// home that stopped, a FIFO's reader gone) is given up, with the one waiting behind it: each says
// where it was going, and the writer goes without waiting for them.
TEST_F(Screenshot, WriterGivesUpAtTheEndWhatNeverFinishes)
{
    // Where a shot was going is told as far as it is known. While the folder callback hangs there
    // is only the file name; once the disk hangs, the first shot has its full path. The second
    // shot has not been started in either case, so it has the bare name without a -2.
    const std::string name = "lumiblend-20261218-230509.png";
    const struct {
        const char* what;
        bool folderHangs; // else the disk
        std::string where;
    } cases[] = {
        {"a folder that never answers", true, name},
        {"a disk that never answers", false, (folder / name).string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hang = std::make_shared<Hang>();
        std::optional<platform::ScreenshotWriter> writer;
        const bool folderHangs = c.folderHangs;
        // The callbacks own what they use: a share of the Hang, a copy of the flag and a copy of
        // the folder's path. The thread may outlive the writer, and a captured fixture pointer or
        // reference could then be dangling.
        writer.emplace(
            [hang, folderHangs, into = folder] {
                if (folderHangs) {
                    hang->Wait();
                }
                return platform::ScreenshotFolderChoice{true, into, {}, {}};
            },
            [hang, folderHangs](int descriptor, std::span<const std::uint8_t> png, std::string& reason) {
                if (!folderHangs) {
                    hang->Wait();
                }
                return WriteAll(descriptor, png, reason);
            },
            [] {});
        writer->Take(picture.shown, time);
        writer->Take(picture.shown, time);
        // The first shot must be inside the hanging callback before the end begins. Given up
        // earlier, it might not have its folder yet, and the message would differ from the one
        // expected.
        hang->WaitUntilEntered();
        writer->EndSoon();
        std::vector<std::string> lines;
        // Far beyond the end's wait, against a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls because this writer's outcome callback does nothing. If the outcomes never come,
        // the loop ends after a minute and the comparison fails, so the test run is not blocked.
        while (lines.size() < 2 && std::chrono::steady_clock::now() < giveUp) {
            if (const std::optional<platform::ScreenshotResult> outcome = writer->TakeOutcome()) {
                lines.push_back(outcome->Line());
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "a screenshot was still being written to '" + c.where + "'; it was not kept",
                             "a screenshot was still being written to '" + name + "'; it was not kept"}));
        // Destroyed while the thread is still held, which shows that the destructor does not wait
        // for it. Releasing first could let the shot finish, and the test would prove nothing.
        writer.reset();
        EXPECT_EQ(Names(folder), std::vector<std::string>{});
        hang->Release();
    }
}

// A shot taken just before the end is written, not dropped.
TEST_F(Screenshot, WriterFinishesItsShotsBeforeItGoes)
{
    {
        platform::ScreenshotWriter writer(
            [this] {
                return platform::ScreenshotFolderChoice{true, folder, {}, {}};
            },
            WriteAll, {});
        // Nothing waits for the outcome here. Only the end of the block, where the writer is
        // destroyed, stands between taking the shot and reading the file, so the destructor has to
        // finish the write before it returns.
        writer.Take(picture.shown, time);
    }
    EXPECT_TRUE(ReadPng(folder / "lumiblend-20261218-230509.png"));
}

} // namespace
