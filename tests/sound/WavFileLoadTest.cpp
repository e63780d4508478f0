/*
 * Checks how a sample file on disc becomes a CSampleBuffer, and what the caller learns when it
 * cannot. The load tests write files into a temporary folder, call CWavFile::LoadSampleFile and
 * look at either the frame count or the caught CSampleLoadError. That error carries a
 * CWavFile::Return code and a text that ends with a blank line and the path. The same codes feed
 * GetMessage, whose texts are tested first and then serve as the expected start of the error text.
 */
#include "sound/CSampleLoadError.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <gtest/gtest.h>
#include <set>

using namespace fixtures;
using Return = CWavFile::Return;

TEST(WavFileMessages, EachFailureHasItsOwnTextAndSuccessNone)
{
    EXPECT_EQ(CWavFile::GetMessage(Return::Success), "");
    // Casts make values outside the known codes 0 to 6, one just above and one just below. Both
    // must fall through to the empty text, as Success does.
    EXPECT_EQ(CWavFile::GetMessage(static_cast<Return>(7)), "");
    EXPECT_EQ(CWavFile::GetMessage(static_cast<Return>(-1)), "");
    EXPECT_EQ(CWavFile::GetMessage(Return::ReadError),
              "There was an error reading data from the .wav file. Ensure that the file is a valid .wav file "
              "and has not been corrupted.");
    // A set drops duplicates, so its size reaches 6 only if no two codes share a text.
    std::set<std::string> texts;
    for (int code = 1; code <= 6; ++code)
    {
        const std::string text = CWavFile::GetMessage(static_cast<Return>(code));
        EXPECT_FALSE(text.empty()) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 6u);
}

