#include "sound/CSound.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace
{
constexpr int32_t kUnity = 256 << 16;
// The track's gain with every setting at its default, as the renderer hands it on:
// 128 × 128 × 256 >> 15 × 256 >> 8 = 64.
constexpr int32_t kDefaultTrackEnvelope = 64 << 16;

CSampleBuffer MakeSamples(const std::vector<int16_t>& left, const std::vector<int16_t>& right)
{
    CSampleBuffer buffer;
    buffer.Allocate(static_cast<int32_t>(left.size()));
    for (size_t i = 0; i < left.size(); ++i)
        buffer[static_cast<int32_t>(i)] = StereoFrame{left[i], right[i]};
    return buffer;
}

CSampleBuffer MakeConstant(int32_t frames, int16_t left, int16_t right)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{left, right};
    return buffer;
}

// An accumulator with a recognisable non-zero content, so a test sees that the mix adds.
std::vector<MixFrame> MakeAccumulator(int32_t frames, int32_t fill = 0)
{
    return std::vector<MixFrame>(static_cast<size_t>(frames), MixFrame{fill, -fill});
}

int32_t Floor256(int64_t value)
{
    // Arithmetic shift right by 8: rounding toward minus infinity.
    return static_cast<int32_t>(value >= 0 ? value / 256 : -((-value + 255) / 256));
}
} // namespace

TEST(SoundMix, DefaultSettingsAddAnEighthOfEachSampleRoundedDown)
{
    const std::vector<int16_t> left = {0, 1000, -1000, -7, 7, 32767, -32768, 255};
    const std::vector<int16_t> right = {8, -8, -9, 9, 1, -1, 32767, -32768};
    CSound sound;
    sound.SetSample(MakeSamples(left, right));
    auto accumulator = MakeAccumulator(8, 5);
    sound.Mix(accumulator.data(), 0, 0, 8, kDefaultTrackEnvelope, 0, kDefaultTrackEnvelope, 0, false, 120);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // gain = 64 × 128 × 128 >> 15 = 32 per side.
        EXPECT_EQ(accumulator[i].left, 5 + Floor256(left[i] * 32)) << i;
        EXPECT_EQ(accumulator[i].right, -5 + Floor256(right[i] * 32)) << i;
    }
    EXPECT_EQ(accumulator[2].left, 5 - 125);
    EXPECT_EQ(accumulator[3].left, 5 - 1); // -7 × 32 = -224, shifted down to -1
}

TEST(SoundMix, PanVolumeAndAccentSetTheIntegerGains)
{
    const struct
    {
        int32_t pan;
        int32_t volume;
        int32_t accentLevel;
        bool accent;
        int32_t gainLeft;
        int32_t gainRight;
    } cases[] = {
        {128, 128, 384, false, 32, 32}, // defaults
        {0, 128, 384, false, 64, 0},    // hard left doubles the left side
        {256, 128, 384, false, 0, 64},  // hard right
        {128, 128, 384, true, 48, 48},  // accent: level 384 × 128 >> 8 = 192
        {128, 128, 256, true, 32, 32},  // accent at 256 is the plain level
        {128, 256, 512, true, 128, 128},
        {64, 200, 384, false, 75, 25}, // 64 × 192 × 200 >> 15, 64 × 200 × 64 >> 15
        {128, 0, 384, true, 0, 0},
    };
    for (const auto& c : cases)
    {
        CSound sound;
        sound.SetSample(MakeConstant(3, 10000, -10000));
        sound.SetPan(c.pan);
        sound.SetVolume(c.volume);
        sound.SetAccent(c.accentLevel);
        auto accumulator = MakeAccumulator(3);
        sound.Mix(accumulator.data(), 0, 0, 3, kDefaultTrackEnvelope, 0, kDefaultTrackEnvelope, 0, c.accent,
                  120);
        EXPECT_EQ(accumulator[2].left, Floor256(10000 * c.gainLeft)) << c.pan << " " << c.volume;
        EXPECT_EQ(accumulator[2].right, Floor256(-10000 * c.gainRight)) << c.pan << " " << c.volume;
    }
}

TEST(SoundMix, UnityEnvelopeAtFullVolumeAndCentrePanAddsTheSampleItself)
{
    CSound sound;
    sound.SetSample(MakeSamples({123, -32768}, {-4567, 32767}));
    sound.SetVolume(256);
    auto accumulator = MakeAccumulator(2, 1);
    sound.Mix(accumulator.data(), 0, 0, 2, kUnity, 0, kUnity, 0, false, 120);
    EXPECT_EQ(accumulator[0].left, 124);
    EXPECT_EQ(accumulator[0].right, -4568);
    EXPECT_EQ(accumulator[1].left, -32767);
    EXPECT_EQ(accumulator[1].right, 32766);
}

