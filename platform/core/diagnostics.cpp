#include "platform/core/diagnostics.h"

#include <cerrno> // program_invocation_short_name
#include <cstdio>

namespace platform {

void ReportProblem(const std::string& text)
{
    // One write for the whole line, so lines from elsewhere cannot land inside it.
    const std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace platform
