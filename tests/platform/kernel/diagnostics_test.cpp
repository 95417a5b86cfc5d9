#include "platform/kernel/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

struct QuotingCase {
    std::string text;
    std::string quoted;
};

TEST(Quoted, KeepsPrintableTextAndEscapesWhatATerminalWouldActOn)
{
    const QuotingCase cases[] = {
        {"--frobnicate", "'--frobnicate'"},
        {"", "''"},
        {"my pictures", "'my pictures'"},
        {"it's", "'it'\\''s'"},
        {"图片", "'图片'"},
        {"--\x1b]0;PWNED\a", "$'--\\033]0;PWNED\\a'"},
        {"two\nlines", "$'two\\nlines'"},
        {"tab\there", "$'tab\\there'"},
        {"it's\r", "$'it\\'s\\r'"},
        {"back\\slash\x7f", "$'back\\\\slash\\177'"},
        {"\xff\xfe", "$'\\377\\376'"}, // not UTF-8
        {"\xc2\x9b"
         "2J",
         "$'\\302\\2332J'"},                    // C1 control sequence introducer
        {"\xe2\x82", "$'\\342\\202'"},          // a sequence cut short
        {"\xc0\xaf", "$'\\300\\257'"},          // overlong
        {"\xed\xa0\x80", "$'\\355\\240\\200'"}, // a surrogate
        {"图\n片", "$'图\\n片'"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(platform::Quoted(item.text), item.quoted) << item.quoted;
        // A plain name stands as it is; any other as Quoted gives it.
        const bool plain = item.quoted.starts_with("'");
        EXPECT_EQ(platform::PlainOrQuoted(item.text), plain ? item.text : item.quoted) << item.quoted;
    }
}

// A failure box shows the lines written for its failure: the last few since the previous box,
// as standard error has them.
TEST(TakeRecentProblems, GivesTheLastLinesSinceTheLastTake)
{
    platform::TakeRecentProblems(100);
    const std::string program = std::string(program_invocation_short_name) + ": ";
    for (const char* line : {"one", "two", "three"}) {
        platform::ReportProblem(line);
    }
    EXPECT_EQ(platform::TakeRecentProblems(2),
              (std::vector<std::string>{program + "two", program + "three"}));
    EXPECT_TRUE(platform::TakeRecentProblems(2).empty());
    for (int i = 0; i < 100; ++i) {
        platform::ReportProblem("line " + std::to_string(i));
    }
    EXPECT_EQ(platform::TakeRecentProblems(1), std::vector<std::string>{program + "line 99"});
}

} // namespace