TEST(SoundMix, OffsetsAndCountPlaceTheHit)
{
    CSound sound;
    sound.SetVolume(256);
    std::vector<int16_t> ramp;
    for (int16_t i = 1; i <= 50; ++i)
        ramp.push_back(i);
    sound.SetSample(MakeSamples(ramp, ramp));

    // A hit that starts 10 frames into the block: its first frame lands on frame 10.
    auto accumulator = MakeAccumulator(30);
    sound.Mix(accumulator.data(), 0, -10, 30, kUnity, 0, kUnity, 0, false, 120);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(accumulator[static_cast<size_t>(i)].left, 0) << i;
    for (int32_t i = 10; i < 30; ++i)
        EXPECT_EQ(accumulator[static_cast<size_t>(i)].left, i - 9) << i;

    // A hit that started 45 frames ago has 5 frames left, placed from the destination offset.
    accumulator = MakeAccumulator(30);
    sound.Mix(accumulator.data(), 20, 45, 10, kUnity, 0, kUnity, 0, false, 120);
    for (int32_t i = 20; i < 25; ++i)
        EXPECT_EQ(accumulator[static_cast<size_t>(i)].left, 46 + i - 20) << i;
    for (int32_t i = 25; i < 30; ++i)
        EXPECT_EQ(accumulator[static_cast<size_t>(i)].left, 0) << i;

    // Past the end, or starting after the window: nothing.
    accumulator = MakeAccumulator(30);
    sound.Mix(accumulator.data(), 0, 50, 30, kUnity, 0, kUnity, 0, false, 120);
    sound.Mix(accumulator.data(), 0, -30, 30, kUnity, 0, kUnity, 0, false, 120);
    for (const MixFrame& frame : accumulator)
        EXPECT_EQ(frame.left, 0);
}

TEST(SoundMix, MutedSoundAddsNothing)
{
    CSound sound;
    sound.SetSample(MakeConstant(10, 1000, 1000));
    sound.SetMuted(true);
    auto accumulator = MakeAccumulator(10, 3);
    sound.Mix(accumulator.data(), 0, 0, 10, kUnity, 0, kUnity, 0, true, 120);
    for (const MixFrame& frame : accumulator)
    {
        EXPECT_EQ(frame.left, 3);
        EXPECT_EQ(frame.right, -3);
    }
}

TEST(SoundMix, RampedEnvelopesChangeTheGainOncePerRunOf256Frames)
{
    CSound sound;
    sound.SetVolume(256);
    sound.SetSample(MakeConstant(600, 1000, 1000));
    auto accumulator = MakeAccumulator(600);
    // Left rises by one level per 256 frames; right falls by two.
    sound.Mix(accumulator.data(), 0, 0, 600, kUnity, 1 << 8, kUnity, -(2 << 8), false, 120);
    for (int32_t i = 0; i < 600; ++i)
    {
        const int32_t run = i / 256;
        // gain = level × 128 × 256 >> 15 = level.
        EXPECT_EQ(accumulator[static_cast<size_t>(i)].left, Floor256(1000 * (256 + run))) << i;
        EXPECT_EQ(accumulator[static_cast<size_t>(i)].right, Floor256(1000 * (256 - 2 * run))) << i;
    }
}

TEST(SoundMix, NegativeSourceOffsetMovesTheEnvelopeToTheHitsStart)
{
    CSound sound;
    sound.SetVolume(256);
    sound.SetSample(MakeConstant(10, 1000, 1000));
    auto accumulator = MakeAccumulator(20);
    // At the hit's start, 10 frames in, the envelope has grown by 10 steps: 256 + 10 × 3.
    sound.Mix(accumulator.data(), 0, -10, 20, kUnity, 3 << 16, kUnity, 0, false, 120);
    EXPECT_EQ(accumulator[9].left, 0);
    EXPECT_EQ(accumulator[10].left, Floor256(1000 * 286));
    EXPECT_EQ(accumulator[19].left, Floor256(1000 * 286));
    EXPECT_EQ(accumulator[10].right, 1000);
}

