/*
 * Checks how a drum turns its sample and settings into the versions that the mix plays, one per
 * tempo while stretch is on and a single shared one otherwise. A typical test sets a sample,
 * changes the shaping and compares the resulting frames with values worked out from the source
 * frames. Versions are reached in two ways: by index, with the drum's lock held around the lookup
 * and the reading, or as a copy from GetProcessed, called without the lock. Setters are likewise
 * called with the lock released.
 */
#include "sound/CSound.h"

#include <gtest/gtest.h>
#include <mutex>

namespace
{
// The left value equals the frame's position and the right one its negative, so a wrong offset or
// swapped channels show up at once.
CSampleBuffer MakeRamp(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{static_cast<int16_t>(i), static_cast<int16_t>(-i)};
    return buffer;
}
} // namespace

// The stretch lengths have usable defaults of 16, 0 and 16 even though stretch is off, so
// switching it on never starts from a length of zero.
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
    // Key 0 marks the version shared by all tempos; with stretch on, the key is the tempo itself.
    EXPECT_EQ(sound.GetVersionKey(at120), 0);

    const CSampleBuffer& version = sound.GetVersion(at120);
    ASSERT_EQ(version.GetFrameCount(), 500);
    // Even with no shaping at all the version owns its frames, so it does not depend on the
    // sample's memory.
    EXPECT_NE(version.Data(), sound.GetSample().Data());
    EXPECT_EQ(version[0].left, 0);
    EXPECT_EQ(version[499].left, 499);
    EXPECT_EQ(version[499].right, -499);
}

TEST(SoundVersion, NewSampleReplacesTheVersionsBuiltFromTheOldOne)
{
    CSound sound;
    sound.SetSample(MakeRamp(100));
    {
        std::lock_guard guard(sound.GetLock());
        EXPECT_EQ(sound.GetVersion(sound.GetVersionIndex(120)).GetFrameCount(), 100);
    }
    sound.SetSample(MakeRamp(30));
    std::lock_guard guard(sound.GetLock());
    // The count is read before any lookup, so the version is already there again once SetSample
    // returns.
    EXPECT_EQ(sound.GetVersionCount(), 1);
    EXPECT_EQ(sound.GetVersion(sound.GetVersionIndex(120)).GetFrameCount(), 30);
    // The one build on use is the very first lookup at 120. The lookup after the second SetSample
    // finds a version of 30 frames waiting and adds nothing to the count.
    EXPECT_EQ(sound.GetBuildsOnUse(), 1u);
}

// Neither tempo in the list was ever looked up, yet the version stays, because its key of 0 serves
// every tempo while stretch is off.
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

TEST(SoundVersion, DisplayNameDropsTheFileEnding)
{
    const struct
    {
        const char* fileName;
        const char* displayName;
    } cases[] = {
        {"kick.wav", "kick"},
        {"snare.ogg", "snare"},
        {"a.b.wav", "a.b"},
        {"", ""},
        {".wav", ""},
        {"kick.flac", "kick"},
        {"Hat.AIFF", "Hat"},
        {"tom.aif", "tom"},
        {".flac", ""},
        // Only the known five-letter endings lose five characters.
        {"clap.abcde", "clap.a"},
    };
    // An ending loses four characters by default, whatever they are, and five for .flac and .aiff.
    // Case does not matter: "Hat.AIFF" would otherwise come out as "Hat.".
    for (const auto& c : cases)
    {
        CSound sound;
        sound.SetSource(c.fileName, "Drums/");
        EXPECT_EQ(sound.GetDisplayName(), c.displayName) << c.fileName;
        EXPECT_EQ(sound.GetFileName(), c.fileName);
        EXPECT_EQ(sound.GetFolder(), "Drums/");
    }
}

namespace
{
// A sample whose every frame can be told apart: the left channel rises, the right one falls.
CSampleBuffer MakeDistinct(int32_t frames)
{
    // Centring the values on zero lets long samples fit into 16 bits: 44100 frames run from -22050
    // to 22049 on the left and back down on the right. A ramp from zero would overflow after
    // 32767.
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] =
            StereoFrame{static_cast<int16_t>(i - frames / 2), static_cast<int16_t>(frames / 2 - i - 1)};
    return buffer;
}

// With a level input, each output value shows directly the gain that a fade applied to that frame.
CSampleBuffer MakeConstant(int32_t frames, int16_t value)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{value, static_cast<int16_t>(-value)};
    return buffer;
}

// Must be called without the drum's lock held, as GetProcessed is used here on its own and hands
// back a copy.
CSampleBuffer Processed(CSound& sound, int32_t tempo)
{
    return sound.GetProcessed(tempo);
}

