/*
 * Checks the plain values of an archive: integers, sample arrays and item counts. Writer output is
 * compared byte by byte before it is read back, since a round trip alone would miss a byte order
 * that is wrong on both sides. The error tests pass their read as a callable to one helper, which
 * catches the archive error and hands back its cause for comparison.
 */
#include "platform/CArchiveException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Takes a callable so that the read runs inside the try block, including the construction of its
// reader.
CArchiveException::Cause CauseOf(const std::function<void()>& read)
{
    try
    {
        read();
    }
    catch (const CArchiveException& e)
    {
        EXPECT_STREQ(e.what(), "Unexpected file format.");
        return e.GetCause();
    }
    // One test expects BadCount, the value returned below, so only this recorded failure reveals a
    // read that raised nothing.
    ADD_FAILURE() << "no archive error was raised";
    return CArchiveException::Cause::BadCount;
}
} // namespace

TEST(ArchiveValues, IntegersAreLittleEndian)
{
    CArchiveWriter writer;
    writer.WriteInt32(-2);
    writer.WriteInt32(0x01020304);
    writer.WriteUInt32(0xA0B0C0D0u);
    writer.WriteInt16(-300);
    writer.WriteUInt16(0xBEEF);
    writer.WriteByte(0x7A);
    // Negative values are stored in two's complement: -300 is 0xFED4 and appears as D4 FE.
    EXPECT_EQ(writer.GetData(), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0,
                                       0xD4, 0xFE, 0xEF, 0xBE, 0x7A}));

    CArchiveReader reader(writer.GetData());
    EXPECT_EQ(reader.ReadInt32(), -2);
    EXPECT_EQ(reader.ReadInt32(), 0x01020304);
    EXPECT_EQ(reader.ReadUInt32(), 0xA0B0C0D0u);
    EXPECT_EQ(reader.ReadInt16(), -300);
    EXPECT_EQ(reader.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(reader.ReadByte(), 0x7A);
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(ArchiveValues, SampleArraysAreLittleEndianPairs)
{
    const std::vector<std::int16_t> samples = {1, -1, 0x1234, -32768, 32767};
    CArchiveWriter writer;
    writer.WriteInt16s(samples);
    EXPECT_EQ(writer.GetData(), (Bytes{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F}));

    CArchiveReader reader(writer.GetData());
    // The array carries no count of its own, so the reader takes the number of samples from the
    // size of the vector.
    std::vector<std::int16_t> back(samples.size());
    reader.ReadInt16s(back);
    EXPECT_EQ(back, samples);
}

TEST(ArchiveValues, ReadingPastTheEndIsAnArchiveError)
{
    EXPECT_EQ(CauseOf(
                  [] {
                      CArchiveReader(Bytes{1, 2, 3}).ReadInt32();
                  }),
              CArchiveException::Cause::EndOfFile);
    EXPECT_EQ(CauseOf([] { CArchiveReader(Bytes{}).ReadByte(); }), CArchiveException::Cause::EndOfFile);
    EXPECT_EQ(CauseOf(
                  []
                  {
                      // Three samples need six bytes and only five are there.
                      std::vector<std::int16_t> samples(3);
                      CArchiveReader(Bytes{1, 2, 3, 4, 5}).ReadInt16s(samples);
                  }),
              CArchiveException::Cause::EndOfFile);
}

TEST(ArchiveValues, CountsAreCheckedAgainstTheBytesLeft)
{
    // Three items of four bytes fit exactly; a fourth would not.
    Bytes data = {3, 0, 0, 0};
    // Four bytes for the count itself and twelve for the items.
    data.resize(4 + 12);
    EXPECT_EQ(CArchiveReader(data).ReadCount(4), 3);

    // Four items would need 16 bytes, but 12 follow the count.
    data[0] = 4;
    EXPECT_EQ(CauseOf([&] { CArchiveReader(data).ReadCount(4); }), CArchiveException::Cause::EndOfFile);

    // A count whose product with the item size would overflow 64 bits must not slip through.
    CArchiveReader reader(data);
    // 2^63 items of two bytes make 2^64, which wraps to 0 in 64 bits and would look as if it
    // fitted.
    EXPECT_THROW(reader.CheckAvailable(UINT64_MAX / 2 + 1, 2), CArchiveException);

    const Bytes negative = {0xFF, 0xFF, 0xFF, 0xFF};
    // With an item size of 0 the space check has nothing to refuse, so -1 has to be caught by its
    // sign.
    EXPECT_EQ(CauseOf([&] { CArchiveReader(negative).ReadCount(0); }), CArchiveException::Cause::BadCount);
}
