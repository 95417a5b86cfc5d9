// The stand-in's own lines on standard error, for a person to read: one line per cause, under
// the program's name, as every tool on this system reports ("lumiblend: cannot load ...").
// They are apart from the program's debugger output, which carries only the program's texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes "<program>: <text>" and a line feed, in one write.
void ReportProblem(const std::string& text);

// The lines ReportProblem wrote since the last take, the last `count` of them at most, oldest
// first, each as standard error has it: a failure box shows them under the system's own text,
// since a person who started the program from a menu never sees standard error.
std::vector<std::string> TakeRecentProblems(std::size_t count);

// Outside text (an option, a file's name) as it may stand in a line for a terminal: in single
// quotes, or where it holds a control character, a byte that is not UTF-8 or a C1 control, in
// the shell's $'...' form with those bytes escaped, as GNU tools print it. The line then cannot
// move the cursor, retitle the terminal or split in two, and a person can paste the name back.
std::string Quoted(std::string_view text);

// A name that stands in a line among the line's own words ("bmp1.bmp from /home/me/pictures"):
// as it is where it holds only printable characters, else in Quoted's $'...' form.
std::string PlainOrQuoted(std::string_view text);

} // namespace platform