// Truncation matters for negative values: -22050 and -22049 average to -22049.5 and give -22049,
// where rounding down would give -22050.
int16_t Halfway(int16_t a, int16_t b)
{
    // Linear interpolation at 0.5, truncated toward zero.
    return static_cast<int16_t>(static_cast<int32_t>(0.5L * a + 0.5L * b));
}
} // namespace

TEST(SoundVersion, WithStretchEachTempoGetsItsOwnVersionOfTheRightLength)
{
    CSound sound;
    sound.SetSample(MakeDistinct(1000));
    sound.SetStretch(16, 0, 16);
    std::lock_guard guard(sound.GetLock());
    const int32_t at120 = sound.GetVersionIndex(120);
    const int32_t at90 = sound.GetVersionIndex(90);
    EXPECT_NE(at120, at90);
    EXPECT_EQ(sound.GetVersionCount(), 2);
    EXPECT_EQ(sound.GetVersionKey(at120), 120);
    EXPECT_EQ(sound.GetVersionKey(at90), 90);
    // A bar of four beats: 4 × 2646000 / tempo frames.
    EXPECT_EQ(sound.GetVersion(at120).GetFrameCount(), 88200);
    EXPECT_EQ(sound.GetVersion(at90).GetFrameCount(), 117600);
    // Asking again for a tempo that is held returns the same index instead of adding a third
    // version.
    EXPECT_EQ(sound.GetVersionIndex(120), at120);
}

// The sample has 44100 frames and a bar at 120 has 88200, so each output frame advances the source
// by exactly 0.5 and the expected values can be stated without tolerance.
TEST(SoundVersion, StretchOfAWholeBarPlaysTheWholeSampleOnce)
{
    constexpr int32_t n = 44100;
    CSound sound;
    sound.SetSample(MakeDistinct(n));
    sound.SetStretch(16, 0, 16);
    const CSampleBuffer version = Processed(sound, 120);
    ASSERT_EQ(version.GetFrameCount(), 88200);
    const CSampleBuffer& sample = sound.GetSample();
    // Half a source frame per output frame: even frames are the sample's own, odd ones lie
    // halfway to the next, and the very last one halfway back to the first (the loop).
    for (int32_t m = 0; m < n; ++m)
    {
        ASSERT_EQ(version[2 * m].left, sample[m].left) << m;
        ASSERT_EQ(version[2 * m].right, sample[m].right) << m;
        // The modulo matters for the last m alone, where the next frame is frame 0 again.
        const StereoFrame next = sample[(m + 1) % n];
        ASSERT_EQ(version[2 * m + 1].left, Halfway(sample[m].left, next.left)) << m;
        ASSERT_EQ(version[2 * m + 1].right, Halfway(sample[m].right, next.right)) << m;
    }
}

// Start and output length count in the same sixteenths as the stretch length. Starting at 4 of 16
// skips a quarter of the source, 11025 frames, and 4 sixteenths of output read the following
// quarter at the same half-frame step.
TEST(SoundVersion, StretchStartAndOutputLengthPickAStretchedQuarter)
{
    constexpr int32_t n = 44100;
    CSound sound;
    sound.SetSample(MakeDistinct(n));
    sound.SetStretch(16, 4, 4);
    const CSampleBuffer version = Processed(sound, 120);
    // Four sixteenths at 120 beats per minute: one beat.
    ASSERT_EQ(version.GetFrameCount(), 22050);
    const CSampleBuffer& sample = sound.GetSample();
    for (int32_t m = 0; m < n / 4; ++m)
        ASSERT_EQ(version[2 * m].left, sample[n / 4 + m].left) << m;
}

// If trim and tuning took part, 200 frames raised by an octave would leave 100. The full bar of
// 88200 shows that stretch alone decides the length and reads the untrimmed sample.
TEST(SoundVersion, StretchIgnoresTrimAndTuning)
{
    CSound sound;
    sound.SetSample(MakeDistinct(44100));
    sound.SetStretch(16, 0, 16);
    sound.SetTrim(100, 200, 0, 0);
    sound.SetTuning(288);
    EXPECT_EQ(Processed(sound, 120).GetFrameCount(), 88200);
}

