// The program started with standard input, output or error closed, as `2>&-` does: it ends on
// its own (after its failure box) or on Esc, with its usual exit code, and what it writes on
// standard error never lands in a file it opened later.
#include "tests/support/bmp_file.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Start {
    const char* closed; // as a shell would write it
    bool input;
    bool output;
    bool error;
};

const Start Starts[] = {
    {"<&-", true, false, false},     {">&-", false, true, false},        {"2>&-", false, false, true},
    {">&- 2>&-", false, true, true}, {"<&- >&- 2>&-", true, true, true},
};

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A working directory of the test's own, for the probe's pictures and files.
class ClosedDescriptors : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder_.empty()); }

    void WritePictures()
    {
        for (const char* name : {"bmp1.bmp", "bmp2.bmp"})
            ASSERT_TRUE(test_support::WriteFile((folder_ / name).string(),
                                                test_support::SolidBmp(64, 48, {0, 0, 0xFF})));
    }

    // Runs the probe in the folder with those descriptors closed and the open ones on files
    // there; its exit code, or -1 when it had to be killed after the time limit.
    int RunProbe(const Start& start)
    {
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(folder_.c_str()) != 0)
                _exit(100);
            const int input = open("/dev/null", O_RDONLY);
            const int output = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int error = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
                dup2(error, 2) < 0)
                _exit(101);
            for (const int extra : {input, output, error})
                if (extra > 2)
                    close(extra);
            if (start.input)
                close(0);
            if (start.output)
                close(1);
            if (start.error)
                close(2);
            execl(PROGRAM_PROBE, PROGRAM_PROBE, static_cast<char*>(nullptr));
            _exit(102);
        }
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "the program hung with " << start.closed;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(WIFEXITED(status)) << start.closed << ": ended by signal " << WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test_support::ScratchFolder scratch_;
    const std::filesystem::path& folder_ = scratch_.Path();
};

TEST_F(ClosedDescriptors, WithThePicturesTheProgramEndsOnEscWithZero)
{
    WritePictures();
    for (const Start& start : Starts) {
        EXPECT_EQ(RunProbe(start), 0) << start.closed;
        EXPECT_EQ(Contents(folder_ / "witness"), "") << start.closed;
        if (!start.error) {
            EXPECT_EQ(Contents(folder_ / "stderr"), "") << start.closed;
        }
    }
}

TEST_F(ClosedDescriptors, WithoutThePicturesTheProgramEndsAfterItsBoxWithOneAndNothingStrays)
{
    for (const Start& start : Starts) {
        EXPECT_EQ(RunProbe(start), 1) << start.closed;
        // Without the start-up's /dev/null the screen's file would be descriptor 2 here, and
        // the line below would be in it.
        EXPECT_EQ(Contents(folder_ / "witness"), "") << start.closed;
        if (!start.error) {
            EXPECT_EQ(Contents(folder_ / "stderr"), "lumiblend_program_probe: cannot load bmp1.bmp from " +
                                                        std::filesystem::canonical(folder_).string() +
                                                        ": no such file\n")
                << start.closed;
        }
    }
}

} // namespace
