/*
 * Checks the text wsprintfA produces, its length limit and its answers to null arguments, and that
 * SetRect fills a rectangle or refuses a null one. None of this needs a screen or a window.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The buffer has 1024 bytes because wsprintfA writes no more than that, zero included. Each use
// also checks that the returned count leaves the zero out.
template <typename... Arguments>
std::string Format(const char* format, Arguments... arguments)
{
    char buffer[1024];
    const int written = wsprintfA(buffer, format, arguments...);
    EXPECT_EQ(written, static_cast<int>(std::strlen(buffer))) << format;
    return buffer;
}

TEST(WsprintfA, FormatsTheConversionsThePlatformDocuments)
{
    struct Case {
        std::string produced;
        const char* expected;
    };
    // %hd and %hu keep the low 16 bits, so 65535 reads as -1 and 65537 as 1. %8.3s first cuts to
    // abc and then pads to eight. An unknown conversion loses its percent sign and keeps its
    // letter.
    const Case cases[] = {
        {Format("FPS:%d", 60), "FPS:60"},
        {Format("%d|%i", -42, 7), "-42|7"},
        {Format("%d", INT_MIN), "-2147483648"},
        {Format("%u", 4294967295u), "4294967295"},
        {Format("%x %X %#x", 0xBEEFu, 0xBEEFu, 255u), "beef BEEF 0xff"},
        {Format("%ld %lu %lx", -5, 5u, 0x1Fu), "-5 5 1f"},
        {Format("%hd %hu", 65535, 65537u), "-1 1"},
        {Format("%c%c", 'o', 'k'), "ok"},
        {Format("[%s] [%s]", "text", static_cast<const char*>(nullptr)), "[text] [(null)]"},
        {Format("%5d|%-5d|%05d|%05d", 42, 42, 42, -42), "   42|42   |00042|-0042"},
        {Format("%.3d|%8.3s|%-4c|", 7, "abcdef", 'z'), "007|     abc|z   |"},
        {Format("100%% %q"), "100% q"},
        {Format("end %"), "end "},
        {Format(""), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.produced, c.expected);
    }
}

TEST(WsprintfA, WritesAtMost1024BytesWithTheZero)
{
    const std::string longText(3000, 'a');
    char buffer[1100];
    // The filler makes any byte written past the limit visible.
    std::memset(buffer, '#', sizeof buffer);

    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023);
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer[1024], '#') << "wrote past the platform's limit";

    std::memset(buffer, '#', sizeof buffer);
    // The width asks for 4999 spaces before the 1, so the cut falls inside the padding and the
    // digit is never written.
    EXPECT_EQ(wsprintfA(buffer, "%5000d", 1), 1023);
    EXPECT_EQ(buffer[1022], ' ') << "the field is cut at the limit";
    EXPECT_EQ(buffer[1024], '#');
}

TEST(WsprintfA, MissingBufferOrFormatWritesNothing)
{
    EXPECT_EQ(wsprintfA(nullptr, "%d", 1), 0);
    char buffer[8] = "xxxxxxx";
    // A null format still puts a zero at the start of the buffer, so the old text is gone.
    EXPECT_EQ(wsprintfA(buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(SetRect, FillsTheRectangleAndRefusesNone)
{
    RECT rect{};
    EXPECT_TRUE(SetRect(&rect, 10, 10, 630, 470));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 630);
    EXPECT_EQ(rect.bottom, 470);
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
}

} // namespace