// An octave is 288 pitch units, so the step through the source is 2 to the power of pitch / 288
// and the length is divided by it: 1000 frames become 500 at 288 and 2000 at -288.
TEST(SoundVersion, TuningAnOctaveHalvesOrDoublesTheLength)
{
    constexpr int32_t n = 1000;
    const struct
    {
        int32_t pitch;
        int32_t length;
        double step; // source frames per output frame
    } cases[] = {{288, 500, 2.0}, {-288, 2000, 0.5}, {0, 1000, 1.0}};
    for (const auto& c : cases)
    {
        CSound sound;
        sound.SetSample(MakeDistinct(n));
        sound.SetTuning(c.pitch);
        const CSampleBuffer version = Processed(sound, 120);
        ASSERT_EQ(version.GetFrameCount(), c.length) << c.pitch;
        // The ratio comes through logarithms and is a hair off 2, so a frame may land a
        // rounding step below the source frame it stands for.
        for (int32_t k = 0; k < c.length; k += 7)
        {
            // Positions between two source frames are skipped. At a step of 0.5, k = 7 reads 3.5
            // and is passed over, while k = 14 reads frame 7 and is compared.
            const double position = k * c.step;
            const int32_t i = static_cast<int32_t>(position);
            if (position != i)
                continue;
            EXPECT_NEAR(version[k].left, sound.GetSample()[i].left, 1) << c.pitch << " frame " << k;
        }
        // Reading past the last frame holds it rather than wrapping to the start.
        if (c.step < 1.0)
        {
            // Output frame 1999 reads position 999.5, past the last source frame. Holding gives
            // 499, whereas wrapping would blend 499 with the first frame's -500 and land near
            // zero.
            EXPECT_EQ(version[c.length - 1].left, sound.GetSample()[n - 1].left) << c.pitch;
        }
    }
}

// Trim comes first: 400 frames from 200 on, halved by the octave to 200. Output frame 100
// therefore reads trimmed frame 200, which is source frame 400.
TEST(SoundVersion, TuningWorksOnTheTrimmedAudio)
{
    CSound sound;
    sound.SetSample(MakeDistinct(1000));
    sound.SetTrim(200, 400, 0, 0);
    sound.SetTuning(288);
    const CSampleBuffer version = Processed(sound, 120);
    ASSERT_EQ(version.GetFrameCount(), 200);
    EXPECT_EQ(version[0].left, sound.GetSample()[200].left);
    EXPECT_NEAR(version[100].left, sound.GetSample()[400].left, 1);
}

TEST(SoundVersion, TrimCopiesTheWindowAndLengthZeroMeansTheWholeSample)
{
    CSound sound;
    sound.SetSample(MakeDistinct(1000));
    sound.SetTrim(100, 300, 0, 0);
    CSampleBuffer version = Processed(sound, 120);
    ASSERT_EQ(version.GetFrameCount(), 300);
    for (int32_t i = 0; i < 300; ++i)
        ASSERT_EQ(version[i].left, sound.GetSample()[100 + i].left);

    // A length of 0 cancels the start as well: the version begins at frame 0 and not at 100.
    sound.SetTrim(100, 0, 0, 0);
    version = Processed(sound, 120);
    ASSERT_EQ(version.GetFrameCount(), 1000);
    EXPECT_EQ(version[0].left, sound.GetSample()[0].left);
    EXPECT_EQ(version[999].right, sound.GetSample()[999].right);
}

// The window would run from 80 to 130 but the sample ends at 100, so 20 frames remain.
TEST(SoundVersion, TrimWindowPastTheEndOfAShorterSampleIsCutToTheSample)
{
    CSound sound;
    sound.SetSample(MakeDistinct(100));
    sound.SetTrim(80, 50, 0, 0);
    CSampleBuffer version = Processed(sound, 120);
    ASSERT_EQ(version.GetFrameCount(), 20);
    EXPECT_EQ(version[19].left, sound.GetSample()[99].left);

    // A window that starts beyond the end leaves nothing to trim, which stands for the whole
    // sample, as a window of length 0 does.
    sound.SetTrim(150, 10, 0, 0);
    EXPECT_EQ(Processed(sound, 120).GetFrameCount(), 100);
    // A negative start is moved to 0 while the length is kept, so 10 frames come out and not the 5
    // that overlap the sample.
    sound.SetTrim(-5, 10, 0, 0);
    version = Processed(sound, 120);
    ASSERT_EQ(version.GetFrameCount(), 10);
    EXPECT_EQ(version[0].left, sound.GetSample()[0].left);
}

