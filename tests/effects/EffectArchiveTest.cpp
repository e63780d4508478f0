/*
 * Checks that effects keep their class and parameter table when written to an archive and read
 * back. ByteBuilder spells out expected or deliberately damaged bytes without the writer, so a
 * mistake shared by writer and reader cannot hide in a round trip. The other tests write with
 * CArchiveWriter, read with ReadEffect and compare class, table and sometimes sound. An archive
 * numbers its classes as they first appear, so objects that follow one another must go through one
 * writer and be read in order by one reader. The last tests feed in damaged records and expect an
 * archive error or an effect.
 */
#include "effects/EffectArchive.h"

#include "EffectTestBlocks.h"
#include "effects/CEffectClassList.h"
#include "effects/delay/CDelay.h"
#include "effects/filters/CFilter.h"
#include "effects/modulation/CChorus.h"
#include "platform/CArchiveException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Builds expected archive bytes by hand, independently of the writer.
class ByteBuilder
{
public:
    // Stores the low byte first, so 256 becomes 00 01 00 00. The value is made unsigned before
    // shifting so that negative counts are split by their bit pattern: -1 gives four bytes of FF.
    ByteBuilder& Int32(std::int32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            m_Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
        }
        return *this;
    }
    // Also low byte first: 0x8001 is stored as 01 80, the form the class references below are
    // compared with.
    ByteBuilder& Word(std::uint16_t value)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(value));
        m_Bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        return *this;
    }
    // One length byte, then the characters without a terminator: "L Freq." is a 7 and seven
    // characters. The size is cut to a byte, so the text must stay short.
    ByteBuilder& Text(std::string_view text)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(text.size()));
        return Raw(text);
    }
    ByteBuilder& Raw(std::string_view text)
    {
        for (const char c : text)
        {
            m_Bytes.push_back(static_cast<std::uint8_t>(c));
        }
        return *this;
    }
    // A first-time class tag: the marker FFFF, the schema, the name's length as a word, then the
    // bare name. "CDelay" therefore takes 2 + 2 + 2 + 6 = 12 bytes.
    ByteBuilder& NewClass(std::string_view name, std::uint16_t schema = 1)
    {
        return Word(0xFFFF).Word(schema).Word(static_cast<std::uint16_t>(name.size())).Raw(name);
    }
    const Bytes& Get() const { return m_Bytes; }

private:
    Bytes m_Bytes;
};

// An effect without a record yields a text that matches no class name, so the comparison fails
// with a readable message instead of following a null pointer.
const char* ClassNameOf(const CEffect& effect)
{
    const CEffectClassList::Record* record = CEffectClassList::FindByEffect(effect);
    return record != nullptr ? record->className : "(unregistered)";
}

// Reads a single effect and hands back why it failed. Only archive exceptions are caught; any
// other kind leaves the function and fails the test by itself.
CArchiveException::Cause ReadCause(const Bytes& data)
{
    CArchiveReader reader(data);
    try
    {
        ReadEffect(reader);
    }
    catch (const CArchiveException& e)
    {
        return e.GetCause();
    }
    // The failure must be recorded here, because the value returned next is only a filler and
    // could equal the cause a case expects.
    ADD_FAILURE() << "no archive error was raised";
    return CArchiveException::Cause::BadCount;
}
} // namespace

TEST(EffectArchive, NewFilterWritesItsClassTagAndTableByteForByte)
{
    CArchiveWriter writer;
    WriteEffect(writer, CFilter());

    ByteBuilder expected;
    // The table starts with its row count. Each row is three numbers for range and value, the
    // name, and a choice count followed by the choices; a row without choices still stores a count
    // of 0.
    expected.NewClass("CFilter").Int32(5);
    expected.Int32(0).Int32(256).Int32(0).Text("L Freq.").Int32(0);
    expected.Int32(0).Int32(256).Int32(0).Text("R Freq.").Int32(0);
    expected.Int32(0).Int32(256).Int32(0).Text("Effect mix").Int32(0);
    expected.Int32(0).Int32(1).Int32(0).Text("Channels").Int32(2).Text("Mono, ignore R").Text("Stereo");
    expected.Int32(0).Int32(1).Int32(0).Text("Filter type").Int32(2).Text("Low-pass").Text("High-pass");
    EXPECT_EQ(writer.GetData(), expected.Get());
}

