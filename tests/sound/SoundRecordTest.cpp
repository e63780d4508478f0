// The drum's stored record in all three versions, where a loaded drum finds its audio, and how
// a record from elsewhere is kept from breaking the drum.

#include "effects/CEffectClassList.h"
#include "platform/CArchiveException.h"
#include "platform/CFormatException.h"
#include "sound/CSound.h"
#include "sound/SoundRecordFixture.h"

#include <gtest/gtest.h>

namespace
{
using records::Bytes;
using records::Layout;

// A record with distinct values in every field, cut down to the given version.
Layout MakeRecord(int32_t version, const std::string& name = "hit.wav", const std::string& folder = "Kit/")
{
    Layout layout;
    layout.I32(version).Str(name).Str(folder);
    if (version >= 3)
        layout.I32(1);
    layout.I32(0).I32(32).I32(3).I32(5);       // stretch off, length 32, start 3, output 5
    layout.I32(1).I32(2).I32(6).I32(1).I32(2); // trim on, 2 + 6 frames, fades 1 and 2
    layout.I32(1).I32(-300);                   // tuning on
    layout.I32(77).I32(450).I32(12);           // volume, accent, pan
    if (version >= 2)
        layout.I32(1);
    layout.I32(0).I32(0);
    return layout;
}

void ReadRecord(const Bytes& bytes, CSound& sound, bool loadAudio)
{
    CArchiveReader archive(bytes);
    sound.Serialize(archive, loadAudio);
}

Bytes WriteRecord(CSound& sound)
{
    CArchiveWriter archive;
    sound.Serialize(archive);
    return archive.GetData();
}
} // namespace

class SoundRecordVersion : public testing::TestWithParam<int32_t>
{
};

TEST_P(SoundRecordVersion, ReadsEveryFieldItHasAndDefaultsTheRest)
{
    const int32_t version = GetParam();
    CSound sound;
    sound.SetEffect(0, CEffectClassList::FindByName("CDelay"));
    ReadRecord(MakeRecord(version).Get(), sound, false);

    EXPECT_EQ(sound.GetFileName(), "hit.wav");
    EXPECT_EQ(sound.GetFolder(), "Kit/");
    EXPECT_EQ(sound.IsReversed(), version >= 3);
    EXPECT_EQ(sound.IsMuted(), version >= 2);
    EXPECT_FALSE(sound.IsStretchOn());
    EXPECT_EQ(sound.GetStretchLength(), 32);
    EXPECT_EQ(sound.GetStretchStart(), 3);
    EXPECT_EQ(sound.GetStretchOutputLength(), 5);
    EXPECT_TRUE(sound.IsTrimOn());
    EXPECT_EQ(sound.GetTrimStart(), 2);
    EXPECT_EQ(sound.GetTrimLength(), 6);
    EXPECT_EQ(sound.GetFadeInLength(), 1);
    EXPECT_EQ(sound.GetFadeOutLength(), 2);
    EXPECT_TRUE(sound.IsTuningOn());
    EXPECT_EQ(sound.GetPitch(), -300);
    EXPECT_EQ(sound.GetVolume(), 77);
    EXPECT_EQ(sound.GetAccent(), 450);
    EXPECT_EQ(sound.GetPan(), 12);
    EXPECT_EQ(sound.GetEffect(0), nullptr); // reading starts from a cleared drum
    EXPECT_FALSE(sound.HasSample());
}

INSTANTIATE_TEST_SUITE_P(Versions, SoundRecordVersion, testing::Values(1, 2, 3));

TEST(SoundRecord, VersionThreeWritesBackTheSameBytes)
{
    CSound sound;
    const Bytes record = MakeRecord(3).Get();
    ReadRecord(record, sound, false);
    EXPECT_EQ(WriteRecord(sound), record);
}

TEST(SoundRecord, UnknownVersionsAreRefused)
{
    for (int32_t version : {0, 4, -1})
    {
        CSound sound;
        Layout layout;
        layout.I32(version).Append(Bytes(80, 0));
        EXPECT_THROW(ReadRecord(layout.Get(), sound, false), CFormatException) << version;
    }
}

TEST(SoundRecord, EffectsKeepTheirStoredTables)
{
    CSound source;
    source.SetEffect(1, CEffectClassList::FindByName("CTremolo"));
    source.GetEffect(1)->SetValue(0, source.GetEffect(1)->GetValue(0) + 3);
    CSound copy;
    ReadRecord(WriteRecord(source), copy, false);
    EXPECT_EQ(copy.GetEffect(0), nullptr);
    ASSERT_NE(copy.GetEffect(1), nullptr);
    EXPECT_EQ(copy.GetEffect(1)->GetTable(), source.GetEffect(1)->GetTable());
    EXPECT_EQ(CEffectClassList::FindByEffect(*copy.GetEffect(1)), CEffectClassList::FindByName("CTremolo"));
}

TEST(SoundRecord, LoadingAudioPrefersTheEmbeddedStoreToTheLibrary)
{
    records::Library library;
    library.AddSample("Kit/", "hit.wav", records::Ramp(20, 0));
    library.Get().GetEmbeddedStore().Add("kit/", "HIT.WAV", records::Ramp(10, 500));
    CSound sound(&library.Get());
    ReadRecord(MakeRecord(2).Get(), sound, true);
    EXPECT_TRUE(records::SameFrames(sound.GetSample(), records::Ramp(10, 500)));

    library.Get().GetEmbeddedStore().Clear();
    CSound fromDisc(&library.Get());
    ReadRecord(MakeRecord(2).Get(), fromDisc, true);
    EXPECT_TRUE(records::SameFrames(fromDisc.GetSample(), records::Ramp(20, 0)));
    // The stored trim replaces the whole-sample window that loading sets up.
    EXPECT_EQ(fromDisc.GetTrimStart(), 2);
    EXPECT_EQ(fromDisc.GetTrimLength(), 6);
}