TEST(SoundVersion, FadesStepInSinglePrecisionAndTruncate)
{
    // 1/25 rounds down in single precision, so the fade-in lands just under each multiple of
    // 40 and the fade-out just over it: the truncated values show the step's precision.
    CSound sound;
    // The level of 1000 makes each of the 25 fade steps worth 40, so frame 1 comes out as 39 and
    // frame 24 as 959.
    sound.SetSample(MakeConstant(100, 1000));
    sound.SetTrim(0, 100, 25, 25);
    const CSampleBuffer version = Processed(sound, 120);
    ASSERT_EQ(version.GetFrameCount(), 100);
    EXPECT_EQ(version[0].left, 0);
    EXPECT_EQ(version[0].right, 0);
    for (int32_t i = 1; i < 25; ++i)
    {
        EXPECT_EQ(version[i].left, 40 * i - 1) << i;
        EXPECT_EQ(version[i].right, -(40 * i - 1)) << i;
    }
    // The fade-in covers frames 0 to 24 and the fade-out frames 75 to 99, which leaves 25 to 74 at
    // full level.
    EXPECT_EQ(version[25].left, 1000);
    EXPECT_EQ(version[74].left, 1000);
    // The fade-out starts at full gain and ends one step above silence: k = 0 gives 1000 and k =
    // 24 gives 40.
    for (int32_t k = 0; k < 25; ++k)
    {
        EXPECT_EQ(version[75 + k].left, 1000 - 40 * k) << k;
        EXPECT_EQ(version[75 + k].right, -(1000 - 40 * k)) << k;
    }
}

TEST(SoundVersion, FadesLongerThanTheTrimAreShortenedAndStored)
{
    CSound sound;
    sound.SetSample(MakeConstant(1000, 1000));
    sound.SetTrim(0, 50, 80, 70);
    // The setter keeps the 80 as given. The fades are cut to the window of 50 when the version is
    // built, and the shortened lengths are written back to the drum, so the getters answer
    // differently after Processed.
    EXPECT_EQ(sound.GetFadeInLength(), 80);
    const CSampleBuffer version = Processed(sound, 120);
    EXPECT_EQ(sound.GetFadeInLength(), 50);
    EXPECT_EQ(sound.GetFadeOutLength(), 50);
    ASSERT_EQ(version.GetFrameCount(), 50);
    EXPECT_EQ(version[0].left, 0);
    // Both fades cover the whole window: the last frame is raised to 979 and then brought
    // down to a fiftieth of that.
    EXPECT_EQ(version[49].left, 19);
}

TEST(SoundVersion, ReversingTwiceRestoresTheSample)
{
    CSound sound;
    sound.SetSample(MakeDistinct(101));
    // A copy is needed, because SetReversed turns the drum's own sample and a reference would turn
    // with it.
    const CSampleBuffer original = sound.GetSample();
    // This also builds a version before the reversal, so the later comparison shows that the held
    // one was replaced and not reused.
    EXPECT_EQ(Processed(sound, 120)[0].left, original[0].left);

    sound.SetReversed(true);
    EXPECT_TRUE(sound.IsReversed());
    for (int32_t i = 0; i < 101; ++i)
    {
        ASSERT_EQ(sound.GetSample()[i].left, original[100 - i].left);
        ASSERT_EQ(sound.GetSample()[i].right, original[100 - i].right);
    }
    EXPECT_EQ(Processed(sound, 120)[0].left, original[100].left);

    sound.SetReversed(true); // already on: nothing moves
    EXPECT_EQ(sound.GetSample()[0].left, original[100].left);

    sound.SetReversed(false);
    for (int32_t i = 0; i < 101; ++i)
        ASSERT_EQ(sound.GetSample()[i].left, original[i].left);
    EXPECT_EQ(Processed(sound, 120)[0].left, original[0].left);
}