TEST(SoundMix, NegativeEnvelopesAreSilence)
{
    CSound sound;
    sound.SetVolume(256);
    sound.SetSample(MakeConstant(512, 1000, 1000));

    // A ramp that starts below zero is held at zero for the first run and then climbs from
    // there, not from where it would have been.
    auto accumulator = MakeAccumulator(512);
    sound.Mix(accumulator.data(), 0, 0, 512, -(100 << 16), 1 << 8, kUnity, 0, false, 120);
    EXPECT_EQ(accumulator[0].left, 0);
    EXPECT_EQ(accumulator[255].left, 0);
    EXPECT_EQ(accumulator[256].left, Floor256(1000 * 1));
    EXPECT_EQ(accumulator[256].right, 1000);

    accumulator = MakeAccumulator(512);
    sound.Mix(accumulator.data(), 0, 0, 512, -(100 << 16), 0, -1, 0, false, 120);
    for (const MixFrame& frame : accumulator)
    {
        ASSERT_EQ(frame.left, 0);
        ASSERT_EQ(frame.right, 0);
    }
}

TEST(SoundMix, GainsOnEitherSideOfTheInt16RangeMatchAPlainPerFrameMix)
{
    // Samples with both extremes, small negatives that must round down, and values that
    // differ from frame to frame so a misplaced or dropped lane shows up.
    const auto sampleAt = [](int32_t i, int32_t salt)
    {
        static constexpr int16_t kEdges[] = {-32768, 32767, -1, -7, 0, 1, -256, 255};
        if (i % 3 == 0)
            return kEdges[(i / 3 + salt) % 8];
        return static_cast<int16_t>((i * 7919 + salt * 104729) % 65536 - 32768);
    };
    const struct
    {
        const char* what;
        int32_t frames;
        int32_t volume;    // with centre pan, gain = envelope × volume / 256
        int32_t leftLevel; // envelope integer parts at the hit's start
        int32_t rightLevel;
        int32_t leftStep; // envelope change per run of 256 frames, in whole levels
        int32_t rightStep;
        int32_t leftGain; // the gains of the first run, and their change per run
        int32_t rightGain;
        int32_t leftGainStep;
        int32_t rightGainStep;
    } cases[] = {
        {"largest int16 gains, a short tail only", 7, 256, 32767, 32767, 0, 0, 32767, 32767, 0, 0},
        {"left just outside, right just inside", 9, 512, 16384, 16383, 0, 0, 32768, 32766, 0, 0},
        {"right just outside", 17, 512, 1, 16384, 0, 0, 2, 32768, 0, 0},
        {"a long run just inside", 301, 256, 32767, 12345, 0, 0, 32767, 12345, 0, 0},
        {"products that wrap 32 bits", 15, 25600, 1000, 328, 0, 0, 100000, 32800, 0, 0},
        {"ramps crossing the edge between runs", 600, 512, 16383, 16384, 1, -1, 32766, 32768, 2, -2},
    };
    for (const auto& c : cases)
    {
        std::vector<int16_t> left;
        std::vector<int16_t> right;
        for (int32_t i = 0; i < c.frames; ++i)
        {
            left.push_back(sampleAt(i, 0));
            right.push_back(sampleAt(i, 5));
        }
        CSound sound;
        sound.SetVolume(c.volume);
        sound.SetSample(MakeSamples(left, right));
        auto accumulator = MakeAccumulator(c.frames, 1 << 30);
        sound.Mix(accumulator.data(), 0, 0, c.frames, c.leftLevel << 16, c.leftStep << 8, c.rightLevel << 16,
                  c.rightStep << 8, false, 120);
        for (int32_t i = 0; i < c.frames; ++i)
        {
            const int32_t run = i / CSound::kMixRunFrames;
            const auto expected = [](int32_t fill, int16_t sample, int32_t gain)
            {
                // The 32-bit product and sum wrap, as the mix has always let them.
                const auto product =
                    static_cast<int32_t>(static_cast<uint32_t>(sample) * static_cast<uint32_t>(gain));
                return static_cast<int32_t>(static_cast<uint32_t>(fill) +
                                            static_cast<uint32_t>(product >> 8));
            };
            const auto at = static_cast<size_t>(i);
            ASSERT_EQ(accumulator[at].left, expected(1 << 30, left[at], c.leftGain + run * c.leftGainStep))
                << c.what << ", frame " << i;
            ASSERT_EQ(accumulator[at].right,
                      expected(-(1 << 30), right[at], c.rightGain + run * c.rightGainStep))
                << c.what << ", frame " << i;
        }
    }
}

