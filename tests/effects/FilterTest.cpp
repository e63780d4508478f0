#include "EffectTestBlocks.h"
#include "effects/filters/CBandFilter.h"
#include "effects/filters/CEQ.h"
#include "effects/filters/CFilter.h"

#include <gtest/gtest.h>
#include <vector>

using Samples = std::vector<int16_t>;

TEST(Filter, FrequencyFullLowPassDelaysByOneFrame)
{
    for (int channels : {0, 1})
    {
        CFilter filter;
        filter.SetValue(CFilter::LeftFrequency, 256);
        filter.SetValue(CFilter::RightFrequency, 256);
        filter.SetValue(CFilter::EffectMix, 256);
        filter.SetValue(CFilter::Channels, channels);
        EXPECT_EQ(RunEffect(filter, {1000, -2000, -32768, 32767, 5, -5}),
                  (Samples{0, 0, 1000, -2000, -32768, 32767}))
            << "channels " << channels;
    }
}

TEST(Filter, LowPassTruncatesTowardZero)
{
    // k = 64, mix 128. A right shift would round the negative side one step further down; the
    // two channels must stay exact mirror images.
    CFilter filter;
    filter.SetValue(CFilter::LeftFrequency, 64);
    filter.SetValue(CFilter::RightFrequency, 64);
    filter.SetValue(CFilter::Channels, 1);
    filter.SetValue(CFilter::EffectMix, 128);
    EXPECT_EQ(RunEffect(filter, {-1000, 1000, -1000, 1000, 0, 0, 0, 0}),
              (Samples{-500, 500, -625, 625, -218, 218, -163, 163}));
}

TEST(Filter, HighPassAtFrequencyZeroPassesTheInput)
{
    CFilter filter;
    filter.SetValue(CFilter::EffectMix, 256);
    filter.SetValue(CFilter::FilterType, 1);
    const Samples input = NoisySamples(300);
    EXPECT_EQ(RunEffect(filter, input), input);
}

TEST(Filter, MonoModeFiltersRightWithTheLeftFrequency)
{
    const struct
    {
        int channels;
        Samples expected;
    } cases[] = {
        // Mono: both sides use "L Freq." 256, so the right side is delayed too.
        {0, {0, 0, 300, -300, 700, -700}},
        // Stereo: the right side uses "R Freq." 0 and its low-pass holds 0.
        {1, {0, 0, 300, 0, 700, 0}},
    };
    for (const auto& c : cases)
    {
        CFilter filter;
        filter.SetValue(CFilter::LeftFrequency, 256);
        filter.SetValue(CFilter::RightFrequency, 0);
        filter.SetValue(CFilter::EffectMix, 256);
        filter.SetValue(CFilter::Channels, c.channels);
        EXPECT_EQ(RunEffect(filter, {300, -300, 700, -700, 900, -900}), c.expected)
            << "channels " << c.channels;
    }
}

TEST(Filter, HighPassBeyondSixteenBitsKeepsTheLowBits)
{
    // At frequency 256 the high-pass is x minus the previous x: -32768 - 32767 = -65535 is
    // stored as 1, and 0 - (-32768) = 32768 as -32768.
    CFilter filter;
    filter.SetValue(CFilter::LeftFrequency, 256);
    filter.SetValue(CFilter::EffectMix, 256);
    filter.SetValue(CFilter::FilterType, 1);
    EXPECT_EQ(RunEffect(filter, {32767, 0, -32768, 0, 0, 0}), (Samples{32767, 0, 1, 0, -32768, 0}));
}

TEST(BandFilter, EqualFrequenciesGiveTheDifferenceOfTheDelayedLowPasses)
{
    // At 256 both stages are pure one-sample delays: out[n] = x[n-1] - x[n-2]. The wrap of
    // -32768 - 32767 lands on 1.
    CBandFilter band;
    band.SetValue(CBandFilter::MinFrequency, 256);
    band.SetValue(CBandFilter::MaxFrequency, 256);
    band.SetValue(CBandFilter::EffectMix, 256);
    EXPECT_EQ(RunEffect(band, {100, 32767, 300, -32768, 300, 0, 0, 0, 0, 0}),
              (Samples{0, 0, 100, 32767, 200, 1, 0, -32768, -300, 0}));
}

