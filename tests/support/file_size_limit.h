// A disk that fills up part-way, for tests of writers that must leave nothing behind: while the
// object lives, a write that takes a file past the limit fails with EFBIG (SIGXFSZ ignored).
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace test_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return;
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (set_)
            setrlimit(RLIMIT_FSIZE, &saved_);
        if (savedSignal_ != SIG_ERR)
            std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit holds: the test has nothing to show otherwise.
    bool Set() const { return set_; }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_ERR;
    bool set_ = false;
};

} // namespace test_support
