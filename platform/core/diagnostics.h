// The stand-in's own lines on standard error, for a person to read: one line per cause, under
// the program's name, as every tool on this system reports ("lumiblend: cannot load ...").
// They are apart from the program's debugger output, which carries only the program's texts.
#pragma once

#include <string>

namespace platform {

// Writes "<program>: <text>" and a line feed, in one write.
void ReportProblem(const std::string& text);

} // namespace platform
