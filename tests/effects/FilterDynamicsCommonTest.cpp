#include "EffectTestBlocks.h"
#include "effects/dynamics/CCompressor.h"
#include "effects/dynamics/CDistortion.h"
#include "effects/dynamics/CExpander.h"
#include "effects/dynamics/CGate.h"
#include "effects/dynamics/CQuieten.h"
#include "effects/filters/CBandFilter.h"
#include "effects/filters/CEQ.h"
#include "effects/filters/CFilter.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
struct EffectCase
{
    const char* label;
    std::function<std::unique_ptr<CEffect>()> create;
    // Settings that change the sound strongly once the mix is raised.
    std::vector<Setting> active;
    int mixIndex;
};

template <class T> std::function<std::unique_ptr<CEffect>()> Factory()
{
    return [] { return std::make_unique<T>(); };
}

const std::vector<EffectCase>& MixedEffects()
{
    static const std::vector<EffectCase> cases = {
        {"filter", Factory<CFilter>(), {{0, 30}, {1, 200}, {3, 1}, {4, 1}}, CFilter::EffectMix},
        {"band filter", Factory<CBandFilter>(), {{0, 20}, {1, 180}}, CBandFilter::EffectMix},
        {"EQ", Factory<CEQ>(), {{0, 40}, {1, 220}, {2, 90}, {3, 10}, {5, 1}}, CEQ::EffectMix},
        {"compressor",
         Factory<CCompressor>(),
         {{0, 100}, {1, 2000}, {2, 8000}, {3, 200}},
         CCompressor::EffectMix},
        {"expander",
         Factory<CExpander>(),
         {{0, 16000}, {1, 16536}, {2, 300000}, {3, 256}},
         CExpander::EffectMix},
        {"gate", Factory<CGate>(), {{0, 16536}, {1, 16536}, {2, 8192}, {3, 8192}}, CGate::EffectMix},
        {"quieten", Factory<CQuieten>(), {}, CQuieten::EffectMix},
    };
    return cases;
}

std::unique_ptr<CEffect> MakeActive(const EffectCase& c, int32_t mix)
{
    std::unique_ptr<CEffect> effect = c.create();
    for (const Setting& setting : c.active)
        effect->SetValue(setting.index, setting.value);
    effect->SetValue(c.mixIndex, mix);
    return effect;
}
} // namespace

TEST(FilterAndDynamics, NewEffectsLeaveTheSoundUnchanged)
{
    const std::vector<int16_t> input = NoisySamples(1000);
    for (const auto& c : MixedEffects())
    {
        std::unique_ptr<CEffect> effect = c.create();
        EXPECT_EQ(RunEffect(*effect, input), input) << c.label;
    }
    // Distortion has no mix; at its minimum drive of 256 it is unity.
    CDistortion distortion;
    EXPECT_EQ(RunEffect(distortion, input), input) << "distortion";
}

TEST(FilterAndDynamics, MixZeroLeavesTheSoundUnchangedWhateverTheSettings)
{
    const std::vector<int16_t> input = NoisySamples(1000);
    for (const auto& c : MixedEffects())
    {
        // The same settings at full mix do change the sound, so mix 0 is what keeps it intact.
        EXPECT_NE(RunEffect(*MakeActive(c, 256), input), input) << c.label;
        EXPECT_EQ(RunEffect(*MakeActive(c, 0), input), input) << c.label;
    }
}

TEST(FilterAndDynamics, ResetMakesTheNextPassStartFromSilence)
{
    const std::vector<int16_t> input = NoisySamples(700);
    for (const auto& c : MixedEffects())
    {
        std::unique_ptr<CEffect> effect = MakeActive(c, 200);
        const std::vector<int16_t> first = RunEffect(*effect, input);
        EXPECT_EQ(RunEffect(*effect, input), first) << c.label;
    }
}

TEST(FilterAndDynamics, FiltersCarryTheirMemoryIntoTheNextBlockWithoutReset)
{
    // A drum rebuild always resets; without it the first output frame still holds the last
    // input of the previous block.
    CFilter filter;
    filter.SetValue(CFilter::LeftFrequency, 256);
    filter.SetValue(CFilter::RightFrequency, 256);
    filter.SetValue(CFilter::Channels, 1);
    filter.SetValue(CFilter::EffectMix, 256);
    auto first = MakeStereoBlock({1, 2, 3, 4});
    filter.Reset();
    filter.Process(first);
    auto second = MakeStereoBlock({5, 6, 7, 8});
    filter.Process(second);
    EXPECT_EQ(SamplesOf(*second), (std::vector<int16_t>{3, 4, 5, 6}));
}

TEST(FilterAndDynamics, EmptyAndMissingBlocksAreLeftAlone)
{
    for (const auto& c : MixedEffects())
    {
        std::unique_ptr<CEffect> effect = MakeActive(c, 256);
        std::unique_ptr<CAudioBlock> empty = CAudioBlock::Create(1, 0);
        CAudioBlock* before = empty.get();
        effect->Process(empty);
        EXPECT_EQ(empty.get(), before) << c.label;
        EXPECT_EQ(effect->GetOutputLength(1234), 1234) << c.label;
        std::unique_ptr<CAudioBlock> none;
        effect->Process(none);
        EXPECT_EQ(none, nullptr) << c.label;
    }
}

TEST(FilterAndDynamics, MonoBlocksAreOneChannel)
{
    // The drum sound only hands over stereo, but a mono block must not be read as stereo
    // frames: each sample is the previous one's successor on the left channel.
    CFilter filter;
    filter.SetValue(CFilter::LeftFrequency, 256);
    filter.SetValue(CFilter::EffectMix, 256);
    auto block = CAudioBlock::Create(0, 3);
    (*block)[0] = 10;
    (*block)[1] = -20;
    (*block)[2] = 30;
    filter.Reset();
    filter.Process(block);
    EXPECT_EQ(SamplesOf(*block), (std::vector<int16_t>{0, 10, -20}));
}
