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
    EXPECT_EQ(CWavFile::GetMessage(static_cast<Return>(6)), "");
    EXPECT_EQ(CWavFile::GetMessage(static_cast<Return>(-1)), "");
    EXPECT_EQ(CWavFile::GetMessage(Return::ReadError),
              "There was an error reading data from the .wav file. Ensure that the file is a valid .wav file "
              "and has not been corrupted.");
    std::set<std::string> texts;
    for (int code = 1; code <= 5; ++code)
    {
        const std::string text = CWavFile::GetMessage(static_cast<Return>(code));
        EXPECT_FALSE(text.empty()) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 5u);
}

namespace
{
const Bytes SmallWav = Wav(Format{}, Pcm16({10, -10, 20, -20}));

Bytes SmallOgg()
{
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
    WriteFile(path, c.ogg ? SmallOgg() : SmallWav);
    if (c.expected == Return::Success)
    {
        const CSampleBuffer buffer = CWavFile::LoadSampleFile(path);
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
    for (size_t i = 60; i < 160; ++i)
        flipped[i] ^= 0x5A;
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

TEST(SampleFileLoad, ShortNamesAreWav)
{
    TempDir dir;
    WriteFile(dir.File("ogg"), SmallWav);
    EXPECT_EQ(CWavFile::LoadSampleFile(dir.File("ogg")).GetFrameCount(), 2);
}
