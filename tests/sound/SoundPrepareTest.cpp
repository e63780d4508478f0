// Versions built ahead of use, off the drum's lock: an edit that another edit overtakes between
// building and putting its versions in place, a job for tempos that an edit overtakes, and the
// window's copy of a version.

#include "effects/CEffectClassList.h"
#include "sound/CSound.h"

#include <gtest/gtest.h>
#include <mutex>

namespace soundprepare
{
CSampleBuffer MakeDistinct(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{static_cast<int16_t>(3 * i - frames), static_cast<int16_t>(frames - 2 * i)};
    return buffer;
}

bool Same(const CSampleBuffer& a, const CSampleBuffer& b)
{
    if (a.GetFrameCount() != b.GetFrameCount())
        return false;
    for (int32_t i = 0; i < a.GetFrameCount(); ++i)
    {
        if (a[i].left != b[i].left || a[i].right != b[i].right)
            return false;
    }
    return true;
}

// What the mix takes from the drum at the tempo, as the renderer reads it.
CSampleBuffer Mixed(CSound& sound, int32_t tempo)
{
    std::lock_guard guard(sound.GetLock());
    return sound.GetVersion(sound.GetVersionIndex(tempo));
}

// A drum that has been heard at 120 and 90, with an effect whose class can be copied.
void Prepare(CSound& sound)
{
    sound.SetSample(MakeDistinct(4000));
    sound.SetTuning(40);
    sound.SetEffect(0, CEffectClassList::FindByName("CChorus"));
    sound.ForgetVersions({120, 90});
    Mixed(sound, 120);
    Mixed(sound, 90);
}

// A drum given the same edits in the order they took effect, heard only afterwards.
CSampleBuffer Expected(void (*first)(CSound&), void (*second)(CSound&), int32_t tempo)
{
    CSound sound;
    sound.SetSample(MakeDistinct(4000));
    sound.SetTuning(40);
    sound.SetEffect(0, CEffectClassList::FindByName("CChorus"));
    first(sound);
    second(sound);
    return Mixed(sound, tempo);
}

struct Race
{
    const char* what;
    // Prepared first, applied last.
    CSound::Change slow;
    void (*slowAsSetter)(CSound&);
    // Applied whole while the slow one waits.
    void (*fast)(CSound&);
};

const Race kRaces[] = {
    {"tuning overtaken by trim",
     [](CSound::Setup& s)
     {
         s.shaping.pitch = -200;
         return true;
     },
     [](CSound& s) { s.SetTuning(-200); }, [](CSound& s) { s.SetTrim(500, 2000, 100, 100); }},
    {"stretch overtaken by reverse",
     [](CSound::Setup& s)
     {
         s.shaping.stretchOn = 1;
         s.shaping.stretchLength = 8;
         return true;
     },
     [](CSound& s) { s.SetStretch(8, 0, 16); }, [](CSound& s) { s.SetReversed(true); }},
    {"trim overtaken by an effect change",
     [](CSound::Setup& s)
     {
         s.shaping.trimOn = 1;
         s.shaping.trimStart = 0;
         s.shaping.trimLength = 1000;
         return true;
     },
     [](CSound& s) { s.SetTrim(0, 1000, 0, 0); },
     [](CSound& s) { s.SetEffect(0, CEffectClassList::FindByName("CDelay")); }},
    {"tuning overtaken by an effect value",
     [](CSound::Setup& s)
     {
         s.shaping.pitch = 100;
         return true;
     },
     [](CSound& s) { s.SetTuning(100); },
     [](CSound& s)
     {
         s.SetEffectValue(0, 1, 7);
         s.ReapplyEffects();
     }},
};

TEST(SoundPrepare, AnEditOvertakenByAnotherKeepsBothAndSoundsAsIfMadeInTurn)
{
    for (const Race& race : kRaces)
    {
        CSound sound;
        Prepare(sound);
        CSound::PreparedEdit slow = sound.PrepareEdit(race.slow);
        race.fast(sound);
        sound.ApplyEdit(std::move(slow));
        for (const int32_t tempo : {120, 90})
            EXPECT_TRUE(Same(Mixed(sound, tempo), Expected(race.fast, race.slowAsSetter, tempo)))
                << race.what << " at " << tempo;
    }
}

TEST(SoundPrepare, AJobOvertakenByAnEditIsNotPutInPlace)
{
    CSound sound;
    sound.SetSample(MakeDistinct(4000));
    sound.SetTuning(40);
    sound.SetEffect(0, CEffectClassList::FindByName("CChorus"));
    CSound::VersionJob job = sound.TakeVersionJob({150});
    sound.SetTrim(0, 1500, 0, 0);
    CSound::BuildVersionJob(job);
    sound.InstallVersionJob(job);
    const auto trim = [](CSound& s) { s.SetTrim(0, 1500, 0, 0); };
    EXPECT_TRUE(Same(Mixed(sound, 150), Expected([](CSound&) {}, trim, 150)));
}

TEST(SoundPrepare, WindowCopyOfAVersionIsBuiltAheadAndNotOnUse)
{
    CSound sound;
    sound.SetSample(MakeDistinct(3000));
    sound.SetStretch(8, 1, 4);
    sound.SetEffect(0, CEffectClassList::FindByName("CChorus"));
    const CSampleBuffer copy = sound.GetProcessed(130);
    EXPECT_EQ(sound.GetProcessedLength(130), copy.GetFrameCount());
    EXPECT_EQ(sound.GetBuildsOnUse(), 0u);
    // The renderer finds the version the window had built.
    EXPECT_TRUE(Same(Mixed(sound, 130), copy));
    EXPECT_EQ(sound.GetBuildsOnUse(), 0u);
}
} // namespace soundprepare
