/*
 * Checks what CWavFile::ReadWav makes of WAV files built byte by byte or written by libsndfile.
 * Each successful read must give 16-bit stereo at 44100 Hz, whatever format, channel count or rate
 * the file had. Formats already at that rate are compared value by value, while resampled or
 * compressed ones are judged by length, frequency and peak. The other tests cover refusals: which
 * code each bad file gives, that the caller's buffer survives in the listed failures, and that cut
 * or randomly damaged files still end in a known code.
 */
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <bit>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

using namespace fixtures;
using Return = CWavFile::Return;

namespace
{

// Flattens the frames to left, right, left, right, so a whole buffer can be compared with a plain
// list. The result has two values for each frame and is empty for an empty buffer.
std::vector<int16_t> Interleave(const CSampleBuffer& buffer)
{
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < buffer.GetFrameCount(); ++i)
    {
        samples.push_back(buffer[i].left);
        samples.push_back(buffer[i].right);
    }
    return samples;
}

// Puts the bytes on disc and reads them back through ReadWav. The file name is fixed, so each call
// in the same folder replaces the file of the call before, which lets the loops below share one
// folder.
Return ReadBytes(const TempDir& dir, const Bytes& bytes, CSampleBuffer& out)
{
    const std::string path = dir.File("sample.wav");
    WriteFile(path, bytes);
    return CWavFile::ReadWav(path, out);
}

} // namespace

TEST(WavFileRead, Stereo16At44100ComesBackSampleForSample)
{
    TempDir dir;
    // Twelve values are six frames. Both ends of the 16-bit range appear on both sides, so any
    // scaling, clipping or channel swap would show.
    const std::vector<int16_t> samples = {0, 1, -1, 2, 32767, -32768, -32768, 32767, 1234, -4321, 7, 8};
    CSampleBuffer out;
    ASSERT_EQ(ReadBytes(dir, Wav(Format{}, Pcm16(samples)), out), Return::Success);
    EXPECT_EQ(out.GetFrameCount(), 6);
    EXPECT_EQ(Interleave(out), samples);
}

// Formats that need no resampling convert exactly, so each case names the frames it must give.
struct ExactCase
{
    const char* name;
    Format format;
    Bytes data;
    std::vector<int16_t> expected; // interleaved left, right
};

class WavFileExact : public ::testing::TestWithParam<ExactCase>
{
};

// Runs one row of ExactCases. The comparison covers the length too, so a missing or extra frame
// fails as surely as a wrong value.
TEST_P(WavFileExact, ConvertsToStereo16)
{
    const ExactCase& c = GetParam();
    TempDir dir;
    CSampleBuffer out;
    ASSERT_EQ(ReadBytes(dir, Wav(c.format, c.data), out), Return::Success);
    EXPECT_EQ(Interleave(out), c.expected);
}

namespace
{
// Packs each value into its lowest size bytes, low byte first. The cast to unsigned keeps the
// two's complement pattern, so negative values come out right at any width: -2 in three bytes is
// FE FF FF.
Bytes Le(std::initializer_list<int64_t> values, int size)
{
    Bytes bytes;
    for (int64_t v : values)
        PutLe(bytes, static_cast<uint64_t>(v), size);
    return bytes;
}

// Stores the IEEE bit pattern and not a converted number: 0.5f is 0x3F000000, written as 00 00 00
// 3F.
Bytes Floats(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float v : values)
        PutLe(bytes, std::bit_cast<uint32_t>(v), 4);
    return bytes;
}

Bytes Doubles(std::initializer_list<double> values)
{
    Bytes bytes;
    for (double v : values)
        PutLe(bytes, std::bit_cast<uint64_t>(v), 8);
    return bytes;
}

