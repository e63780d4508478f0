/*
 * Checks how CSound::Load fills a drum from WAV files on disc or from the library's embedded
 * store, and what it resets, keeps or refuses. Each test gets a fresh temporary folder, writes its
 * WAV files under the library root, loads through a CSound tied to that library and reads the
 * drum's state back. Settings are moved off their defaults before the load, because otherwise a
 * reset could not be told from a value that never changed.
 */
#include "SoundLibraryTestFolder.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"
#include "sound/CWavFile.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
// Left climbs by one a frame and right falls by two, so swapped sides, shifted frames or a
// reversed order all show up. With base 10, frame 2 is {12, -14}.
CSampleBuffer MakeDistinct(int32_t frames, int16_t base)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{static_cast<int16_t>(base + i), static_cast<int16_t>(-base - 2 * i)};
    return buffer;
}

void ExpectSameFrames(const CSampleBuffer& actual, const CSampleBuffer& expected)
{
    // The lengths must agree first, since a failed ASSERT leaves this helper before the loop can
    // index past a shorter buffer. It does not end the calling test.
    ASSERT_EQ(actual.GetFrameCount(), expected.GetFrameCount());
    for (int32_t i = 0; i < expected.GetFrameCount(); ++i)
    {
        ASSERT_EQ(actual[i].left, expected[i].left) << i;
        ASSERT_EQ(actual[i].right, expected[i].right) << i;
    }
}

// A library whose one root is the "Sounds" folder of a fresh temporary folder, with WAV files
// written there by the test.
class SoundLoad : public ::testing::Test
{
protected:
    SoundLoad() : m_library(nullptr, m_folder.Path()) { m_folder.MakeFolder("Sounds"); }

    void WriteWav(const std::string& relative, const CSampleBuffer& frames)
    {
        const std::filesystem::path path = m_folder.Path() / "Sounds" / relative;
        // Creates nested folders such as Kits/Rock, and does nothing when the folder already
        // exists.
        std::filesystem::create_directories(path.parent_path());
        CWavFile writer;
        ASSERT_EQ(writer.OpenWav(path.string()), CWavFile::Return::Success);
        ASSERT_EQ(writer.Write(frames), CWavFile::Return::Success);
        ASSERT_EQ(writer.Close(), CWavFile::Return::Success);
    }

    // Returns the message of a failed load. A load that succeeds gives "(no error)", which matches
    // none of the expected messages, and an exception of another type passes through and fails the
    // test.
    std::string LoadError(CSound& sound, const std::string& fileName, const std::string& folder)
    {
        try
        {
            sound.Load(fileName, folder, true);
        }
        catch (const std::runtime_error& error)
        {
            return error.what();
        }
        return "(no error)";
    }

    // Must stay declared before m_library: members are built in declaration order, and the
    // library's constructor is given this folder's path.
    SoundLibraryTestFolder m_folder;
    CSoundLibrary m_library;
};
} // namespace

TEST_F(SoundLoad, ReadsTheSampleFromALibraryRootAndResetsReverseAndTrim)
{
    const CSampleBuffer frames = MakeDistinct(300, 10);
    WriteWav("Kits/Rock/kick.wav", frames);

    CSound sound(&m_library);
    sound.SetTrim(5, 6, 7, 8);
    sound.SetTuning(24);
    sound.SetStretch(8, 2, 4);
    sound.Load("kick.wav", "/Kits/Rock", false);

    EXPECT_EQ(sound.GetFileName(), "kick.wav");
    // The leading slash is dropped and one trailing slash is added.
    EXPECT_EQ(sound.GetFolder(), "Kits/Rock/");
    EXPECT_EQ(sound.GetDisplayName(), "kick");
    ExpectSameFrames(sound.GetSample(), frames);
    EXPECT_FALSE(sound.IsReversed());
    EXPECT_FALSE(sound.IsTrimOn());
    EXPECT_EQ(sound.GetTrimStart(), 0);
    EXPECT_EQ(sound.GetTrimLength(), 300);
    EXPECT_EQ(sound.GetFadeInLength(), 0);
    EXPECT_EQ(sound.GetFadeOutLength(), 0);
    // Without the reset flag, stretch and tuning keep their values.
    EXPECT_TRUE(sound.IsStretchOn());
    EXPECT_EQ(sound.GetStretchStart(), 2);
    EXPECT_TRUE(sound.IsTuningOn());
    EXPECT_EQ(sound.GetPitch(), 24);
}

TEST_F(SoundLoad, ResetFlagReturnsStretchAndTuningToTheirDefaults)
{
    WriteWav("snare.wav", MakeDistinct(50, 0));
    CSound sound(&m_library);
    sound.SetStretch(8, 2, 4);
    sound.SetTuning(-24);
    sound.Load("snare.wav", "", true);
    EXPECT_EQ(sound.GetFolder(), "");
    EXPECT_FALSE(sound.IsStretchOn());
    EXPECT_EQ(sound.GetStretchLength(), 16);
    EXPECT_EQ(sound.GetStretchStart(), 0);
    EXPECT_EQ(sound.GetStretchOutputLength(), 16);
    EXPECT_FALSE(sound.IsTuningOn());
    EXPECT_EQ(sound.GetPitch(), 0);
    EXPECT_EQ(sound.GetProcessed(120).GetFrameCount(), 50);
}

