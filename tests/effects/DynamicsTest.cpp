#include "EffectTestBlocks.h"
#include "effects/dynamics/CCompressor.h"
#include "effects/dynamics/CDistortion.h"
#include "effects/dynamics/CExpander.h"
#include "effects/dynamics/CGate.h"
#include "effects/dynamics/CQuieten.h"

#include <gtest/gtest.h>
#include <vector>

using Samples = std::vector<int16_t>;

TEST(Compressor, TargetIsContinuousAtBothLevels)
{
    const struct
    {
        int32_t level, lower, upper, volumeAtMax, expected;
    } cases[] = {
        {999, 1000, 3000, 0, 65536},      // below the lower level: unity
        {1000, 1000, 3000, 0, 65536},     // exactly at the lower level: still unity
        {1001, 1000, 3000, 0, 65503},     // 1999 * 65536 / 2000 = 65503.2
        {2000, 1000, 3000, 0, 32768},     // half way
        {2999, 1000, 3000, 0, 32},        // 65536 / 2000 = 32.8
        {3000, 1000, 3000, 0, 0},         // at the upper level: the maximum gain
        {9000, 1000, 3000, 16384, 16384}, // beyond it
        {0, 0, 0, 40000, 40000},          // both levels 0: every level is at or above the upper one
        {1000, 0, 16536, 65536, 65536},   // a flat line at unity
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCompressor::TargetGain(c.level, c.lower, c.upper, c.volumeAtMax), c.expected)
            << "level " << c.level << " lower " << c.lower << " upper " << c.upper;
}

TEST(Compressor, GainFadesToTheTargetWithoutOvershooting)
{
    // Both levels 0: the first reading (after 256 samples) sets the target to "Vol. at max" 0.5.
    // Speed 300 does not divide the distance, so the last step must stop at the target.
    CCompressor compressor;
    compressor.SetValue(CCompressor::VolumeAtMax, 32768);
    compressor.SetValue(CCompressor::FadeSpeed, 300);
    compressor.SetValue(CCompressor::EffectMix, 256);
    const Samples out = SamplesOf(*[&]
                                  {
                                      auto block = MakeConstantBlock(1024, 1000, -1000);
                                      compressor.Reset();
                                      compressor.Process(block);
                                      return block;
                                  }());

    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(out[i], i % 2 == 0 ? 1000 : -1000) << "sample " << i;
    // The reading is taken before the sample that completes it is scaled.
    EXPECT_EQ(out[255], -995); // gain 65236
    EXPECT_EQ(out[256], 990);  // gain 64936
    EXPECT_EQ(out[363], -501); // gain 32836; the next step of 300 would pass the target
    for (int i = 364; i < 2048; ++i)
        ASSERT_EQ(out[i], i % 2 == 0 ? 500 : -500) << "sample " << i;
    for (int i = 256; i < 364; ++i)
    {
        const int magnitude = out[i] < 0 ? -out[i] : out[i];
        const int previous = out[i - 1] < 0 ? -out[i - 1] : out[i - 1];
        ASSERT_LE(magnitude, previous) << "sample " << i;
        ASSERT_GE(previous - magnitude, 4) << "sample " << i;
    }
}

TEST(Compressor, MixBlendsWithTheDryInput)
{
    // Gain reaches 0 and mix 64 leaves 192/256 of the dry sound: 1000 -> 750, -1000 -> -750.
    CCompressor compressor;
    compressor.SetValue(CCompressor::FadeSpeed, 256);
    compressor.SetValue(CCompressor::EffectMix, 64);
    auto block = MakeConstantBlock(1024, 1000, -1000);
    compressor.Reset();
    compressor.Process(block);
    EXPECT_EQ((*block)[2046], 750);
    EXPECT_EQ((*block)[2047], -750);
}

TEST(Compressor, KeepsItsGainAcrossBlocksUntilReset)
{
    CCompressor compressor;
    compressor.SetValue(CCompressor::FadeSpeed, 256);
    compressor.SetValue(CCompressor::EffectMix, 256);
    auto first = MakeConstantBlock(1024, 1000, 1000);
    compressor.Reset();
    compressor.Process(first);
    auto second = MakeConstantBlock(4, 1000, 1000);
    compressor.Process(second);
    EXPECT_EQ(SamplesOf(*second), Samples(8, 0));
    compressor.Reset();
    auto third = MakeConstantBlock(4, 1000, 1000);
    compressor.Process(third);
    EXPECT_EQ(SamplesOf(*third), Samples(8, 1000));
}