TEST(SoundMix, MixesTheVersionForTheTempoAndBuildsItOnce)
{
    CSound sound;
    sound.SetSample(MakeConstant(100, 1000, 1000));
    sound.SetStretch(16, 0, 16);
    auto accumulator = MakeAccumulator(4);
    sound.Mix(accumulator.data(), 0, 88196, 100, kDefaultTrackEnvelope, 0, kDefaultTrackEnvelope, 0, false,
              120);
    // The stretched bar at 120 is 88200 frames long, so only its last 4 are left to add.
    for (const MixFrame& frame : accumulator)
        EXPECT_EQ(frame.left, 125);
    sound.Mix(accumulator.data(), 0, 88196, 4, kDefaultTrackEnvelope, 0, kDefaultTrackEnvelope, 0, false,
              120);
    std::lock_guard guard(sound.GetLock());
    EXPECT_EQ(sound.GetVersionCount(), 1);
}

TEST(SoundMix, AWindowMixedInPartsGetsTheSumsOfTheWholeWindow)
{
    // The writer mixes a ramp in blocks that skip its first frames; each block must get the
    // gains the whole ramp gives those frames, runs and clamps and wraps included.
    struct Case
    {
        const char* name;
        int32_t sourceOffset;
        int32_t leftEnvelope;
        int32_t leftStep;
        int32_t rightEnvelope;
        int32_t rightStep;
    };
    const Case cases[] = {
        {"falling ramp", 0, 200 << 16, -(3 << 8), 40 << 16, 1 << 8},
        {"hit starting inside the window", -700, 10 << 16, 5 << 8, 250 << 16, -(7 << 8)},
        {"ramp from below zero", 100, -(100 << 16), 1 << 10, kUnity, 0},
        {"steps that wrap", 0, 1 << 30, 1 << 22, 5 << 16, -(1 << 21)},
        {"level ramp", 50, kUnity, 0, 64 << 16, 0},
    };
    constexpr int32_t kWindow = 3000;
    std::vector<int16_t> left(4000);
    std::vector<int16_t> right(4000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = static_cast<int16_t>(static_cast<int32_t>(i % 2000) * 13 - 13000);
        right[i] = static_cast<int16_t>(9000 - static_cast<int32_t>(i % 1500) * 11);
    }
    CSound sound;
    sound.SetVolume(200);
    sound.SetPan(90);
    sound.SetSample(MakeSamples(left, right));
    for (const Case& c : cases)
    {
        auto whole = MakeAccumulator(kWindow, 3);
        sound.Mix(whole.data(), 0, c.sourceOffset, kWindow, c.leftEnvelope, c.leftStep, c.rightEnvelope,
                  c.rightStep, false, 120);
        for (const int32_t part : {1000, 300, 257, 7})
        {
            auto parts = MakeAccumulator(kWindow, 3);
            for (int32_t skip = 0; skip < kWindow; skip += part)
                sound.Mix(parts.data(), skip, c.sourceOffset, std::min(part, kWindow - skip), c.leftEnvelope,
                          c.leftStep, c.rightEnvelope, c.rightStep, false, 120, skip);
            int32_t firstDifference = -1;
            for (int32_t i = 0; i < kWindow && firstDifference < 0; ++i)
            {
                if (parts[i].left != whole[i].left || parts[i].right != whole[i].right)
                    firstDifference = i;
            }
            EXPECT_EQ(firstDifference, -1) << c.name << ", parts of " << part;
        }
    }
}

namespace
{
// Puts back whichever mixing loop was in use, so that a run forced onto the baseline by the
// environment stays on it after a test that switches.
class MixVariantRestorer
{
public:
    MixVariantRestorer() : m_baseline(std::string_view(CSound::GetMixVariant()) == "baseline") {}
    ~MixVariantRestorer() { CSound::SetBaselineMix(m_baseline); }
    MixVariantRestorer(const MixVariantRestorer&) = delete;
    MixVariantRestorer& operator=(const MixVariantRestorer&) = delete;

private:
    bool m_baseline;
};

bool ProcessorHasAvx2()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
} // namespace