TEST(EffectArchive, EveryNewEffectStoresItsMinimumsAndComesBackAsTheSameClass)
{
    // Going through the registered list covers a newly registered class without a change here.
    for (const CEffectClassList::Record& record : CEffectClassList::GetAllClasses())
    {
        SCOPED_TRACE(record.className);
        const std::unique_ptr<CEffect> original = CEffectClassList::Create(record);
        CArchiveWriter writer;
        WriteEffect(writer, *original);

        CArchiveReader reader(writer.GetData());
        const std::unique_ptr<CEffect> loaded = ReadEffect(reader);
        ASSERT_NE(loaded, nullptr);
        // The reader must use up exactly what was written; a leftover byte would shift the start
        // of the next object in a longer archive.
        EXPECT_TRUE(reader.IsAtEnd());
        EXPECT_STREQ(ClassNameOf(*loaded), record.className);
        EXPECT_EQ(loaded->GetTable(), original->GetTable());
        for (const CEffect::Parameter& parameter : loaded->GetTable())
        {
            EXPECT_EQ(parameter.value, parameter.minimum) << parameter.name;
        }
    }
}

TEST(EffectArchive, ChangedValuesSurviveTheRoundTrip)
{
    // The values differ from a new delay's minimums (4410 against 10, for example), so a reader
    // that built the class but ignored the stored numbers would fail.
    CDelay delay;
    delay.SetValue(CDelay::DelayLeft, 4410);
    delay.SetValue(CDelay::EffectMix, 200);
    delay.SetValue(CDelay::Phase, 1);
    CArchiveWriter writer;
    WriteEffect(writer, delay);

    CArchiveReader reader(writer.GetData());
    const std::unique_ptr<CEffect> loaded = ReadEffect(reader);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetValue(CDelay::DelayLeft), 4410);
    EXPECT_EQ(loaded->GetValue(CDelay::EffectMix), 200);
    EXPECT_EQ(loaded->GetValue(CDelay::Phase), 1);
    EXPECT_EQ(loaded->GetTable(), delay.GetTable());
}