TEST_F(SoundLoad, NewSampleReplacesTheVersionsOfTheOldOne)
{
    WriteWav("a.wav", MakeDistinct(50, 0));
    WriteWav("b.wav", MakeDistinct(70, 0));
    CSound sound(&m_library);
    sound.Load("a.wav", "", true);
    // Asking for a version before the second load matters: if the load kept it, the same request
    // at tempo 120 would still give 50 frames instead of 70.
    EXPECT_EQ(sound.GetProcessed(120).GetFrameCount(), 50);
    sound.Load("b.wav", "", true);
    EXPECT_EQ(sound.GetProcessed(120).GetFrameCount(), 70);
}

TEST_F(SoundLoad, EmbeddedAudioIsFoundBeforeTheDisc)
{
    WriteWav("Kits/hat.wav", MakeDistinct(40, 0));
    // Differs from the file on disc in both length (25 against 40) and values, so the comparison
    // shows which source was used.
    const CSampleBuffer embedded = MakeDistinct(25, 1000);
    // Stored under the normalised folder "Kits/", while the load below asks for "Kits".
    m_library.GetEmbeddedStore().Add("Kits/", "hat.wav", embedded);

    CSound sound(&m_library);
    sound.Load("hat.wav", "Kits", true);
    ExpectSameFrames(sound.GetSample(), embedded);

    // The drum has its own copy: the store keeps its frames when the drum reverses.
    sound.SetReversed(true);
    // Had the reversal reached the store's frames, the first left value would be 1000 + 24 = 1024.
    EXPECT_EQ(m_library.GetEmbeddedStore().Find("Kits/", "hat.wav")->Data()[0].left, 1000);
}

TEST_F(SoundLoad, MissingFileRaisesTheMessageAndLeavesTheDrumAsItWas)
{
    WriteWav("kick.wav", MakeDistinct(30, 0));
    CSound sound(&m_library);
    sound.Load("kick.wav", "", true);
    // A successful load clears this flag, so finding it still set shows that the failed loads
    // changed nothing.
    sound.SetReversed(true);

    // The folder is named in its normal form, with the one trailing separator it gains.
    EXPECT_EQ(LoadError(sound, "tom.wav", "/Kits\\Toms"), "Could not find desired file: Kits\\Toms/tom.wav");
    // An empty folder gains no separator, so the name stands alone.
    EXPECT_EQ(LoadError(sound, "tom.wav", ""), "Could not find desired file: tom.wav");
    EXPECT_EQ(sound.GetFileName(), "kick.wav");
    EXPECT_TRUE(sound.IsReversed());
    EXPECT_EQ(sound.GetSample().GetFrameCount(), 30);

    CSound withoutLibrary;
    EXPECT_EQ(LoadError(withoutLibrary, "kick.wav", ""), "Could not find desired file: kick.wav");
}

TEST_F(SoundLoad, UnreadableFileRaisesTheLoadersMessageNamingTheFile)
{
    const std::filesystem::path broken = m_folder.MakeFile("Sounds/broken.wav", "this is not a RIFF file");
    CSound sound(&m_library);
    EXPECT_EQ(LoadError(sound, "broken.wav", ""),
              CWavFile::GetMessage(CWavFile::Return::ReadError) + "\n\n" + broken.string());
    EXPECT_EQ(sound.GetFileName(), "");
    EXPECT_FALSE(sound.HasSample());
}

TEST_F(SoundLoad, LoadingTheCurrentFileAgainDoesNothing)
{
    WriteWav("Kits/kick.wav", MakeDistinct(30, 0));
    CSound sound(&m_library);
    sound.Load("kick.wav", "Kits/", true);
    // Trim and reverse serve as markers here: a real load would clear both, even before the reset
    // flag is considered.
    sound.SetTrim(3, 4, 0, 0);
    sound.SetReversed(true);
    // The same place written another way is still the same place once normalised.
    sound.Load("kick.wav", "/Kits", true);
    EXPECT_TRUE(sound.IsTrimOn());
    EXPECT_TRUE(sound.IsReversed());
    // The 30 left values run from 0 to 29, so the reversed sample starts with 29.
    EXPECT_EQ(sound.GetSample()[0].left, 29);
}

TEST_F(SoundLoad, EmptyNameAndFolderClearTheDrum)
{
    WriteWav("kick.wav", MakeDistinct(30, 0));
    CSound sound(&m_library);
    sound.Load("kick.wav", "", true);
    sound.SetVolume(200);
    sound.SetAccent(100);
    sound.SetPan(3);
    sound.SetMuted(true);
    sound.SetTrim(1, 2, 3, 4);
    sound.SetTuning(5);
    sound.SetReversed(true);
    sound.SetEffect(0, CEffectClassList::FindByName("CQuieten"));

    // The reset flag is false, yet tuning goes back to its default too, unlike when a named file
    // is loaded with false.
    sound.Load("", "", false);
    EXPECT_EQ(sound.GetFileName(), "");
    EXPECT_EQ(sound.GetFolder(), "");
    EXPECT_FALSE(sound.HasSample());
    EXPECT_EQ(sound.GetEffect(0), nullptr);
    EXPECT_EQ(sound.GetVolume(), 128);
    EXPECT_EQ(sound.GetAccent(), 384);
    EXPECT_EQ(sound.GetPan(), 128);
    EXPECT_FALSE(sound.IsMuted());
    EXPECT_EQ(sound.GetShaping(), CSound::Shaping{});
    EXPECT_FALSE(sound.IsReversed());
    // With no sample, the processed version is an empty buffer.
    EXPECT_EQ(sound.GetProcessed(120).GetFrameCount(), 0);
}
