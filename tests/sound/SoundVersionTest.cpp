#include "sound/CSound.h"

#include <gtest/gtest.h>
#include <mutex>

namespace
{
CSampleBuffer MakeRamp(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{static_cast<int16_t>(i), static_cast<int16_t>(-i)};
    return buffer;
}
} // namespace

TEST(SoundVersion, DefaultDrumHasNoSampleAndDefaultMixSettings)
{
    CSound sound;
    EXPECT_FALSE(sound.HasSample());
    EXPECT_EQ(sound.GetVolume(), 128);
    EXPECT_EQ(sound.GetAccent(), 384);
    EXPECT_EQ(sound.GetPan(), 128);
    EXPECT_FALSE(sound.IsMuted());
    EXPECT_FALSE(sound.IsStretchOn());
    EXPECT_EQ(sound.GetStretchLength(), 16);
    EXPECT_EQ(sound.GetStretchStart(), 0);
    EXPECT_EQ(sound.GetStretchOutputLength(), 16);
    EXPECT_EQ(sound.GetDisplayName(), "");
}

TEST(SoundVersion, WithoutStretchEveryTempoSharesOneCopyOfTheSample)
{
    CSound sound;
    sound.SetSample(MakeRamp(500));
    ASSERT_TRUE(sound.HasSample());

    std::lock_guard guard(sound.GetLock());
    const int32_t at120 = sound.GetVersionIndex(120);
    const int32_t at90 = sound.GetVersionIndex(90);
    EXPECT_EQ(at120, at90);
    EXPECT_EQ(sound.GetVersionCount(), 1);
    EXPECT_EQ(sound.GetVersionKey(at120), 0);

    const CSampleBuffer& version = sound.GetVersion(at120);
    ASSERT_EQ(version.GetFrameCount(), 500);
    EXPECT_NE(version.Data(), sound.GetSample().Data());
    EXPECT_EQ(version[0].left, 0);
    EXPECT_EQ(version[499].left, 499);
    EXPECT_EQ(version[499].right, -499);
}

TEST(SoundVersion, NewSampleDropsTheVersionsBuiltFromTheOldOne)
{
    CSound sound;
    sound.SetSample(MakeRamp(100));
    {
        std::lock_guard guard(sound.GetLock());
        EXPECT_EQ(sound.GetVersion(sound.GetVersionIndex(120)).GetFrameCount(), 100);
    }
    sound.SetSample(MakeRamp(30));
    std::lock_guard guard(sound.GetLock());
    EXPECT_EQ(sound.GetVersionCount(), 0);
    EXPECT_EQ(sound.GetVersion(sound.GetVersionIndex(120)).GetFrameCount(), 30);
}

TEST(SoundVersion, ForgetVersionsKeepsTheSharedVersionWhileStretchIsOff)
{
    CSound sound;
    sound.SetSample(MakeRamp(10));
    {
        std::lock_guard guard(sound.GetLock());
        sound.GetVersionIndex(120);
    }
    sound.ForgetVersions({90, 140});
    std::lock_guard guard(sound.GetLock());
    EXPECT_EQ(sound.GetVersionCount(), 1);
}

TEST(SoundVersion, DisplayNameDropsTheLastFourCharacters)
{
    const struct
    {
        const char* fileName;
        const char* displayName;
    } cases[] = {
        {"kick.wav", "kick"}, {"snare.ogg", "snare"}, {"a.b.wav", "a.b"}, {"", ""}, {".wav", ""},
    };
    for (const auto& c : cases)
    {
        CSound sound;
        sound.SetSource(c.fileName, "Drums/");
        EXPECT_EQ(sound.GetDisplayName(), c.displayName) << c.fileName;
        EXPECT_EQ(sound.GetFileName(), c.fileName);
        EXPECT_EQ(sound.GetFolder(), "Drums/");
    }
}