TEST(EffectArchive, EffectsShareOneClassNumberingWithTheRestOfTheArchive)
{
    // As in a song: presence flags between the objects, two delays, a chorus, a third delay.
    CArchiveWriter writer;
    std::vector<std::size_t> starts;
    const std::unique_ptr<CEffect> effects[] = {std::make_unique<CDelay>(), std::make_unique<CDelay>(),
                                                std::make_unique<CChorus>(), std::make_unique<CDelay>()};
    for (const auto& effect : effects)
    {
        writer.WriteInt32(1);
        // Noted after the flag is written, so the offset points at the effect's tag and not at the
        // flag before it.
        starts.push_back(writer.GetData().size());
        WriteEffect(writer, *effect);
    }
    const Bytes& data = writer.GetData();
    auto tagAt = [&](std::size_t start, std::size_t length)
    {
        return Bytes(data.begin() + static_cast<std::ptrdiff_t>(start),
                     data.begin() + static_cast<std::ptrdiff_t>(start + length));
    };

    EXPECT_EQ(tagAt(starts[0], 12), ByteBuilder().NewClass("CDelay").Get());
    // The second delay does not repeat the name: its tag is the class number 1 with the top bit
    // set, 0x8001.
    EXPECT_EQ(tagAt(starts[1], 2), (Bytes{0x01, 0x80}));
    // A class not seen before is spelled out in full again: 6 bytes of header and the 7 letters of
    // the name.
    EXPECT_EQ(tagAt(starts[2], 13), ByteBuilder().NewClass("CChorus").Get());
    // CDelay is class 1, its objects 2 and 3; CChorus is class 4 with object 5.
    EXPECT_EQ(tagAt(starts[3], 2), (Bytes{0x01, 0x80}));

    // One reader takes all four, since the last delay's reference can only be resolved with the
    // numbering built up by the objects before it.
    CArchiveReader reader(data);
    for (const char* expected : {"CDelay", "CDelay", "CChorus", "CDelay"})
    {
        ASSERT_EQ(reader.ReadInt32(), 1);
        const std::unique_ptr<CEffect> loaded = ReadEffect(reader);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(ClassNameOf(*loaded), expected);
    }
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(EffectArchive, ReadingReplacesTheTableWholesale)
{
    // A filter stored with fewer parameters, other names, other ranges (inside the class's own)
    // and other choices than the class builds today.
    const CEffect::ParameterTable stored = {
        {"Cutoff", 5, 50, 30, {}},
        {"Mode", 0, 2, 2, {"One", "Two", "Three"}},
    };
    CArchiveWriter writer;
    // Tag and table are written separately because WriteEffect would store the table the effect
    // itself holds. Both ranges lie within the 0 to 256 of the filter's first two rows, so nothing
    // is clamped.
    writer.WriteObjectTag("CFilter");
    WriteEffectTable(writer, stored);

    CArchiveReader reader(writer.GetData());
    const std::unique_ptr<CEffect> loaded = ReadEffect(reader);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(typeid(*loaded), typeid(CFilter));
    EXPECT_EQ(loaded->GetTable(), stored);
    EXPECT_EQ(loaded->GetParameterCount(), 2);
    EXPECT_EQ(loaded->GetChoiceName(1, 2), "Three");

    // An empty stored table empties the effect too.
    CArchiveWriter empty;
    empty.WriteObjectTag("CDelay");
    WriteEffectTable(empty, {});
    CArchiveReader emptyReader(empty.GetData());
    const std::unique_ptr<CEffect> bare = ReadEffect(emptyReader);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetParameterCount(), 0);
}

TEST(EffectArchive, ValuesAndRangesFromAFileArePulledIntoTheClassRange)
{
    // A shared song may carry any 32-bit numbers in an effect's table; every class must come back
    // with its values and bounds inside its own ranges, and sound exactly like the same effect set
    // to those bounds (under the sanitizers, any arithmetic that still overflows is reported).
    constexpr int32_t Low = std::numeric_limits<int32_t>::min();
    constexpr int32_t High = std::numeric_limits<int32_t>::max();
    struct Extreme
    {
        const char* what;
        int32_t minimum;
        int32_t maximum;
        int32_t value;
        // Where the value must land, from the class's own row.
        int32_t (*expected)(const CEffect::Parameter& own);
    };
    // The expected value comes from the class's own row. With crossed bounds and value 0, "Delay
    // L" must land on 10, where its range starts, while a row from 0 to 256 stays at 0.
    const Extreme extremes[] = {
        {"value far above", Low, High, High, [](const CEffect::Parameter& own) { return own.maximum; }},
        {"value far below", Low, High, Low, [](const CEffect::Parameter& own) { return own.minimum; }},
        {"bounds crossed, value zero", High, Low, 0,
         [](const CEffect::Parameter& own) { return std::clamp(0, own.minimum, own.maximum); }},
    };
    const std::vector<int16_t> loud = NoisySamples(1500);

    for (const CEffectClassList::Record& record : CEffectClassList::GetAllClasses())
    {
        for (const Extreme& extreme : extremes)
        {
            SCOPED_TRACE(std::string(record.className) + ", " + extreme.what);
            // The reference keeps its own bounds and only has its values set; the extreme numbers
            // go into a copy of its table.
            const std::unique_ptr<CEffect> reference = CEffectClassList::Create(record);
            CEffect::ParameterTable stored = reference->GetTable();
            for (std::size_t index = 0; index < stored.size(); ++index)
            {
                stored[index].minimum = extreme.minimum;
                stored[index].maximum = extreme.maximum;
                stored[index].value = extreme.value;
                reference->SetValue(static_cast<int>(index), extreme.expected(reference->GetTable()[index]));
            }
            CArchiveWriter writer;
            writer.WriteObjectTag(record.className);
            WriteEffectTable(writer, stored);

            CArchiveReader reader(writer.GetData());
            const std::unique_ptr<CEffect> loaded = ReadEffect(reader);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->GetTable(), reference->GetTable());

            const int32_t frames = loaded->GetOutputLength(1500);
            EXPECT_EQ(frames, reference->GetOutputLength(1500));
            std::vector<int16_t> padded = loud;
            // Silence is added so that the echoes are compared too: a delay at its maximums asks
            // for about 3.45 million frames. The larger of the two lengths keeps the noise from
            // being cut, and each frame holds two samples.
            padded.resize(static_cast<std::size_t>(std::max(frames, 1500)) * 2, 0);
            EXPECT_EQ(RunEffect(*loaded, padded), RunEffect(*reference, padded));
        }
    }
}