TEST(Expander, TargetLineNeedsMoreThanThirtyTwoBits)
{
    const struct
    {
        int32_t level, lower, upper, volumeAtLow, expected;
    } cases[] = {
        {0, 100, 200, 524288, 524288},    // below the lower level: "Vol. at low"
        {100, 100, 200, 524288, 524288},  // at the lower level: no jump
        {8268, 0, 16536, 524288, 294912}, // half way between 8.0 and 1.0
        {16535, 0, 16536, 524288, 65563}, // (16535 * 65536 + 524288) / 16536 = 65563.7
        {16536, 0, 16536, 524288, 65536}, // at the upper level: unity
        {150, 100, 200, 0, 32768},        // from silence up to unity
    };
    for (const auto& c : cases)
        EXPECT_EQ(CExpander::TargetGain(c.level, c.lower, c.upper, c.volumeAtLow), c.expected)
            << "level " << c.level;
}

TEST(Expander, BoostsQuietSoundAndClampsTheResult)
{
    // Level 10000 is below the lower level, so the gain climbs to 8.0 at 256 per sample; the
    // scaled sample (80000) must be clamped, not wrapped through 32 bits.
    CExpander expander;
    expander.SetValue(CExpander::LowerLevel, 16536);
    expander.SetValue(CExpander::UpperLevel, 16536);
    expander.SetValue(CExpander::VolumeAtLow, 524288);
    expander.SetValue(CExpander::FadeSpeed, 256);
    expander.SetValue(CExpander::EffectMix, 256);
    auto block = MakeConstantBlock(2048, 10000, -10000);
    expander.Reset();
    expander.Process(block);
    EXPECT_EQ((*block)[254], 10000);
    EXPECT_EQ((*block)[255], -10039); // gain 65792: -10039.06 truncated toward zero
    EXPECT_EQ((*block)[256], 10078);  // gain 66048
    EXPECT_EQ((*block)[4094], 32767);
    EXPECT_EQ((*block)[4095], -32768);
}

TEST(Gate, ClosesOnlyStrictlyBelowTheCloseLevel)
{
    const struct
    {
        int32_t closeLevel;
        bool closes;
    } cases[] = {{999, false}, {1000, false}, {1001, true}};
    for (const auto& c : cases)
    {
        CGate gate;
        gate.SetValue(CGate::OpenLevel, 16536);
        gate.SetValue(CGate::CloseLevel, c.closeLevel);
        gate.SetValue(CGate::OutSpeed, 8192);
        gate.SetValue(CGate::EffectMix, 256);
        auto block = MakeConstantBlock(512, 1000, -1000);
        gate.Reset();
        gate.Process(block);
        EXPECT_EQ((*block)[1023] == -1000, !c.closes) << "close level " << c.closeLevel;
        EXPECT_EQ((*block)[254], 1000);
    }
}

TEST(Gate, OpensOnlyStrictlyAboveTheOpenLevel)
{
    const struct
    {
        int32_t openLevel;
        bool opens;
    } cases[] = {{999, true}, {1000, false}, {1001, false}};
    for (const auto& c : cases)
    {
        CGate gate;
        gate.SetValue(CGate::OpenLevel, c.openLevel);
        gate.SetValue(CGate::CloseLevel, 1);
        gate.SetValue(CGate::InSpeed, 8192);
        gate.SetValue(CGate::OutSpeed, 8192);
        gate.SetValue(CGate::EffectMix, 256);
        // Silence closes the gate and lets the gain fall to 0 before the sound comes.
        auto silence = MakeConstantBlock(2048, 0, 0);
        gate.Reset();
        gate.Process(silence);
        auto sound = MakeConstantBlock(2048, 1000, -1000);
        gate.Process(sound);
        EXPECT_EQ((*sound)[254], 0);
        EXPECT_EQ((*sound)[4095], c.opens ? -1000 : 0) << "open level " << c.openLevel;
    }
}

