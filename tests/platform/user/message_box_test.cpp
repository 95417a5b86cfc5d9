/*
 * Checks what a message box call leaves on the in-memory screen: the bytes that were passed, their
 * UTF-8 reading, the owner, the type and the answer handed back. The tests call MessageBoxA and
 * then read the screen's list of requests, where a refused call leaves no entry.
 */
#include "tests/platform/user/window_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using MessageBox = WindowTest;

// "初始化DirectDraw过程中出错！" in code page 936: 28 bytes.
const char FailureText[] = "\xB3\xF5\xCA\xBC\xBB\xAF"
                           "DirectDraw"
                           "\xB9\xFD\xB3\xCC\xD6\xD0\xB3\xF6\xB4\xED\xA3\xA1";

TEST_F(MessageBox, RecordsTheBytesExactlyAndTheirUtf8Reading)
{
    const HWND window = MakeWindow();
    // MB_OK offers only an OK button, so IDCANCEL coming back can only be the answer set here.
    screen.AnswerMessageBoxesWith(IDCANCEL);

    EXPECT_EQ(MessageBoxA(window, FailureText, "", MB_OK), IDCANCEL);

    ASSERT_EQ(screen.MessageBoxes().size(), 1u);
    const platform::MessageBoxRequest& box = screen.MessageBoxes()[0];
    EXPECT_EQ(box.owner, window);
    // Six bytes for three characters, ten for the ASCII name and twelve for the last six make 28,
    // with the closing zero left out.
    EXPECT_EQ(box.textBytes, std::string(FailureText, 28));
    EXPECT_EQ(box.text, "初始化DirectDraw过程中出错！");
    EXPECT_EQ(box.captionBytes, "");
    EXPECT_EQ(box.caption, "") << "an empty caption is not a missing one";
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
}

TEST_F(MessageBox, BytesOutsideTheCodePageBecomeReplacementCharacters)
{
    struct Case {
        const char* bytes;
        const char* utf8;
    };
    // Literals are split where a hex escape would swallow the next letter or digit, as in \xFF
    // before b. In the third case B3 F5 is a whole character and only the last B3 is replaced; in
    // the fourth the 0 after the lead byte survives.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                        // no character starts with 0xFF
        {"ok\xB3", "ok\xEF\xBF\xBD"}, // a lead byte cut off by the end
        {"\xB3\xF5\xB3", "初\xEF\xBF\xBD"},
        {"\xB3"
         "0\xB3\xF5",
         "\xEF\xBF\xBD"
         "0初"}, // a lead byte before no trail byte
    };
    for (const Case& c : cases) {
        // The same bytes serve as text and caption, so one call checks both readings.
        MessageBoxA(nullptr, c.bytes, c.bytes, MB_OK);
        ASSERT_FALSE(screen.MessageBoxes().empty());
        const platform::MessageBoxRequest& box = screen.MessageBoxes().back();
        EXPECT_EQ(box.textBytes, c.bytes);
        EXPECT_EQ(box.text, c.utf8) << c.bytes;
        EXPECT_EQ(box.caption, c.utf8);
    }
}

TEST_F(MessageBox, MissingTextsGetThePlatformsDefaults)
{
    // A null caption becomes "Error", while the empty caption in the first test stays empty.
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OKCANCEL), IDOK);
    ASSERT_EQ(screen.MessageBoxes().size(), 1u);
    const platform::MessageBoxRequest& box = screen.MessageBoxes()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, "");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL));
}

TEST_F(MessageBox, AnOwnerThatIsNoWindowShowsNothing)
{
    const HWND window = MakeWindow();
    DestroyWindow(window);
    // The handle is not null but names no window any more, so the call returns 0 instead of a
    // button.
    EXPECT_EQ(MessageBoxA(window, "text", "", MB_OK), 0);
    EXPECT_TRUE(screen.MessageBoxes().empty());
}

} // namespace
