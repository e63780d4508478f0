/*
 * Checks that Ogg Vorbis streams of various rates, channel counts and states of damage are read
 * into stereo frames at 44100 Hz. Sine tones are encoded in memory and go to the reader through a
 * temporary file. The codec is lossy, so tones are recognised by measured frequency within a
 * tolerance, while the lengths of whole streams are compared exactly. Input that cannot be read
 * must end in a ReadError.
 */
#include "sound/COggReader.h"
#include "sound/SampleFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;
using Return = CWavFile::Return;

namespace
{

Return ReadOgg(const TempDir& dir, const Bytes& bytes, CSampleBuffer& out)
{
    const std::string path = dir.File("sample.ogg");
    WriteFile(path, bytes);
    return COggReader::Read(path, out);
}

// Offsets of the Ogg pages in a stream, found by their capture pattern.
std::vector<size_t> PageOffsets(const Bytes& bytes)
{
    std::vector<size_t> offsets;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 'O' && bytes[i + 1] == 'g' && bytes[i + 2] == 'g' && bytes[i + 3] == 'S')
            offsets.push_back(i);
    return offsets;
}

} // namespace

TEST(OggReader, Mono22050ComesBackAsStereo44100OfTheSameDuration)
{
    TempDir dir;
    CSampleBuffer out;
    ASSERT_EQ(ReadOgg(dir, EncodeOgg(Sines({440.0}, 22050, 22050), 1, 22050), out), Return::Success);
    // 22050 frames at 22050 Hz last one second, which is 44100 frames after conversion.
    ASSERT_EQ(out.GetFrameCount(), 44100);
    EXPECT_NEAR(MeasureFrequency(out, 4410, 35280), 440.0, 2.0);
    EXPECT_NEAR(Peak(out, 4410, 35280), 16384, 1500);
    for (int32_t i = 0; i < out.GetFrameCount(); ++i)
        ASSERT_EQ(out[i].left, out[i].right) << "frame " << i;
}

TEST(OggReader, Stereo44100KeepsItsLengthAndChannels)
{
    TempDir dir;
    CSampleBuffer out;
    ASSERT_EQ(ReadOgg(dir, EncodeOgg(Sines({300.0, 1200.0}, 44100, 30000), 2, 44100), out), Return::Success);
    // The rate already fits, so the length must match to the frame although Vorbis codes audio in
    // blocks.
    ASSERT_EQ(out.GetFrameCount(), 30000);
    EXPECT_NEAR(MeasureFrequency(out, 3000, 24000, false), 300.0, 2.0);
    EXPECT_NEAR(MeasureFrequency(out, 3000, 24000, true), 1200.0, 5.0);
}

TEST(OggReader, ThreeChannelsAreHeardThroughTheFrontPair)
{
    // Vorbis orders three channels front left, centre, front right.
    TempDir dir;
    CSampleBuffer out;
    const auto sines = Sines({400.0, 3000.0, 900.0}, 44100, 22050);
    ASSERT_EQ(ReadOgg(dir, EncodeOgg(sines, 3, 44100), out), Return::Success);
    ASSERT_EQ(out.GetFrameCount(), 22050);
    // Left takes the first channel and right the third; taking the second for the right would
    // measure 3000 Hz.
    EXPECT_NEAR(MeasureFrequency(out, 2000, 18000, false), 400.0, 3.0);
    EXPECT_NEAR(MeasureFrequency(out, 2000, 18000, true), 900.0, 5.0);
}

TEST(OggReader, ChainedLinksOfDifferentFormatsAreJoined)
{
    // Half a second of mono 22050 Hz, then half a second of stereo 48000 Hz with other tones.
    TempDir dir;
    Bytes chained = EncodeOgg(Sines({500.0}, 22050, 11025), 1, 22050, 7);
    Append(chained, EncodeOgg(Sines({1000.0, 2000.0}, 48000, 24000), 2, 48000, 8));
    CSampleBuffer out;
    ASSERT_EQ(ReadOgg(dir, chained, out), Return::Success);
    // Each link is converted from its own rate: 11025 frames at 22050 Hz and 24000 at 48000 Hz
    // both become 22050.
    ASSERT_EQ(out.GetFrameCount(), 22050 + 22050);
    EXPECT_NEAR(MeasureFrequency(out, 2000, 18000, false), 500.0, 3.0);
    EXPECT_NEAR(MeasureFrequency(out, 2000, 18000, true), 500.0, 3.0);
    EXPECT_NEAR(MeasureFrequency(out, 24050, 18000, false), 1000.0, 5.0);
    EXPECT_NEAR(MeasureFrequency(out, 24050, 18000, true), 2000.0, 10.0);
}