TEST(SoundRecord, ReversedRecordTurnsTheLoadedFrames)
{
    records::Library library;
    library.Get().GetEmbeddedStore().Add("Kit/", "hit.wav", records::Ramp(10, 500));
    CSound sound(&library.Get());
    ReadRecord(MakeRecord(3).Get(), sound, true);
    ASSERT_TRUE(sound.IsReversed());
    EXPECT_EQ(sound.GetSample()[0].left, 509);
    EXPECT_EQ(sound.GetSample()[9].left, 500);
}

TEST(SoundRecord, MissingSampleNamesFolderAndFile)
{
    records::Library library;
    CSound sound(&library.Get());
    try
    {
        ReadRecord(MakeRecord(3).Get(), sound, true);
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Could not find desired file: Kit/hit.wav");
    }
}

// Values that the audio screen never produces would make the drum divide by zero, read outside
// its sample or overflow the mix; they are pulled into range.
TEST(SoundRecord, HostileSettingsArePulledIntoRange)
{
    records::Library library;
    library.Get().GetEmbeddedStore().Add("", "x.wav", records::Ramp(10, 0));
    Layout layout;
    layout.I32(3).Str("x.wav").Str("").I32(0);
    layout.I32(0).I32(0).I32(-4).I32(1000);
    layout.I32(1).I32(8).I32(1000000).I32(-3).I32(5);
    layout.I32(1).I32(1000000);
    layout.I32(100000).I32(-20).I32(1 << 30).I32(0).I32(0).I32(0);
    CSound sound(&library.Get());
    ReadRecord(layout.Get(), sound, true);
    EXPECT_EQ(sound.GetStretchLength(), 1);
    EXPECT_EQ(sound.GetStretchStart(), 0);
    // Looping reads the sample at most twice over: two lengths from the start.
    EXPECT_EQ(sound.GetStretchOutputLength(), 2);
    EXPECT_EQ(sound.GetTrimStart(), 8);
    EXPECT_EQ(sound.GetTrimLength(), 2);
    EXPECT_EQ(sound.GetFadeInLength(), 0);
    EXPECT_EQ(sound.GetPitch(), 4 * 288 + 11 * 24 + 23);
    EXPECT_EQ(sound.GetVolume(), 256);
    EXPECT_EQ(sound.GetAccent(), 0);
    EXPECT_EQ(sound.GetPan(), 256);
    // The drum can now be prepared without reading past its sample.
    EXPECT_EQ(sound.GetProcessed(120).GetFrameCount(), sound.GetProcessedLength(120));
}

TEST(SoundRecord, EveryTruncatedRecordFailsWithTheArchiveError)
{
    CSound source;
    source.SetEffect(0, CEffectClassList::FindByName("CEQ"));
    const Bytes record = WriteRecord(source);
    for (std::size_t size = 0; size < record.size(); ++size)
    {
        CSound sound;
        EXPECT_THROW(ReadRecord(Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size)),
                                sound, false),
                     CArchiveException)
            << size;
    }
}

// A stretch whose output runs past its length keeps reading round from the sample's start, as
// looping resampling does, rather than ending where the sample ends; an output that would read
// past twice the sample is cut to two lengths from the start when the record is read.
struct StretchCase
{
    int32_t start;
    int32_t output;
    int32_t keptOutput;
};

class SoundRecordStretch : public testing::TestWithParam<StretchCase>
{
};

TEST_P(SoundRecordStretch, AnOutputPastTheLengthWrapsToTheSampleStart)
{
    const StretchCase c = GetParam();
    constexpr int32_t kFrames = 1000;
    constexpr int32_t kSixteenthAt100 = 6615;
    records::Library library;
    library.Get().GetEmbeddedStore().Add("", "x.wav", records::Ramp(kFrames, 1000));
    Layout layout;
    layout.I32(3).Str("x.wav").Str("").I32(0);
    layout.I32(1).I32(16).I32(c.start).I32(c.output); // stretch on, length 16
    layout.I32(0).I32(0).I32(0).I32(0).I32(0);        // trim off
    layout.I32(0).I32(0);                             // tuning off
    layout.I32(128).I32(384).I32(128).I32(0);         // volume, accent, pan, not muted
    layout.I32(0).I32(0);
    CSound sound(&library.Get());
    ReadRecord(layout.Get(), sound, true);
    EXPECT_EQ(sound.GetStretchOutputLength(), c.keptOutput);

    const CSampleBuffer version = sound.GetProcessed(100);
    ASSERT_EQ(version.GetFrameCount(), c.keptOutput * kSixteenthAt100);
    // The frame that reads 100 frames into the second time round the sample.
    const double advance = kFrames / (16.0 * kSixteenthAt100);
    const auto k = static_cast<int32_t>((kFrames + 100 - c.start * kFrames / 16.0) / advance) + 1;
    ASSERT_LT(k, version.GetFrameCount());
    EXPECT_NEAR(version[k].left, 1000 + 100, 1);
}

INSTANTIATE_TEST_SUITE_P(SoundRecord, SoundRecordStretch,
                         testing::Values(StretchCase{10, 12, 12}, StretchCase{10, 40, 22},
                                         StretchCase{0, 32, 32}));