TEST(EffectArchive, StoredBoundsInsideTheClassRangeAreKeptAndHoldTheValue)
{
    // Narrower bounds stay (the audio screen builds its control from them), and the value is kept
    // between them; rows the class does not have are dropped, since nothing reads them.
    CArchiveWriter writer;
    writer.WriteObjectTag("CDelay");
    // The first value is held by the stored bounds, 5000 to 200, not by the class maximum of
    // 65436. The second row's bounds arrive crossed and are put in order, which leaves 150 alone.
    // Values outside unnarrowed rows go to the nearest bound: 300 to 256 and -7 to 0.
    WriteEffectTable(writer, {
                                 {"Delay L", 100, 200, 5000, {}},
                                 {"Delay R", 200, 100, 150, {}},
                                 {"Feedback", 0, 230, 40, {}},
                                 {"Effect mix", 0, 256, 300, {}},
                                 {"Delay type", 0, 1, 1, {"Normal", "Crossed"}},
                                 {"Phase", 0, 1, 0, {"Normal", "Inverted"}},
                                 {"Feedback", 0, 1, -7, {"Normal", "Phase-inverted"}},
                                 {"Stray", std::numeric_limits<int32_t>::min(), 0, 0, {"a"}},
                             });
    CArchiveReader reader(writer.GetData());
    const std::unique_ptr<CEffect> loaded = ReadEffect(reader);
    ASSERT_NE(loaded, nullptr);
    // The dropped eighth row must still be read from the archive, or the next object would begin
    // in the middle of it.
    EXPECT_TRUE(reader.IsAtEnd());
    const CEffect::ParameterTable expected = {
        {"Delay L", 100, 200, 200, {}},
        {"Delay R", 100, 200, 150, {}},
        {"Feedback", 0, 230, 40, {}},
        {"Effect mix", 0, 256, 256, {}},
        {"Delay type", 0, 1, 1, {"Normal", "Crossed"}},
        {"Phase", 0, 1, 0, {"Normal", "Inverted"}},
        {"Feedback", 0, 1, 0, {"Normal", "Phase-inverted"}},
    };
    EXPECT_EQ(loaded->GetTable(), expected);
}