// Integer samples are scaled to 16 bits. Unsigned 8-bit is centred on 128, so 255 gives (255 -
// 128) * 256 = 32512. In 24-bit, 0x123456 drops 0x56 and gives 0x1234, 0x7FFFFF would round up to
// 32768 and clips to 32767, and 0x80, exactly half a step, gives 0. Floats are multiplied by
// 32768, so 0.5 gives 16384, while 1.0 and 2.0 both clip to 32767. Mono values appear twice, once
// for each side. In the last row, three 16-bit values fill one four-byte frame and the 7 left over
// is dropped.
const ExactCase ExactCases[] = {
    {"Unsigned8BitMono",
     MakeFormat(1, 1, 44100, 8),
     Bytes{0, 128, 255, 1},
     {-32768, -32768, 0, 0, 32512, 32512, -32512, -32512}},
    {"MonoRampOnBothChannels",
     MakeFormat(1, 1, 44100, 16),
     Le({-3, -2, -1, 0, 1}, 2),
     {-3, -3, -2, -2, -1, -1, 0, 0, 1, 1}},
    // 24-bit keeps its top 16 bits, rounded to nearest; full scale clips rather than wrapping.
    {"Packed24Bit",
     MakeFormat(1, 2, 44100, 24),
     Le({0x123456, -0x123456, 0x7FFFFF, -0x800000, 0x80, 0x7F}, 3),
     {0x1234, -0x1234, 32767, -32768, 0, 0}},
    {"Int32Bit",
     MakeFormat(1, 1, 44100, 32),
     Le({0x40000000, -0x80000000LL, 0x00010000}, 4),
     {16384, 16384, -32768, -32768, 1, 1}},
    {"Float32ClipsAndSilencesNaN",
     MakeFormat(3, 2, 44100, 32),
     Floats({0.5f, -1.0f, 1.0f, 2.0f, std::nanf(""), -0.25f}),
     {16384, -32768, 32767, 32767, 0, -8192}},
    {"Float64", MakeFormat(3, 1, 44100, 64), Doubles({0.25, -0.5}), {8192, 8192, -16384, -16384}},
    {"Extensible24Bit",
     MakeFormat(1, 2, 44100, 24, std::nullopt, true),
     Le({0x010000, -0x020000}, 3),
     {256, -512}},
    {"ExtensibleFloat", MakeFormat(3, 1, 44100, 32, std::nullopt, true), Floats({0.5f}), {16384, 16384}},
    // More than two channels: the first two are front left and front right.
    {"SixChannelsKeepFrontPair",
     MakeFormat(1, 6, 44100, 16),
     Le({10, 20, 30, 40, 50, 60, -1, -2, -3, -4, -5, -6}, 2),
     {10, 20, -1, -2}},
    // A trailing partial frame is not a frame.
    {"PartialFrameDropped", MakeFormat(1, 2, 44100, 16), Le({5, 6, 7}, 2), {5, 6}},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Formats, WavFileExact, ::testing::ValuesIn(ExactCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavFileRead, Mono22050SineKeepsItsFrequencyAndDoublesItsLength)
{
    TempDir dir;
    // 11025 frames at 22050 Hz last as long as 22050 frames at 44100 Hz, hence the exact count
    // asserted below.
    const size_t frames = 11025; // half a second
    const auto shorts = ToShorts(Sines({1000.0}, 22050, frames));
    CSampleBuffer out;
    ASSERT_EQ(ReadBytes(dir, Wav(MakeFormat(1, 1, 22050, 16), Pcm16(shorts)), out), Return::Success);
    ASSERT_EQ(out.GetFrameCount(), 22050);
    // Away from the edges, where the resampling filter settles in.
    EXPECT_NEAR(MeasureFrequency(out, 2000, 18000), 1000.0, 5.0);
    // The sine peaks at half of full scale, 32768 / 2 = 16384. The margin leaves room for the
    // small ripple of resampling but not for a change of gain.
    EXPECT_NEAR(Peak(out, 2000, 18000), 16384, 400);
    // ASSERT stops at the first frame that differs, which avoids thousands of messages when one
    // side is wrong throughout.
    for (int32_t i = 0; i < out.GetFrameCount(); ++i)
        ASSERT_EQ(out[i].left, out[i].right) << "frame " << i;
}

TEST(WavFileRead, Stereo48000At24BitKeepsBothChannelsApart)
{
    TempDir dir;
    const size_t frames = 48000;
    const auto sines = Sines({500.0, 2000.0}, 48000, frames);
    Bytes data;
    // 8388607 is the largest 24-bit value, so the floats fill the 24-bit range. Going through
    // int32_t before the unsigned cast keeps the sign bits of negative samples, and the low three
    // bytes are then the packed sample.
    for (float s : sines)
        PutLe(data, static_cast<uint32_t>(static_cast<int32_t>(std::lrint(s * 8388607.0f))), 3);
    CSampleBuffer out;
    ASSERT_EQ(ReadBytes(dir, Wav(MakeFormat(1, 2, 48000, 24), data), out), Return::Success);
    ASSERT_EQ(out.GetFrameCount(), 44100);
    // The last argument picks the side: false must find the 500 Hz sine given first, true the 2000
    // Hz one. Swapped or mixed channels would miss these narrow margins.
    EXPECT_NEAR(MeasureFrequency(out, 4000, 36000, false), 500.0, 3.0);
    EXPECT_NEAR(MeasureFrequency(out, 4000, 36000, true), 2000.0, 10.0);
}

// Compressed formats go through libsndfile; each is written by libsndfile itself.
struct CodecCase
{
    const char* name;
    int format;
    int rate;
};

class WavFileCodec : public ::testing::TestWithParam<CodecCase>
{
};

// Compression loses detail, so the result is judged by its length, pitch and loudness and not by
// its samples.
TEST_P(WavFileCodec, DecodesToTheSameSine)
{
    const CodecCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("codec.wav");
    const size_t frames = static_cast<size_t>(c.rate); // one second
    WriteSndfile(path, SF_FORMAT_WAV | c.format, 1, c.rate, ToShorts(Sines({440.0}, c.rate, frames)));
    CSampleBuffer out;
    ASSERT_EQ(CWavFile::ReadWav(path, out), Return::Success);
    // Block codecs fill their last block, so allow a little more than the second written.
    EXPECT_GE(out.GetFrameCount(), 44100);
    // Allows 2048 extra frames at the file's own rate, converted to 44100 Hz. At 8000 Hz that is
    // 2048 * 44100 / 8000 = 11289 frames after integer division, and at 44100 Hz just 2048.
    EXPECT_LE(out.GetFrameCount(), 44100 + 2048 * 44100 / c.rate);
    EXPECT_NEAR(MeasureFrequency(out, 4410, 35280), 440.0, 3.0);
    // The margin is wider than for plain PCM because these codecs are lossy.
    EXPECT_NEAR(Peak(out, 4410, 35280), 16384, 2000);
}

INSTANTIATE_TEST_SUITE_P(Codecs, WavFileCodec,
                         ::testing::Values(CodecCase{"ImaAdpcm", SF_FORMAT_IMA_ADPCM, 44100},
                                           CodecCase{"MsAdpcm", SF_FORMAT_MS_ADPCM, 22050},
                                           CodecCase{"MuLaw", SF_FORMAT_ULAW, 8000},
                                           CodecCase{"ALaw", SF_FORMAT_ALAW, 8000},
                                           CodecCase{"Gsm610", SF_FORMAT_GSM610, 8000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavFileRead, WalksPastOtherChunksAndOtherRiffForms)
{
    TempDir dir;
    const Bytes data = Pcm16({1, 2, 3, 4});
    // An odd-sized chunk (with its pad byte) between "fmt " and "data", after a RIFF form that is
    // not WAVE.
    Bytes file = Riff({Chunk("JUNK", Bytes(3, 0xEE))}, "AVI ");
    // "LIST" holds 5 bytes and "odd " holds 7, so each is followed by a pad byte that its size
    // does not count. A reader that steps by the size alone would land on the pad byte and misread
    // the next chunk's name.
    Append(file, Riff({Chunk("LIST", Bytes(5, 'x')), Chunk("fmt ", FmtContent(Format{})),
                       Chunk("odd ", Bytes(7, 0x55)), Chunk("data", data), Chunk("cue ", Bytes(4, 0))}));
    CSampleBuffer out;
    ASSERT_EQ(ReadBytes(dir, file, out), Return::Success);
    EXPECT_EQ(Interleave(out), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WavFileRead, EmptyDataChunkIsAnEmptySample)
{
    TempDir dir;
    CSampleBuffer out;
    // The buffer starts with three frames, so a count of 0 shows that the read replaced it.
    // Success with no data must not look like a failure, which leaves the old frames in place.
    out.Allocate(3);
    ASSERT_EQ(ReadBytes(dir, Wav(Format{}, {}), out), Return::Success);
    EXPECT_EQ(out.GetFrameCount(), 0);
}

struct FailureCase
{
    const char* name;
    Bytes file;
    Return expected;
};

class WavFileFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(WavFileFailure, GivesItsCodeAndLeavesTheBufferAlone)
{
    const FailureCase& c = GetParam();
    TempDir dir;
    CSampleBuffer out;
    // The buffer is given known contents first. A reader that resized or filled it before finding
    // the fault would be caught by the checks after the call.
    out.Allocate(2);
    out[0] = {11, 12};
    out[1] = {13, 14};
    EXPECT_EQ(ReadBytes(dir, c.file, out), c.expected);
    ASSERT_EQ(out.GetFrameCount(), 2);
    EXPECT_EQ(out[1].right, 14);
}

namespace
{
// Overwrites bytes 4 to 7, the RIFF size field, low byte first, in its own copy of the file. A
// size of 28 is stored as 1C 00 00 00. The file must hold at least 8 bytes.
Bytes WithRiffSize(Bytes file, uint32_t size)
{
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return file;
}

// Builds a chunk whose size field need not match its content. Nothing is padded, so the content
// ends exactly where the given bytes end.
Bytes ChunkClaiming(const char* id, uint32_t claimed, const Bytes& content)
{
    Bytes chunk;
    Append(chunk, id);
    PutLe(chunk, claimed, 4);
    Append(chunk, content);
    return chunk;
}

const Bytes FourFrames = Pcm16({1, 2, 3, 4, 5, 6, 7, 8});

// The expected code shows which check wins. A data size of 0xFFFFFFF0 exceeds both the file and
// the limit, and the answer must be TooLong. At 22050 Hz, 30 * 60 * 22050 = 39,690,000 frames
// become exactly 79,380,000, so one frame more is the smallest excess. "DataOutsideRiff" ends the
// RIFF chunk after 4 + 8 + 16 = 28 bytes: the form name, the "fmt " header and its content. A rate
// of 1 Hz would stretch four frames to only 176,400, well within the limit, so it is refused as
// BadFormat and not as TooLong.
const FailureCase FailureCases[] = {
    {"NotRiff", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, Return::ReadError},
    {"EmptyFile", Bytes{}, Return::ReadError},
    {"RiffButNotWave", Riff({Chunk("fmt ", FmtContent(Format{})), Chunk("data", FourFrames)}, "AVI "),
     Return::ReadError},
    {"DataBeforeFmt", Riff({Chunk("data", FourFrames), Chunk("fmt ", FmtContent(Format{}))}),
     Return::ReadError},
    {"NoData", Riff({Chunk("fmt ", FmtContent(Format{}))}), Return::ReadError},
    {"NoFmt", Riff({Chunk("data", FourFrames)}), Return::ReadError},
    // The RIFF chunk ends before "data", so "data" is outside it.
    {"DataOutsideRiff", WithRiffSize(Wav(Format{}, FourFrames), 4 + 8 + 16), Return::ReadError},
    {"DataLongerThanFile",
     Riff({Chunk("fmt ", FmtContent(Format{})), ChunkClaiming("data", 4000, FourFrames)}), Return::ReadError},
    // Past 30 minutes the length the header claims is refused before the data is looked at.
    {"DataLongerThanThirtyMinutes",
     Riff({Chunk("fmt ", FmtContent(Format{})), ChunkClaiming("data", 0xFFFFFFF0u, FourFrames)}),
     Return::TooLong},
    {"DataOfThirtyMinutesAndOneFrameAt22050",
     Riff({Chunk("fmt ", FmtContent(MakeFormat(1, 2, 22050, 16))),
           ChunkClaiming("data", (30 * 60 * 22050 + 1) * 4, FourFrames)}),
     Return::TooLong},
    {"FmtLongerThanFile", Riff({ChunkClaiming("fmt ", 0x7FFFFFFFu, FmtContent(Format{}))}),
     Return::ReadError},
    {"FmtTooShort", Riff({Chunk("fmt ", Bytes{1, 0, 2, 0, 0x44, 0xAC, 0, 0}), Chunk("data", FourFrames)}),
     Return::BadFormat},
    {"UnknownCodec", Wav(MakeFormat(0x1234, 2, 44100, 16), FourFrames), Return::BadFormat},
    {"ZeroChannels", Wav(MakeFormat(1, 0, 44100, 16, uint16_t{4}), FourFrames), Return::BadFormat},
    {"WrongBlockAlign", Wav(MakeFormat(1, 2, 44100, 16, uint16_t{3}), FourFrames), Return::BadFormat},
    {"FortyBitPcm", Wav(MakeFormat(1, 1, 44100, 40), FourFrames), Return::BadFormat},
    {"Float16", Wav(MakeFormat(3, 2, 44100, 16), FourFrames), Return::BadFormat},
    {"ZeroRate", Wav(MakeFormat(1, 2, 0, 16), FourFrames), Return::BadFormat},
    {"AbsurdRate", Wav(MakeFormat(1, 2, 0xFFFFFFFFu, 16), FourFrames), Return::BadFormat},
    {"RateTooLowToStretch", Wav(MakeFormat(1, 2, 1, 16), FourFrames), Return::BadFormat},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Files, WavFileFailure, ::testing::ValuesIn(FailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavFileRead, MissingFileOrFolderCannotBeOpened)
{
    TempDir dir;
    CSampleBuffer out;
    EXPECT_EQ(CWavFile::ReadWav(dir.File("missing.wav"), out), Return::CannotOpen);
    // A folder exists and can be opened for reading on Linux, so its refusal is a separate case
    // from the missing file above.
    std::filesystem::create_directory(dir.File("folder.wav"));
    EXPECT_EQ(CWavFile::ReadWav(dir.File("folder.wav"), out), Return::CannotOpen);
}

TEST(WavFileRead, FileBeingWrittenCannotBeOpenedUntilTheWriterCloses)
{
    TempDir dir;
    const std::string path = dir.File("busy.wav");
    CWavFile writer;
    ASSERT_EQ(writer.OpenWav(path), Return::Success);
    const StereoFrame frames[] = {{1, 2}, {3, 4}};
    ASSERT_EQ(writer.Write(frames, 2), Return::Success);
    CSampleBuffer out;
    // Until Close the sizes in the header are not final, so a read at this point has to be refused
    // and not return part of the sample.
    EXPECT_EQ(CWavFile::ReadWav(path, out), Return::CannotOpen);
    ASSERT_EQ(writer.Close(), Return::Success);
    ASSERT_EQ(CWavFile::ReadWav(path, out), Return::Success);
    EXPECT_EQ(Interleave(out), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WavFileRead, EveryTruncationOfAFileIsAReadError)
{
    TempDir dir;
    // Five 16-bit samples make 10 data bytes, an even number, so no pad byte follows. Every cut
    // therefore takes away bytes that the headers promise, down to the last one.
    const Bytes whole = Wav(MakeFormat(1, 1, 22050, 16), Pcm16({100, -100, 200, -200, 300}));
    for (size_t length = 0; length < whole.size(); ++length)
    {
        CSampleBuffer out;
        EXPECT_EQ(ReadBytes(dir, Bytes(whole.begin(), whole.begin() + length), out), Return::ReadError)
            << "cut at " << length;
    }
}

TEST(WavFileRead, DamagedHeadersNeverCrashOrGiveOddLengths)
{
    TempDir dir;
    const std::vector<Bytes> originals = {
        Wav(MakeFormat(1, 2, 44100, 16), Pcm16({1, 2, 3, 4, 5, 6})),
        Wav(MakeFormat(1, 3, 48000, 24, std::nullopt, true), Bytes(9 * 4, 0x40)),
        Wav(MakeFormat(3, 1, 8000, 32), Floats({0.1f, 0.2f, 0.3f})),
    };
    // The seed is fixed and the standard defines the generator's output, so each run damages the
    // files in the same way and a failing round can be repeated.
    std::mt19937 random(1234);
    for (const Bytes& original : originals)
    {
        for (int round = 0; round < 100; ++round)
        {
            Bytes damaged = original;
            const int flips = 1 + static_cast<int>(random() % 4);
            // Only the first 48 bytes are hit, where the headers are, and each original is longer
            // than that. A byte may be hit twice or receive its old value, so a round can leave
            // the file readable, and Success is an allowed outcome.
            for (int i = 0; i < flips; ++i)
                damaged[random() % 48] = static_cast<uint8_t>(random());
            CSampleBuffer out;
            const Return code = ReadBytes(dir, damaged, out);
            ASSERT_GE(static_cast<int>(code), 0);
            ASSERT_LE(static_cast<int>(code), static_cast<int>(Return::TooLong));
            if (code == Return::Success)
            {
                // 1 << 24 is 16,777,216 frames, over six minutes of sound. Files of a few frames
                // have no reason to come near that, so a larger count would mean that a damaged
                // size or rate was believed.
                ASSERT_LT(out.GetFrameCount(), 1 << 24) << "round " << round;
            }
        }
    }
}