TEST(BandFilter, HalfCoefficientsTruncateTowardZeroOnBothChannels)
{
    CBandFilter band;
    band.SetValue(CBandFilter::MinFrequency, 128);
    band.SetValue(CBandFilter::MaxFrequency, 128);
    band.SetValue(CBandFilter::EffectMix, 256);
    EXPECT_EQ(RunEffect(band, {-1001, 1001, -1001, 1001, -1001, 1001, -1001, 1001}),
              (Samples{0, 0, -500, 500, -500, 500, -375, 375}));
}

TEST(BandFilter, LowerFrequencyZeroLeavesTheUpperLowPass)
{
    CBandFilter band;
    band.SetValue(CBandFilter::MaxFrequency, 256);
    band.SetValue(CBandFilter::EffectMix, 256);
    EXPECT_EQ(RunEffect(band, {10, -20, 30, -40, 0, 0}), (Samples{0, 0, 10, -20, 30, -40}));
}

TEST(EQ, ToneHalfHalvesWithTruncationTowardZero)
{
    for (int centre : {0, 77, 256})
    {
        CEQ eq;
        eq.SetValue(CEQ::LeftCentre, centre);
        eq.SetValue(CEQ::LeftTone, 128);
        eq.SetValue(CEQ::RightCentre, 256 - centre);
        eq.SetValue(CEQ::RightTone, 128);
        eq.SetValue(CEQ::Channels, 1);
        eq.SetValue(CEQ::EffectMix, 256);
        EXPECT_EQ(RunEffect(eq, {-3, 3, -32768, 32767, 1, -1, 0, 0}),
                  (Samples{-1, 1, -16384, 16383, 0, 0, 0, 0}))
            << "centre " << centre;
    }
}

TEST(EQ, ToneSelectsLowOrHighPartAndMonoCopiesTheLeftPair)
{
    const struct
    {
        const char* label;
        int channels;
        Samples expected;
    } cases[] = {
        // Left: centre 256 and tone 0 is the low part alone, a one-frame delay. Right in stereo:
        // centre 0 holds the low part at 0, so tone 256 gives the whole input.
        {"stereo", 1, {0, 400, 200, -800, -600, 1200}},
        {"mono", 0, {0, 0, 200, 400, -600, -800}},
    };
    for (const auto& c : cases)
    {
        CEQ eq;
        eq.SetValue(CEQ::LeftCentre, 256);
        eq.SetValue(CEQ::LeftTone, 0);
        eq.SetValue(CEQ::RightCentre, 0);
        eq.SetValue(CEQ::RightTone, 256);
        eq.SetValue(CEQ::EffectMix, 256);
        eq.SetValue(CEQ::Channels, c.channels);
        EXPECT_EQ(RunEffect(eq, {200, 400, -600, -800, 1000, 1200}), c.expected) << c.label;
    }
}

TEST(EQ, MixBlendsTonedAndDryWithTruncation)
{
    // Centre 256, tone 256: toned = x - previous x. Mix 64: (64 * toned + 192 * x) / 256.
    CEQ eq;
    eq.SetValue(CEQ::LeftCentre, 256);
    eq.SetValue(CEQ::LeftTone, 256);
    eq.SetValue(CEQ::RightCentre, 256);
    eq.SetValue(CEQ::RightTone, 256);
    eq.SetValue(CEQ::EffectMix, 64);
    // Frame 0: toned = x, output x. Frame 1: toned = -1001 - 1001 = -2002,
    // (64 * -2002 + 192 * -1001) / 256 = -1251.25 -> -1251; right mirrors it.
    EXPECT_EQ(RunEffect(eq, {1001, -1001, -1001, 1001}), (Samples{1001, -1001, -1251, 1251}));
}
