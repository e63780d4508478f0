/*
 * Checks the length prefix, the character encoding and the size limits of archived strings. Text
 * goes in and comes out as UTF-8 but is stored in Windows-1252, while a separate UTF-16 form is
 * exercised only through the reader, with bytes put together by hand. Several tests place another
 * value behind the string, because a wrong length would show up there first.
 */
#include "platform/CArchiveException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Clamped to the data size, so a short buffer gives a failed comparison and not an iterator past
// the end.
Bytes Prefix(const Bytes& data, std::size_t length)
{
    return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(length, data.size())));
}

// Adds the code units low byte first, so U+20AC becomes AC 20. It writes no length; the caller
// puts a matching prefix in front.
void AppendUtf16(Bytes& data, std::u16string_view text)
{
    for (const char16_t c : text)
    {
        data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}
} // namespace

TEST(ArchiveString, LengthPrefixFormsAtEveryBoundary)
{
    struct Case
    {
        std::size_t length;
        Bytes prefix;
    };
    // Each form is used until its field runs into a reserved value. 254 is the last one-byte
    // length; 255 becomes FF and the 16-bit value FF 00.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        // 0xFFFE in the 16-bit field would mean UTF-16, so this length already needs 32 bits.
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // back() on an empty string is undefined. The different last letter reveals a read that
        // stops early or shifts.
        if (!text.empty())
        {
            text.back() = 'y';
        }
        CArchiveWriter writer;
        writer.WriteString(text);
        writer.WriteInt32(77);
        const Bytes& data = writer.GetData();
        ASSERT_EQ(data.size(), c.prefix.size() + c.length + 4);
        EXPECT_EQ(Prefix(data, c.prefix.size()), c.prefix);

        CArchiveReader reader(data);
        EXPECT_EQ(reader.ReadString(), text);
        EXPECT_EQ(reader.ReadInt32(), 77);
    }
}

TEST(ArchiveString, TextIsStoredInWindows1252)
{
    CArchiveWriter writer;
    writer.WriteString("Café €5 日");
    // The count 9 is the number of stored bytes, not the 14 bytes of the UTF-8 source. The last
    // character has no place in Windows-1252 and comes back as a question mark.
    EXPECT_EQ(writer.GetData(), (Bytes{9, 'C', 'a', 'f', 0xE9, ' ', 0x80, '5', ' ', '?'}));

    CArchiveReader reader(writer.GetData());
    EXPECT_EQ(reader.ReadString(), "Café €5 ?");
}

TEST(ArchiveString, ReadsTheUtf16Form)
{
    // Short second prefix, a character outside Windows-1252 and a surrogate pair.
    Bytes data = {0xFF, 0xFE, 0xFF, 0x05};
    // Five code units for four characters: the surrogate pair counts twice, matching the 05 in the
    // prefix.
    AppendUtf16(data, u"H\u00E9\u65E5\U0001F941");
    data.push_back(0x2A);

    // Long second prefix.
    const std::u16string longText(300, u'\u20AC');
    // After the UTF-16 mark, FF announces a 16-bit count: 2C 01 is 0x012C, or 300 units.
    data.insert(data.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01});
    AppendUtf16(data, longText);

    CArchiveReader reader(data);
    EXPECT_EQ(reader.ReadString(), "Hé日\U0001F941");
    EXPECT_EQ(reader.ReadByte(), 0x2A);

    std::string expected;
    for (int i = 0; i < 300; ++i)
    {
        expected += "€";
    }
    EXPECT_EQ(reader.ReadString(), expected);
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(ArchiveString, UnpairedSurrogateBecomesReplacementCharacter)
{
    Bytes data = {0xFF, 0xFE, 0xFF, 0x02};
    // The hex escape ends at "x", which is no hex digit, so this is a lone high surrogate and a
    // letter. The letter must survive and not be consumed as the missing half.
    AppendUtf16(data, u"\xD83Dx");
    EXPECT_EQ(CArchiveReader(data).ReadString(), "\uFFFDx");
}

TEST(ArchiveString, LengthsBeyondTheDataAreRefusedBeforeAllocating)
{
    // The first case claims five bytes and has two; the second claims 0x0100 and has one.
    const Bytes cases[] = {
        {0x05, 'a', 'b'},
        {0xFF, 0x00, 0x01, 'a'},
        {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a'},
        // The 64-bit form: an 8-byte length of 2^63.
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x80, 'a'},
        // UTF-16 counts characters, so three bytes do not hold two of them.
        {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'},
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
        // Prefixes that are themselves cut off.
        {0xFF, 0x00},
        {0xFF, 0xFE, 0xFF},
    };
    for (const Bytes& data : cases)
    {
        SCOPED_TRACE(testing::PrintToString(data));
        try
        {
            CArchiveReader(data).ReadString();
            ADD_FAILURE() << "read a string that the data cannot hold";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.GetCause(), CArchiveException::Cause::EndOfFile);
        }
    }
}