TEST(OggReader, ShortFirstLinkOfAChainIsNotLost)
{
    // A link short enough to fit in one page, followed by a longer one in another format.
    TempDir dir;
    Bytes chained = EncodeOgg(Sines({500.0}, 22050, 900), 1, 22050, 3);
    Append(chained, EncodeOgg(Sines({1000.0, 1000.0}, 44100, 20000), 2, 44100, 4));
    CSampleBuffer out;
    ASSERT_EQ(ReadOgg(dir, chained, out), Return::Success);
    ASSERT_EQ(out.GetFrameCount(), 1800 + 20000);
    // Frames 200 to 1600 lie inside the 1800 of the first link. They hold only about 16 periods of
    // 500 Hz, hence the wide tolerance.
    EXPECT_NEAR(MeasureFrequency(out, 200, 1400), 500.0, 25.0);
}

TEST(OggReader, DamagedPageIsSkippedAndTheAudioAroundItKept)
{
    TempDir dir;
    const Bytes clean = EncodeOgg(Sines({700.0, 700.0}, 44100, 88200), 2, 44100);
    const std::vector<size_t> pages = PageOffsets(clean);
    ASSERT_GE(pages.size(), 6u) << "the stream needs audio pages to damage";
    // Spoil the body of an audio page in the middle, so its checksum fails.
    Bytes damaged = clean;
    const size_t page = pages[pages.size() / 2];
    // The first 40 bytes stay intact, among them the capture pattern and the stored checksum, so
    // the page still looks like one but no longer matches its checksum.
    for (size_t i = page + 40; i < page + 140 && i < damaged.size(); ++i)
        damaged[i] ^= 0x5A;

    CSampleBuffer whole;
    ASSERT_EQ(ReadOgg(dir, clean, whole), Return::Success);
    CSampleBuffer out;
    ASSERT_EQ(ReadOgg(dir, damaged, out), Return::Success);
    EXPECT_LT(out.GetFrameCount(), whole.GetFrameCount());
    EXPECT_GT(out.GetFrameCount(), whole.GetFrameCount() / 2);
    EXPECT_NEAR(MeasureFrequency(out, 2000, 8000), 700.0, 10.0);
    // The lost page shortens the result by an amount not known beforehand, so this window is
    // placed from the end.
    EXPECT_NEAR(MeasureFrequency(out, out.GetFrameCount() - 10000, 8000), 700.0, 10.0);
}

TEST(OggReader, FilesThatAreNotOggVorbisCannotBeRead)
{
    TempDir dir;
    CSampleBuffer out;
    // One frame is put in beforehand to show at the end that a failed read leaves the buffer as it
    // was.
    out.Allocate(1);
    EXPECT_EQ(ReadOgg(dir, Wav(Format{}, Pcm16({1, 2, 3, 4})), out), Return::ReadError);
    EXPECT_EQ(ReadOgg(dir, Bytes{}, out), Return::ReadError);
    EXPECT_EQ(out.GetFrameCount(), 1);
}

TEST(OggReader, TruncatedStreamsNeverCrash)
{
    TempDir dir;
    const Bytes whole = EncodeOgg(Sines({440.0}, 44100, 20000), 1, 44100);
    CSampleBuffer full;
    ASSERT_EQ(ReadOgg(dir, whole, full), Return::Success);
    // Steps of 97 bytes, starting from an empty file, keep the number of decodes down and let the
    // cuts fall at varied places in the pages.
    for (size_t length = 0; length < whole.size(); length += 97)
    {
        CSampleBuffer out;
        const Return code = ReadOgg(dir, Bytes(whole.begin(), whole.begin() + length), out);
        // Cut inside its headers a stream cannot be read; after them it is a shorter sample.
        ASSERT_TRUE(code == Return::ReadError || code == Return::Success) << "cut at " << length;
        if (code == Return::Success)
        {
            ASSERT_LE(out.GetFrameCount(), full.GetFrameCount()) << "cut at " << length;
        }
    }
}

TEST(OggReader, MissingFileIsAReadError)
{
    TempDir dir;
    CSampleBuffer out;
    EXPECT_EQ(COggReader::Read(dir.File("missing.ogg"), out), Return::ReadError);
    // A folder does exist under its name, so a check for existence alone would not catch this
    // case.
    std::filesystem::create_directory(dir.File("folder.ogg"));
    EXPECT_EQ(COggReader::Read(dir.File("folder.ogg"), out), Return::ReadError);
}