TEST(SoundVersion, SettersDoNothingWhenTheValuesAreUnchanged)
{
    // Each row switches a setting on, and then repeats the same call: the repeat keeps the
    // version held, another value replaces it.
    const struct
    {
        const char* name;
        void (*first)(CSound&);
        void (*repeat)(CSound&);
        void (*other)(CSound&);
    } cases[] = {
        {"stretch", [](CSound& s) { s.SetStretch(8, 1, 4); }, [](CSound& s) { s.SetStretch(8, 1, 4); },
         [](CSound& s) { s.SetStretch(8, 1, 5); }},
        {"trim", [](CSound& s) { s.SetTrim(1, 10, 2, 3); }, [](CSound& s) { s.SetTrim(1, 10, 2, 3); },
         [](CSound& s) { s.SetTrim(1, 10, 2, 4); }},
        {"tuning", [](CSound& s) { s.SetTuning(12); }, [](CSound& s) { s.SetTuning(12); },
         [](CSound& s) { s.SetTuning(-12); }},
        {"reverse", [](CSound& s) { s.SetReversed(true); }, [](CSound& s) { s.SetReversed(true); },
         [](CSound& s) { s.SetReversed(false); }},
        {"stretch off", [](CSound& s) { s.ClearStretch(); }, [](CSound& s) { s.ClearStretch(); },
         [](CSound& s) { s.SetStretch(16, 0, 16); }},
        {"trim off", [](CSound& s) { s.ClearTrim(); }, [](CSound& s) { s.ClearTrim(); },
         [](CSound& s) { s.SetTrim(0, 5, 0, 0); }},
        {"tuning off", [](CSound& s) { s.ClearTuning(); }, [](CSound& s) { s.ClearTuning(); },
         [](CSound& s) { s.SetTuning(1); }},
    };
    // In the rows named "off" the setting is still at its default when the first call arrives, so
    // both calls leave it as it was; the other rows change it once and then repeat the change.
    for (const auto& c : cases)
    {
        CSound sound;
        sound.SetSample(MakeDistinct(100));
        c.first(sound);
        // The audio of the version held, or null for none.
        auto held = [&sound]() -> const StereoFrame*
        {
            std::lock_guard guard(sound.GetLock());
            return sound.GetVersionCount() > 0 ? sound.GetVersion(0).Data() : nullptr;
        };
        {
            std::lock_guard guard(sound.GetLock());
            // Without this lookup the drum would hold no version, and there would be nothing for
            // the repeated call to keep.
            sound.GetVersionIndex(120);
        }
        // The address serves as the version's identity. It is compared and never read through,
        // since the audio behind it may be gone after the next setter.
        const StereoFrame* before = held();
        ASSERT_NE(before, nullptr) << c.name;
        c.repeat(sound);
        EXPECT_EQ(held(), before) << c.name;
        c.other(sound);
        EXPECT_NE(held(), before) << c.name;
    }
}

// Tempo 77 is listed but was never looked up, and ForgetVersions does not build it. The survivors
// keep the order in which they were built, not that of the list.
TEST(SoundVersion, ForgetVersionsKeepsTheListedTemposInOrderWhileStretchIsOn)
{
    CSound sound;
    sound.SetSample(MakeDistinct(100));
    sound.SetStretch(4, 0, 4);
    {
        std::lock_guard guard(sound.GetLock());
        for (int32_t tempo : {100, 110, 120, 130})
            sound.GetVersionIndex(tempo);
    }
    sound.ForgetVersions({130, 110, 77});
    std::lock_guard guard(sound.GetLock());
    ASSERT_EQ(sound.GetVersionCount(), 2);
    // With 100 dropped, index 0 now belongs to 110, so an index taken before ForgetVersions must
    // be looked up again afterwards.
    EXPECT_EQ(sound.GetVersionKey(0), 110);
    EXPECT_EQ(sound.GetVersionKey(1), 130);
    // Four sixteenths are one beat, and 2646000 / 130 is 20353.8, which is cut down to 20353
    // frames.
    EXPECT_EQ(sound.GetVersion(1).GetFrameCount(), 4 * 2646000 / (4 * 130));
}

// No sample is ever set here. The settings ask for a bar of 88200 frames and for a trim with
// fades, but with nothing to read the result is empty instead of silence of that length.
TEST(SoundVersion, StretchOrTuningOfAnEmptySampleGivesAnEmptyVersion)
{
    CSound stretched;
    stretched.SetStretch(16, 0, 16);
    EXPECT_EQ(Processed(stretched, 120).GetFrameCount(), 0);

    CSound tuned;
    tuned.SetTuning(-288);
    tuned.SetTrim(0, 100, 10, 10);
    EXPECT_EQ(Processed(tuned, 120).GetFrameCount(), 0);
}

TEST(SoundVersion, StretchStartBeyondTheStretchStaysInsideTheSample)
{
    // No screen offers these values, but a damaged song could carry them; the positions wrap
    // round the sample instead of reading past it.
    CSound sound;
    sound.SetSample(MakeDistinct(441));
    sound.SetStretch(4, 30, 40);
    const CSampleBuffer version = Processed(sound, 120);
    // The setter keeps the start of 30 and the output of 40 as given. The output is ten times the
    // stretch length, so its 220500 frames, at 0.02 source frames each, go round the 441-frame
    // sample ten times.
    ASSERT_EQ(version.GetFrameCount(), 40 * 2646000 / 480);
    // Start 30 sixteenths into a 4-sixteenth stretch: position 3307.5, which is 220.5 after
    // seven rounds of the sample.
    EXPECT_EQ(version[0].left, Halfway(sound.GetSample()[220].left, sound.GetSample()[221].left));
}