TEST(SampleFileLoad, ASampleLongerThanThirtyMinutesIsRefusedNamingTheFileAndTheLimit)
{
    TempDir dir;
    // Thirty-one minutes: a WAV header that only claims them, and real files at 1000 Hz, small
    // on disc but past the limit once converted to 44100 Hz.
    const Bytes claimed = []
    {
        Bytes data;
        Append(data, "data");
        // The chunk is put together by hand so that its size field can differ from its content. 31
        // * 60 * 44100 * 4 is 328,104,000 bytes, or 82,026,000 stereo frames, which still fits the
        // four-byte field, while only 8 bytes of samples follow.
        PutLe(data, uint64_t{31} * 60 * 44100 * 4, 4);
        Append(data, Pcm16({1, 2, 3, 4}));
        return Riff({Chunk("fmt ", FmtContent(Format{})), data});
    }();
    WriteFile(dir.File("claims.wav"), claimed);
    // 1,860,000 mono samples are far below 79,380,000 frames as stored. At 44100 Hz they become
    // 82,026,000, so a limit applied to the stored count would let these files through.
    const std::vector<int16_t> silence(size_t{31} * 60 * 1000, 0);
    WriteSndfile(dir.File("long.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 1000, silence);
    WriteSndfile(dir.File("long.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 1000, silence);
    WriteSndfile(dir.File("long-pcm.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000, silence);
    WriteSndfile(dir.File("long-adpcm.wav"), SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 1000, silence);
    for (const char* name : {"claims.wav", "long.flac", "long.aiff", "long-pcm.wav", "long-adpcm.wav"})
    {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        try
        {
            (void)CWavFile::LoadSampleFile(path);
            // ADD_FAILURE records the failure and carries on, so the remaining names are still
            // tried. FAIL would return from the whole test.
            ADD_FAILURE() << "loaded";
        }
        catch (const CSampleLoadError& error)
        {
            EXPECT_EQ(error.GetCode(), Return::TooLong);
            const std::string text = error.what();
            EXPECT_NE(text.find("longer than 30 minutes (79,380,000 frames at 44100 Hz)"), std::string::npos)
                << text;
            EXPECT_TRUE(text.ends_with("\n\n" + path)) << text;
        }
    }
}

namespace
{
// Four values are two stereo frames, the count the tests below expect from a successful load.
const Bytes SmallWav = Wav(Format{}, Pcm16({10, -10, 20, -20}));

Bytes SmallOgg()
{
    // One 440 Hz sine for each channel, 4410 frames long, which is a tenth of a second.
    return EncodeOgg(Sines({440.0, 440.0}, 44100, 4410), 2, 44100);
}
} // namespace

// The reader is chosen by the last four characters of the name alone; a WAV file named .ogg is
// therefore unreadable as Ogg Vorbis, and an Ogg file named anything else as WAV (code 2 both).
struct ChoiceCase
{
    const char* name;
    bool ogg;
    Return expected;
};

class SampleFileChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(SampleFileChoice, FollowsTheEnding)
{
    const ChoiceCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File(c.name);
    // The content follows the flag and not the name, so a case can put either format under any
    // ending.
    WriteFile(path, c.ogg ? SmallOgg() : SmallWav);
    if (c.expected == Return::Success)
    {
        const CSampleBuffer buffer = CWavFile::LoadSampleFile(path);
        // The two fixtures differ in length, so the count also shows that the expected content was
        // decoded: 4410 frames for Ogg, 2 for WAV.
        EXPECT_EQ(buffer.GetFrameCount(), c.ogg ? 4410 : 2);
        return;
    }
    try
    {
        (void)CWavFile::LoadSampleFile(path);
        FAIL() << "no error for " << c.name;
    }
    catch (const CSampleLoadError& error)
    {
        EXPECT_EQ(error.GetCode(), c.expected);
        // The fixed text never says which file; the path after it does.
        EXPECT_EQ(std::string(error.what()), CWavFile::GetMessage(c.expected) + "\n\n" + path);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, SampleFileChoice,
                         ::testing::Values(ChoiceCase{"kick.wav", false, Return::Success},
                                           ChoiceCase{"kick.wave", false, Return::Success},
                                           ChoiceCase{"kick", false, Return::Success},
                                           ChoiceCase{"kick.ogg.wav", false, Return::Success},
                                           ChoiceCase{"kick.ogg", true, Return::Success},
                                           ChoiceCase{"kick.OGG", true, Return::Success},
                                           ChoiceCase{"kick.Ogg", true, Return::Success},
                                           ChoiceCase{"kick.OGG.bak", true, Return::ReadError},
                                           ChoiceCase{"kick.oGg", false, Return::ReadError},
                                           ChoiceCase{"snare", true, Return::ReadError}),
                         [](const auto& info)
                         {
                             std::string name = info.param.name;
                             // GoogleTest does not accept dots in parameter names. "kick.ogg.wav"
                             // holding WAV data becomes "kick_ogg_wav_holding_wav". Names must
                             // also be unique, and here letter case alone keeps "kick.ogg",
                             // "kick.OGG" and "kick.Ogg" apart.
                             for (char& ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name + (info.param.ogg ? "_holding_ogg" : "_holding_wav");
                         });

TEST(SampleFileLoad, MissingFilesGiveTheirReadersCodes)
{
    TempDir dir;
    try
    {
        (void)CWavFile::LoadSampleFile(dir.File("gone.wav"));
        FAIL();
    }
    catch (const CSampleLoadError& error)
    {
        EXPECT_EQ(error.GetCode(), Return::CannotOpen);
    }
    // The Ogg reader reports a file it cannot open as a read error.
    try
    {
        (void)CWavFile::LoadSampleFile(dir.File("gone.ogg"));
        FAIL();
    }
    catch (const CSampleLoadError& error)
    {
        EXPECT_EQ(error.GetCode(), Return::ReadError);
    }
}

// An Ogg file that vorbisfile refuses, cut short or damaged in its headers, could not be read; it
// is not a format to convert.
TEST(SampleFileLoad, DamagedOggFilesAreReadErrorsNamingTheFile)
{
    const Bytes whole = SmallOgg();
    Bytes flipped = whole;
    // XOR with a non-zero value changes each of these 100 bytes and keeps the file's length. The
    // first 60 bytes stay as they were, including the "OggS" mark at the very start, so the file
    // still begins like an Ogg file. The encoded fixture must be at least 160 bytes long for this
    // loop, and 200 for the cut below.
    for (size_t i = 60; i < 160; ++i)
        flipped[i] ^= 0x5A;
    // Three kinds of damage: the first 200 bytes only, the full length with changed bytes, and a
    // file too short to hold even the four-byte "OggS" mark.
    for (const Bytes& damaged : {Bytes(whole.begin(), whole.begin() + 200), flipped, Bytes{'O', 'g', 'g'}})
    {
        TempDir dir;
        const std::string path = dir.File("hat.ogg");
        WriteFile(path, damaged);
        try
        {
            (void)CWavFile::LoadSampleFile(path);
            ADD_FAILURE() << "no error for " << damaged.size() << " bytes";
        }
        catch (const CSampleLoadError& error)
        {
            EXPECT_EQ(error.GetCode(), Return::ReadError);
            EXPECT_EQ(std::string(error.what()), CWavFile::GetMessage(Return::ReadError) + "\n\n" + path);
        }
    }
}

// The name "ogg" has only three characters and no dot, so it lacks the ending ".ogg" and must go
// to the WAV reader. Comparing just the last three letters would send it to the wrong one.
TEST(SampleFileLoad, ShortNamesAreWav)
{
    TempDir dir;
    WriteFile(dir.File("ogg"), SmallWav);
    EXPECT_EQ(CWavFile::LoadSampleFile(dir.File("ogg")).GetFrameCount(), 2);
}