TEST(SoundMix, TheWidestLoopGivesTheBaselinesSumsForEveryShapeOfRun)
{
    const MixVariantRestorer restorer;
    CSound::SetBaselineMix(false);
    if (!ProcessorHasAvx2())
        GTEST_SKIP() << "this processor runs only the baseline loop";
    ASSERT_STREQ(CSound::GetMixVariant(), "avx2");

    // Noise with both extremes in it, and an accumulator filled near the int32 edges so that
    // the sums wrap.
    std::vector<int16_t> left(5000);
    std::vector<int16_t> right(5000);
    uint32_t seed = 12345;
    for (size_t i = 0; i < left.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[i] = static_cast<int16_t>(seed >> 16);
        right[i] = static_cast<int16_t>(seed >> 3);
    }
    left[3] = -32768;
    right[3] = 32767;
    left[4] = 32767;
    right[4] = -32768;
    CSound sound;
    sound.SetSample(MakeSamples(left, right));

    const struct
    {
        const char* what;
        int32_t frames;
        int32_t destOffset; // frames into the accumulator: odd ones leave the vectors unaligned
        int32_t sourceOffset;
        int32_t leftLevel;
        int32_t rightLevel;
        int32_t leftStep; // per run of 256 frames, in whole levels
        int32_t rightStep;
        int32_t pan;
        int32_t volume; // with centre pan, each side's gain is its level × volume / 256
    } cases[] = {
        {"one frame", 1, 0, 0, 256, 256, 0, 0, 128, 256},
        {"three frames, under one vector", 3, 1, 0, 300, 77, 0, 0, 128, 256},
        {"seven frames, a vector and a tail", 7, 3, 5, 1, 32767, 0, 0, 128, 256},
        {"twelve frames, a pair of vectors and one", 12, 0, 1, 32767, 32767, 0, 0, 128, 256},
        {"thirteen frames, every step at once", 13, 5, 3, 1234, 4321, 0, 0, 60, 256},
        {"a whole run", 256, 2, 0, 32767, 1, 0, 0, 128, 256},
        {"ramps over odd runs", 1001, 1, 7, 200, 20000, 3, -5, 200, 256},
        {"a hit that starts inside the window", 600, 7, -9, 64, 64, 1, 1, 128, 256},
        {"the left gain leaves 16 bits partway", 900, 3, 0, 16383, 500, 1, 0, 128, 512},
        {"the right gain comes into 16 bits partway", 517, 0, 11, 9, 16384, 0, -1, 128, 512},
        {"both outside 16 bits", 33, 1, 0, 20000, 30000, 0, 0, 128, 512},
        {"silent sides", 77, 3, 2, 0, 0, 0, 0, 0, 256},
    };
    constexpr int32_t kGuard = 16;
    for (const auto& c : cases)
    {
        const auto size = static_cast<size_t>(c.destOffset + c.frames + kGuard);
        auto mixWith = [&](bool baseline)
        {
            CSound::SetBaselineMix(baseline);
            sound.SetPan(c.pan);
            sound.SetVolume(c.volume);
            std::vector<MixFrame> accumulator(size);
            for (size_t i = 0; i < size; ++i)
                accumulator[i] =
                    MixFrame{INT32_MAX - static_cast<int32_t>(i), INT32_MIN + static_cast<int32_t>(i)};
            sound.Mix(accumulator.data(), c.destOffset, c.sourceOffset, c.frames, c.leftLevel << 16,
                      c.leftStep << 8, c.rightLevel << 16, c.rightStep << 8, false, 120);
            return accumulator;
        };
        const std::vector<MixFrame> baseline = mixWith(true);
        const std::vector<MixFrame> widest = mixWith(false);
        // The mix must have reached the accumulator, or equal results would prove nothing.
        if (c.leftLevel != 0)
        {
            ASSERT_NE(baseline[static_cast<size_t>(c.destOffset + c.frames - 1)].left,
                      INT32_MAX - (c.destOffset + c.frames - 1))
                << c.what;
        }
        for (size_t i = 0; i < size; ++i)
        {
            ASSERT_EQ(widest[i].left, baseline[i].left) << c.what << ", frame " << i;
            ASSERT_EQ(widest[i].right, baseline[i].right) << c.what << ", frame " << i;
        }
    }
}

// The CTest entries that run the mixing and render tests again on the baseline loop set
// BRIX_MIX_BASELINE; they must really get it.
TEST(SoundMix, TheEnvironmentCanForceTheBaselineLoop)
{
    const char* asked = std::getenv("BRIX_MIX_BASELINE");
    if (asked == nullptr || std::string_view(asked) != "1")
        GTEST_SKIP() << "BRIX_MIX_BASELINE=1 is not set in this run";
    EXPECT_STREQ(CSound::GetMixVariant(), "baseline");
}