TEST(Gate, ClosingRampFollowsTheOutSpeed)
{
    // Close level above the signal: the gate closes at the first reading (sample 255) and the
    // gain falls by 33 and then 32 per sample at out speed 8192. Negative samples truncate
    // toward zero.
    CGate gate;
    gate.SetValue(CGate::OpenLevel, 16536);
    gate.SetValue(CGate::CloseLevel, 16536);
    gate.SetValue(CGate::OutSpeed, 8192);
    gate.SetValue(CGate::EffectMix, 256);
    auto block = MakeConstantBlock(2048, 10000, -10000);
    gate.Reset();
    gate.Process(block);
    EXPECT_EQ((*block)[254], 10000);
    EXPECT_EQ((*block)[255], -9994); // gain 65503
    EXPECT_EQ((*block)[256], 9990);  // gain 65471
    EXPECT_EQ((*block)[2301], -4);   // gain 31
    EXPECT_EQ((*block)[2302], 0);    // limited to 0
    EXPECT_EQ((*block)[4095], 0);
}

TEST(Gate, SlowestOutSpeedMovesOneStepEvery256Samples)
{
    // Out speed 1: the accumulator goes negative once per 256 samples and the gain drops by 1.
    // A spike of 32767 scaled by 65536 - d shows 32767 - d / 2 truncated, so the drop from d = 2
    // to d = 3 is the first one visible, and it must come exactly 512 samples after closing.
    CGate gate;
    gate.SetValue(CGate::OpenLevel, 16536);
    gate.SetValue(CGate::CloseLevel, 16536);
    gate.SetValue(CGate::EffectMix, 256);
    Samples input(4096, 0);
    for (int spike : {255, 766, 767})
        input[spike] = 32767;
    const Samples out = RunEffect(gate, input);
    EXPECT_EQ(out[255], 32766); // closed at this sample: d = 1
    EXPECT_EQ(out[766], 32766); // d = 2 since sample 511
    EXPECT_EQ(out[767], 32765); // d = 3
}

TEST(Gate, OpeningFromSilenceAtFullSpeedTakes2048Samples)
{
    CGate gate;
    gate.SetValue(CGate::OpenLevel, 0);
    gate.SetValue(CGate::CloseLevel, 1);
    gate.SetValue(CGate::InSpeed, 8192);
    gate.SetValue(CGate::OutSpeed, 8192);
    gate.SetValue(CGate::EffectMix, 128);
    auto silence = MakeConstantBlock(2048, 0, 0);
    gate.Reset();
    gate.Process(silence);
    auto sound = MakeConstantBlock(2048, 10000, -10000);
    gate.Process(sound);
    // Closed at gain 0, mix 128 keeps half of the dry sound.
    EXPECT_EQ((*sound)[0], 5000);
    EXPECT_EQ((*sound)[254], 5000);
    EXPECT_EQ((*sound)[255], -5002);  // opened: gain 33
    EXPECT_EQ((*sound)[2301], -9997); // gain 65505
    EXPECT_EQ((*sound)[2302], 10000); // unity, 2048 samples after opening
    EXPECT_EQ((*sound)[4095], -10000);
}

TEST(Distortion, DrivesAndClipsThenQuietens)
{
    const struct
    {
        int32_t drive, quieten;
        int16_t input, expected;
    } cases[] = {
        {5000, 0, 2000, 32767},                               // 39062 clipped
        {5000, 0, -2000, -32768},                             // clipped on the negative side at -32768
        {5000, 0, -1, -19},                                   // -19.53 truncated toward zero
        {5000, 0, 1, 19},           {256, 0, -32768, -32768}, // unity drive
        {256, 128, -3, -1},                                   // quieten halves, truncating toward zero
        {5000, 128, -2000, -16384}, {5000, 256, 2000, 0},
    };
    for (const auto& c : cases)
    {
        CDistortion distortion;
        distortion.SetValue(CDistortion::Distort, c.drive);
        distortion.SetValue(CDistortion::Quieten, c.quieten);
        EXPECT_EQ(RunEffect(distortion, {c.input, 0}), (Samples{c.expected, 0}))
            << "drive " << c.drive << " quieten " << c.quieten << " input " << c.input;
    }
}

TEST(Quieten, ScalesByTheRemainingMix)
{
    const struct
    {
        int32_t mix;
        Samples expected;
    } cases[] = {
        {0, {-3, 3, -32768, 32767}},
        {128, {-1, 1, -16384, 16383}},
        {192, {0, 0, -8192, 8191}},
        {256, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        CQuieten quieten;
        quieten.SetValue(CQuieten::EffectMix, c.mix);
        EXPECT_EQ(RunEffect(quieten, {-3, 3, -32768, 32767}), c.expected) << "mix " << c.mix;
    }
}
