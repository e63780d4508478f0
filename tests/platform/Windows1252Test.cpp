#include "platform/Windows1252.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
struct ByteCase
{
    unsigned char byte;
    const char* utf8;
};

// The bytes where Windows-1252 differs from Latin-1, its edges, and the five undefined bytes.
const ByteCase ByteCases[] = {
    {0x41, "A"},      {0x7F, "\x7F"},   {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x83, "\u0192"},
    {0x8A, "\u0160"}, {0x8D, "\u008D"}, {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x91, "\u2018"},
    {0x96, "\u2013"}, {0x99, "\u2122"}, {0x9D, "\u009D"}, {0x9F, "\u0178"}, {0xA0, "\u00A0"},
    {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
};
} // namespace

TEST(Windows1252, DecodesEachByteToItsCharacter)
{
    for (const ByteCase& c : ByteCases)
    {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(Windows1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), std::string(1, static_cast<char>(c.byte)));
    }
}

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
    {
        all.push_back(static_cast<char>(byte));
    }
    const std::string utf8 = Windows1252ToUtf8(all);
    EXPECT_EQ(Utf8ToWindows1252(utf8), all);
}

TEST(Windows1252, DecodesMixedText)
{
    EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80"
                                "5 \x93kick\x94"),
              "Café €5 “kick”");
}

TEST(Windows1252, WritesUnmappableCharactersAsQuestionMarks)
{
    struct Case
    {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"Snare 日本", "Snare ??"},
        {"\U0001F941 drum", "? drum"}, // one character of four bytes gives one "?"
        {"\u0080", "?"},               // 0x80 is the euro sign, so U+0080 has no byte
        {"\u0100bc", "?bc"},           // just past Latin-1
        {"\u2019s", "\x92s"},
        {"a\xC3", "a?"},              // sequence cut off at the end
        {"\xC3(", "?("},              // lead byte without continuation
        {"\xC0\xAF", "??"},           // overlong form of "/"
        {"\xED\xA0\x80", "???"},      // a surrogate is not a character
        {"\xF4\x90\x80\x80", "????"}, // beyond U+10FFFF
        {"\x80x", "?x"},              // stray continuation byte
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.expected);
    }
}

TEST(Windows1252, AppendUtf8EncodesEveryLengthAndReplacesNonCharacters)
{
    std::string out;
    AppendUtf8(out, U'A');
    AppendUtf8(out, 0xE9);
    AppendUtf8(out, 0x20AC);
    AppendUtf8(out, 0x1F941);
    AppendUtf8(out, 0xDC00);
    AppendUtf8(out, 0x110000);
    EXPECT_EQ(out, "Aé€\U0001F941\uFFFD\uFFFD");
}