// A null object is a valid result and not an error, so callers have to test the pointer. Its tag
// is still consumed.
TEST(EffectArchive, NullObjectReadsAsNoEffect)
{
    CArchiveWriter writer;
    writer.WriteNullObject();
    CArchiveReader reader(writer.GetData());
    EXPECT_EQ(ReadEffect(reader), nullptr);
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(EffectArchive, DamagedEffectRecordsAreArchiveErrors)
{
    using Cause = CArchiveException::Cause;
    // An intact record with one row. Without its last byte, the closing choice count is
    // incomplete.
    const Bytes fullTable = ByteBuilder()
                                .NewClass("CQuieten")
                                .Int32(1)
                                .Int32(0)
                                .Int32(256)
                                .Int32(0)
                                .Text("Effect mix")
                                .Int32(0)
                                .Get();
    struct Case
    {
        const char* what;
        Bytes data;
        Cause cause;
    };
    // A negative count is refused as a count, while one that is merely too large is reported as
    // running out of data.
    const Case cases[] = {
        {"serial class that is not an effect", ByteBuilder().NewClass("CSound").Int32(0).Get(),
         Cause::BadClass},
        {"class name in another case", ByteBuilder().NewClass("CDELAY").Int32(0).Get(), Cause::BadClass},
        {"schema 2", ByteBuilder().NewClass("CDelay", 2).Int32(0).Get(), Cause::BadSchema},
        {"table cut off", Bytes(fullTable.begin(), fullTable.end() - 1), Cause::EndOfFile},
        {"parameter count beyond the data", ByteBuilder().NewClass("CDelay").Int32(1000000).Int32(0).Get(),
         Cause::EndOfFile},
        {"negative parameter count", ByteBuilder().NewClass("CDelay").Int32(-1).Get(), Cause::BadCount},
        {"negative choice count",
         ByteBuilder().NewClass("CDelay").Int32(1).Int32(0).Int32(1).Int32(0).Text("x").Int32(-3).Get(),
         Cause::BadCount},
        {"choice count beyond the data",
         ByteBuilder()
             .NewClass("CDelay")
             .Int32(1)
             .Int32(0)
             .Int32(1)
             .Int32(0)
             .Text("x")
             .Int32(0x7FFFFFFF)
             .Get(),
         Cause::EndOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadCause(c.data), c.cause);
    }
    // The control: the uncut record loads, so the failure of the cut one comes from the missing
    // byte alone.
    CArchiveReader intact(fullTable);
    EXPECT_NE(ReadEffect(intact), nullptr);
}

TEST(EffectArchive, EveryTruncationAndEveryFlippedByteEndsInAnArchiveErrorOrAnEffect)
{
    // Two slots' worth of effects, the second a class reference: every way of cutting the data short
    // must be noticed, and no damaged byte may lead anywhere but to an archive error or an effect.
    CArchiveWriter writer;
    CDelay delay;
    delay.SetValue(CDelay::EffectMix, 128);
    WriteEffect(writer, delay);
    WriteEffect(writer, CDelay());
    const Bytes& data = writer.GetData();

    // Both effects share a reader because the second is stored as a reference to the class the
    // first one introduced.
    auto readBoth = [](const Bytes& bytes)
    {
        CArchiveReader reader(bytes);
        ReadEffect(reader);
        ReadEffect(reader);
    };
    // The full length is left out, as the data would then read correctly; length 0 covers an empty
    // archive.
    for (std::size_t length = 0; length < data.size(); ++length)
    {
        SCOPED_TRACE(length);
        const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
        try
        {
            readBoth(cut);
            ADD_FAILURE() << "read two effects from cut-off data";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.GetCause(), CArchiveException::Cause::EndOfFile);
        }
    }
    for (std::size_t position = 0; position < data.size(); ++position)
    {
        SCOPED_TRACE(position);
        Bytes damaged = data;
        // The mask is not zero, so the byte always changes. The low byte of the row count turns
        // from 7 into 162, and its top byte turns the count negative.
        damaged[position] ^= 0xA5;
        try
        {
            // Nothing is checked after a successful read, since some damage still gives a valid
            // effect, such as a changed letter in a parameter name.
            readBoth(damaged);
        }
        catch (const CArchiveException&)
        {
        }
        catch (const std::exception& e)
        {
            // Reached, for example, by a std::bad_alloc or std::length_error if a damaged count
            // were used to reserve memory before being checked.
            ADD_FAILURE() << "unexpected error: " << e.what();
        }
    }
}
