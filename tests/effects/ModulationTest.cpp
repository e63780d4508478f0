#include "EffectTestBlocks.h"
#include "effects/OscillatorTables.h"
#include "effects/modulation/CChorus.h"
#include "effects/modulation/CFlanger.h"
#include "effects/modulation/CPhaser.h"
#include "effects/modulation/CTremolo.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using Samples = std::vector<int16_t>;

namespace
{
class ModulationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitOscillatorTables(); }
};

// An interleaved block that is silent except for one frame.
Samples Impulse(int32_t frames, int32_t at, int16_t left, int16_t right)
{
    Samples samples(static_cast<size_t>(frames) * 2, 0);
    samples[static_cast<size_t>(at) * 2] = left;
    samples[static_cast<size_t>(at) * 2 + 1] = right;
    return samples;
}

// The frame at which a channel's only non-zero sample sits, or -1.
int32_t PeakFrame(const Samples& samples, int32_t channel)
{
    int32_t found = -1;
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += 2)
    {
        if (samples[i] != 0)
        {
            if (found >= 0)
                return -2;
            found = static_cast<int32_t>(i / 2);
        }
    }
    return found;
}

template <typename Effect> std::unique_ptr<CEffect> Make(std::vector<Setting> settings)
{
    auto effect = std::make_unique<Effect>();
    for (const Setting& setting : settings)
        effect->SetValue(setting.index, setting.value);
    return effect;
}
} // namespace

TEST_F(ModulationTest, ParameterTablesAndNames)
{
    const std::vector<std::string> monoStereo{"Mono", "Stereo"};
    const std::vector<std::string> waves{"Sine", "Triangle"};
    const std::vector<std::string> sign{"Normal", "Phase-inverted"};
    const struct
    {
        std::unique_ptr<CEffect> effect;
        std::string name;
        CEffect::ParameterTable table;
    } cases[] = {
        {std::make_unique<CChorus>(),
         "Chorus",
         {Row("Pre-delay L", 0, 44000), Row("Pre-delay R", 0, 44000), Row("Depth", 0, 512),
          Row("Speed", 1, 2048), Row("Effect mix", 0, 256), Row("Chorus type", 0, 1, monoStereo),
          Row("Waveform", 0, 1, waves)}},
        {std::make_unique<CFlanger>(),
         "Flanger",
         {Row("Pre-delay", 0, 44000), Row("Feedback", 0, 256), Row("Depth", 0, 512), Row("Speed", 1, 2048),
          Row("Effect mix", 0, 256), Row("Flanger type", 0, 1, monoStereo), Row("Waveform", 0, 1, waves),
          Row("Feedback", 0, 1, sign)}},
        {std::make_unique<CPhaser>(),
         "Phaser",
         {Row("Depth", 1, 512), Row("Speed", 1, 12800), Row("Feedback", 0, 230), Row("Base freq.", 100, 3000),
          Row("Effect mix", 0, 256), Row("Phaser type", 0, 1, monoStereo), Row("Feedback", 0, 1, sign)}},
        {std::make_unique<CTremolo>(),
         "Tremolo",
         {Row("Depth", 0, 32768), Row("Speed", 1, 2048), Row("Effect mix", 0, 256),
          Row("Tremolo type", 0, 1, monoStereo), Row("Waveform", 0, 1, waves)}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.effect->GetName(), c.name);
        EXPECT_EQ(c.effect->GetTable(), c.table) << c.name;
    }
}

TEST_F(ModulationTest, MixZeroOrNeutralSettingsLeaveTheBlockUnchanged)
{
    // Everything but the mix is set to move the sound as much as possible.
    const struct
    {
        const char* what;
        std::unique_ptr<CEffect> effect;
    } cases[] = {
        {"chorus mix 0", Make<CChorus>({{CChorus::PreDelayLeft, 300},
                                        {CChorus::Depth, 512},
                                        {CChorus::Speed, 2048},
                                        {CChorus::ChorusType, 1},
                                        {CChorus::Waveform, 1}})},
        {"flanger mix 0", Make<CFlanger>({{CFlanger::PreDelay, 20},
                                          {CFlanger::FeedbackAmount, 256},
                                          {CFlanger::Depth, 512},
                                          {CFlanger::Speed, 2048},
                                          {CFlanger::FlangerType, 1},
                                          {CFlanger::FeedbackSign, 1}})},
        {"phaser mix 0", Make<CPhaser>({{CPhaser::Depth, 512},
                                        {CPhaser::Speed, 12800},
                                        {CPhaser::FeedbackAmount, 230},
                                        {CPhaser::BaseFrequency, 3000},
                                        {CPhaser::PhaserType, 1},
                                        {CPhaser::FeedbackSign, 1}})},
        {"tremolo mix 0",
         Make<CTremolo>({{CTremolo::Depth, 32768}, {CTremolo::Speed, 2048}, {CTremolo::TremoloType, 1}})},
        {"chorus without delay or sweep",
         Make<CChorus>({{CChorus::EffectMix, 256}, {CChorus::Speed, 2048}, {CChorus::ChorusType, 1}})},
        {"tremolo depth 0", Make<CTremolo>({{CTremolo::EffectMix, 256}, {CTremolo::Speed, 2048}})},
    };
    const Samples input = NoisySamples(20000);
    for (const auto& c : cases)
        EXPECT_EQ(RunEffect(*c.effect, input), input) << c.what;
}

TEST_F(ModulationTest, ChorusPreDelayDelaysTheLeftChannelAndLengthensTheSound)
{
    CChorus chorus;
    chorus.SetValue(CChorus::PreDelayLeft, 100);
    chorus.SetValue(CChorus::EffectMix, 256);
    const Samples input = NoisySamples(400);
    const Samples out = RunEffect(chorus, input);

    for (int32_t frame = 0; frame < 100; ++frame)
        ASSERT_EQ(Left(out, frame), 0) << "frame " << frame;
    for (int32_t frame = 100; frame < 400; ++frame)
        ASSERT_EQ(Left(out, frame), Left(input, frame - 100)) << "frame " << frame;
    for (int32_t frame = 0; frame < 400; ++frame)
        ASSERT_EQ(Right(out, frame), Right(input, frame)) << "frame " << frame;

    EXPECT_EQ(chorus.GetOutputLength(44100), 44200);
    chorus.SetValue(CChorus::PreDelayRight, 44000);
    chorus.SetValue(CChorus::Depth, 512);
    EXPECT_EQ(chorus.GetOutputLength(1000), 45512);
}

TEST_F(ModulationTest, ChorusSweepStartsAtTheTableMidpoint)
{
    // At speed 1 the table index stays 0 for the first 256 frames, so an impulse at frame 0
    // comes out where the delay is still constant: the sine table gives 32767 * 100 >> 16 = 49,
    // the triangle 32768 * 100 >> 16 = 50. In stereo the right delay is depth - sweep.
    const struct
    {
        int32_t type, waveform, leftDelay, rightDelay;
    } cases[] = {
        {0, 0, 49, 49},
        {1, 0, 49, 51},
        {0, 1, 50, 50},
        {1, 1, 50, 50},
    };
    for (const auto& c : cases)
    {
        CChorus chorus;
        chorus.SetValue(CChorus::Depth, 100);
        chorus.SetValue(CChorus::EffectMix, 256);
        chorus.SetValue(CChorus::ChorusType, c.type);
        chorus.SetValue(CChorus::Waveform, c.waveform);
        const Samples out = RunEffect(chorus, Impulse(300, 0, 1000, -1000));
        EXPECT_EQ(PeakFrame(out, 0), c.leftDelay) << "type " << c.type << " waveform " << c.waveform;
        EXPECT_EQ(PeakFrame(out, 1), c.rightDelay) << "type " << c.type << " waveform " << c.waveform;
        EXPECT_EQ(Left(out, c.leftDelay), 1000);
        EXPECT_EQ(Right(out, c.rightDelay), -1000);
    }
}

TEST_F(ModulationTest, ChorusMixTruncatesTowardZero)
{
    // Half mix of -3 with a silent tap is -1.5: -1, where a shift would give -2.
    CChorus chorus;
    chorus.SetValue(CChorus::PreDelayLeft, 1);
    chorus.SetValue(CChorus::PreDelayRight, 1);
    chorus.SetValue(CChorus::EffectMix, 128);
    EXPECT_EQ(RunEffect(chorus, {-3, 3, 0, 0, 0, 0}), (Samples{-1, 1, -1, 1, 0, 0}));
}

TEST_F(ModulationTest, ChorusDelayLineWrapsAfterTwoSeconds)
{
    // The ring holds 88200 frames; a sound longer than that must keep its delay across the wrap.
    CChorus chorus;
    chorus.SetValue(CChorus::PreDelayLeft, 44000);
    chorus.SetValue(CChorus::PreDelayRight, 7);
    chorus.SetValue(CChorus::EffectMix, 256);
    const Samples input = NoisySamples(200000);
    const Samples out = RunEffect(chorus, input);
    for (int32_t frame = 44000; frame < 200000; ++frame)
        ASSERT_EQ(Left(out, frame), Left(input, frame - 44000)) << "frame " << frame;
    for (int32_t frame = 7; frame < 200000; ++frame)
        ASSERT_EQ(Right(out, frame), Right(input, frame - 7)) << "frame " << frame;
}

TEST_F(ModulationTest, FlangerWetLineFillsAtMixZero)
{
    // Depth 0 sweeps by 0, raised to 1: the wet signal is the input one frame late.
    CFlanger flanger;
    const Samples input = NoisySamples(50);
    EXPECT_EQ(RunEffect(flanger, input), input);
    const CDelayLine& wet = flanger.GetWetLine();
    EXPECT_EQ(wet[0], 0);
    EXPECT_EQ(wet[1], 0);
    for (int32_t sample = 2; sample < 100; ++sample)
        ASSERT_EQ(wet[sample], input[static_cast<size_t>(sample - 2)]) << "sample " << sample;
}

TEST_F(ModulationTest, FlangerFeedbackReadsTheWetLineNotTheOutput)
{
    // An impulse of 1024 at half mix and feedback 128, delay 1 frame. The wet signal halves on
    // every pass (512, 256, 128, ...); had the feedback read the mixed output, the third frame
    // would be built from 256 instead of 512.
    const struct
    {
        int32_t sign;
        Samples left;
    } cases[] = {
        {0, {512, 256, 128, 64, 32}},
        {1, {512, 256, -128, 64, -32}},
    };
    for (const auto& c : cases)
    {
        CFlanger flanger;
        flanger.SetValue(CFlanger::FeedbackAmount, 128);
        flanger.SetValue(CFlanger::EffectMix, 128);
        flanger.SetValue(CFlanger::FeedbackSign, c.sign);
        const Samples out = RunEffect(flanger, Impulse(5, 0, 1024, 0));
        for (int32_t frame = 0; frame < 5; ++frame)
        {
            EXPECT_EQ(Left(out, frame), c.left[static_cast<size_t>(frame)])
                << "sign " << c.sign << " frame " << frame;
            EXPECT_EQ(Right(out, frame), 0);
        }
    }
}

TEST_F(ModulationTest, FlangerRightFeedbackTapRunsAgainstTheLeftInBothTypes)
{
    // Mono, depth 100, sine at speed 1: both input taps sit 49 frames back, so the first wet
    // sample (1000 * 128 / 256 = 500) appears at frame 49 in both channels. Its echo returns
    // through the feedback taps: 49 frames later on the left, 100 - 49 = 51 on the right.
    CFlanger flanger;
    flanger.SetValue(CFlanger::FeedbackAmount, 128);
    flanger.SetValue(CFlanger::Depth, 100);
    flanger.SetValue(CFlanger::EffectMix, 256);
    const Samples out = RunEffect(flanger, Impulse(120, 0, 1000, 1000));
    EXPECT_EQ(Left(out, 49), 500);
    EXPECT_EQ(Right(out, 49), 500);
    EXPECT_EQ(Left(out, 98), 250);
    EXPECT_EQ(Right(out, 98), 0);
    EXPECT_EQ(Left(out, 100), 0);
    EXPECT_EQ(Right(out, 100), 250);
}

TEST_F(ModulationTest, FlangerStereoRunsTheRightDelayAgainstTheLeft)
{
    // Sine at speed 1: sweep 49 for the first 256 frames; stereo puts the right input tap at
    // 20 + 100 - 49.
    const struct
    {
        int32_t type, leftDelay, rightDelay;
    } cases[] = {{0, 69, 69}, {1, 69, 71}};
    for (const auto& c : cases)
    {
        CFlanger flanger;
        flanger.SetValue(CFlanger::PreDelay, 20);
        flanger.SetValue(CFlanger::Depth, 100);
        flanger.SetValue(CFlanger::EffectMix, 256);
        flanger.SetValue(CFlanger::FlangerType, c.type);
        const Samples out = RunEffect(flanger, Impulse(300, 0, 1000, 1000));
        EXPECT_EQ(PeakFrame(out, 0), c.leftDelay) << "type " << c.type;
        EXPECT_EQ(PeakFrame(out, 1), c.rightDelay) << "type " << c.type;
    }
    CFlanger flanger;
    flanger.SetValue(CFlanger::PreDelay, 20);
    flanger.SetValue(CFlanger::Depth, 512);
    EXPECT_EQ(flanger.GetOutputLength(1000), 1532);
}

TEST_F(ModulationTest, TremoloFollowsTheSineThroughAPeriod)
{
    // Speed 2048 moves the table index by 8 per frame. Input -32768 makes the output the negated
    // gain exactly: 32768 - (table * 32768 >> 16).
    CTremolo tremolo;
    tremolo.SetValue(CTremolo::Depth, 32768);
    tremolo.SetValue(CTremolo::Speed, 2048);
    tremolo.SetValue(CTremolo::EffectMix, 256);
    const Samples out = RunEffect(tremolo, Samples(2 * 11000, -32768));
    const struct
    {
        int32_t frame, output;
    } cases[] = {
        {0, -16385},                 // table 32767: the first frame is scaled by 16385/32768
        {1, -16372},                 // table 32792
        {2048, -1},                  // peak 65534: nearly silent
        {4096, -16385},              // table 32766
        {6144, -32768},              // trough 0: unity
        {8192, -16385},              // the 24-bit phase has wrapped to 0
        {8193, -16372}, {10240, -1}, // the second peak
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Left(out, c.frame), c.output) << "frame " << c.frame;
        EXPECT_EQ(Right(out, c.frame), c.output) << "frame " << c.frame;
    }
}

TEST_F(ModulationTest, StereoTremoloGainsSumToUnity)
{
    for (int32_t waveform : {0, 1})
    {
        CTremolo tremolo;
        tremolo.SetValue(CTremolo::Depth, 32768);
        tremolo.SetValue(CTremolo::Speed, 2000);
        tremolo.SetValue(CTremolo::EffectMix, 256);
        tremolo.SetValue(CTremolo::TremoloType, 1);
        tremolo.SetValue(CTremolo::Waveform, waveform);
        const int32_t frames = 20000;
        const Samples out = RunEffect(tremolo, Samples(2 * frames, -32768));
        bool moved = false;
        for (int32_t frame = 0; frame < frames; ++frame)
        {
            ASSERT_EQ(Left(out, frame) + Right(out, frame), -32768)
                << "waveform " << waveform << " frame " << frame;
            moved = moved || Left(out, frame) != Right(out, frame);
        }
        EXPECT_TRUE(moved);
    }
}

TEST_F(ModulationTest, TremoloMixTruncatesTowardZero)
{
    // Depth 32768, first frame: gain 16385. x = -5: t = -81925 / 32768 = -2 (a shift would give
    // -3); half mix: (-256 - 640) / 256 = -3 (-3.5 truncated, not -4). x = 5 mirrors it.
    CTremolo tremolo;
    tremolo.SetValue(CTremolo::Depth, 32768);
    tremolo.SetValue(CTremolo::EffectMix, 128);
    EXPECT_EQ(RunEffect(tremolo, {-5, 5}), (Samples{-3, 3}));
}

TEST_F(ModulationTest, PhaserCoefficientAtTheBaseFrequency)
{
    // The first sweep step multiplies w0 = f * pi / 44100 once, so w sits just above it.
    const struct
    {
        int32_t base, coefficient;
    } cases[] = {{100, 252}, {3000, 165}};
    for (const auto& c : cases)
    {
        CPhaser phaser;
        phaser.SetValue(CPhaser::BaseFrequency, c.base);
        RunEffect(phaser, {0, 0});
        EXPECT_EQ(phaser.GetCoefficient(0), c.coefficient) << c.base << " Hz";
        EXPECT_EQ(phaser.GetCoefficient(1), c.coefficient) << c.base << " Hz";
    }
}

TEST_F(ModulationTest, PhaserAllPassChainAndFeedback)
{
    // Coefficient 252 throughout. The four stages take 10000 to 9387 at once; the next frames
    // carry the stages' memories, and the feedback adds F * (stage-4 output) / 256 at the input.
    const struct
    {
        int32_t feedback, sign, mix;
        Samples left;
    } cases[] = {
        {0, 0, 256, {9387, -1183, -1107, -1034, -964, -897}},
        {128, 0, 256, {9387, 3219, -159, -1825, -2482, -2573}},
        {128, 1, 256, {9387, -5590, 2069, -1818, 183, -817}},
        {128, 0, 128, {9693, 1609, -79, -912, -1241, -1286}},
    };
    for (const auto& c : cases)
    {
        CPhaser phaser;
        phaser.SetValue(CPhaser::FeedbackAmount, c.feedback);
        phaser.SetValue(CPhaser::FeedbackSign, c.sign);
        phaser.SetValue(CPhaser::EffectMix, c.mix);
        const Samples out = RunEffect(phaser, Impulse(6, 0, 10000, 10000));
        for (int32_t frame = 0; frame < 6; ++frame)
        {
            EXPECT_EQ(Left(out, frame), c.left[static_cast<size_t>(frame)])
                << "feedback " << c.feedback << " sign " << c.sign << " mix " << c.mix << " frame " << frame;
            EXPECT_EQ(Right(out, frame), Left(out, frame)) << "mono channels differ at frame " << frame;
        }
    }
}

TEST_F(ModulationTest, PhaserOutputIsClamped)
{
    // At DC the four all-passes pass the signal unchanged, so feedback 230 settles near
    // 20000 * 256 / 26, far beyond 16 bits; phase-inverted feedback settles inside them.
    const struct
    {
        int16_t input;
        int32_t sign;
        int16_t settled;
    } cases[] = {{20000, 0, 32767}, {-20000, 0, -32768}, {20000, 1, 10506}};
    for (const auto& c : cases)
    {
        CPhaser phaser;
        phaser.SetValue(CPhaser::FeedbackAmount, 230);
        phaser.SetValue(CPhaser::FeedbackSign, c.sign);
        phaser.SetValue(CPhaser::EffectMix, 256);
        const Samples out = RunEffect(phaser, Samples(2 * 20000, c.input));
        EXPECT_EQ(out[out.size() - 2], c.settled) << "input " << c.input << " sign " << c.sign;
        EXPECT_EQ(out[out.size() - 1], c.settled) << "input " << c.input << " sign " << c.sign;
    }
}

TEST_F(ModulationTest, PhaserSweepsEvery64FramesAndStereoStartsAtTheTop)
{
    // Depth 512 (ratio 4) from 1000 Hz at top speed. The left channel rises from the bottom
    // (the coefficient falls), the right falls from the top; the values change only at frames
    // 0, 64, 128.
    CPhaser phaser;
    phaser.SetValue(CPhaser::Depth, 512);
    phaser.SetValue(CPhaser::Speed, 12800);
    phaser.SetValue(CPhaser::BaseFrequency, 1000);
    phaser.SetValue(CPhaser::PhaserType, 1);
    phaser.Reset();
    const struct
    {
        int32_t frames, left, right;
    } steps[] = {{1, 214, 159}, {63, 214, 159}, {1, 206, 174}, {64, 196, 186}};
    for (const auto& step : steps)
    {
        auto block = MakeConstantBlock(step.frames, 0, 0);
        phaser.Process(block);
        EXPECT_EQ(phaser.GetCoefficient(0), step.left);
        EXPECT_EQ(phaser.GetCoefficient(1), step.right);
    }
    // A changed setting starts the sweep again from the bottom.
    phaser.SetValue(CPhaser::FeedbackAmount, 10);
    auto block = MakeConstantBlock(1, 0, 0);
    phaser.Process(block);
    EXPECT_EQ(phaser.GetCoefficient(0), 214);
    EXPECT_EQ(phaser.GetCoefficient(1), 159);
}

TEST_F(ModulationTest, PhaserSweepTurnsAtBothEnds)
{
    // Over many periods the coefficient must stay within one step beyond the swept band rather
    // than run away: 3000 Hz at ratio 4 spans w = 0.214 .. 0.855.
    CPhaser phaser;
    phaser.SetValue(CPhaser::Depth, 512);
    phaser.SetValue(CPhaser::Speed, 12800);
    phaser.SetValue(CPhaser::BaseFrequency, 3000);
    phaser.Reset();
    int32_t lowest = 256;
    int32_t highest = -256;
    for (int i = 0; i < 2000; ++i)
    {
        auto block = MakeConstantBlock(64, 0, 0);
        phaser.Process(block);
        lowest = std::min(lowest, phaser.GetCoefficient(0));
        highest = std::max(highest, phaser.GetCoefficient(0));
    }
    EXPECT_EQ(lowest, 17);
    EXPECT_EQ(highest, 179);
}

TEST_F(ModulationTest, StateCarriesOverBetweenCallsAndResetClearsIt)
{
    // The drum sound resets before every pass; without a reset an effect carries on where it
    // stopped, so one block processed in two calls equals the block processed at once.
    const std::function<std::unique_ptr<CEffect>()> makers[] = {
        []
        {
            return Make<CChorus>({{CChorus::PreDelayLeft, 40},
                                  {CChorus::Depth, 300},
                                  {CChorus::Speed, 900},
                                  {CChorus::EffectMix, 200},
                                  {CChorus::ChorusType, 1}});
        },
        []
        {
            return Make<CFlanger>({{CFlanger::PreDelay, 5},
                                   {CFlanger::FeedbackAmount, 200},
                                   {CFlanger::Depth, 200},
                                   {CFlanger::Speed, 700},
                                   {CFlanger::EffectMix, 180},
                                   {CFlanger::FlangerType, 1}});
        },
        []
        {
            return Make<CPhaser>({{CPhaser::Depth, 400},
                                  {CPhaser::Speed, 9000},
                                  {CPhaser::FeedbackAmount, 150},
                                  {CPhaser::BaseFrequency, 700},
                                  {CPhaser::EffectMix, 256},
                                  {CPhaser::PhaserType, 1}});
        },
        []
        {
            return Make<CTremolo>({{CTremolo::Depth, 30000},
                                   {CTremolo::Speed, 1500},
                                   {CTremolo::EffectMix, 256},
                                   {CTremolo::Waveform, 1}});
        },
    };
    const Samples input = NoisySamples(3000);
    for (const auto& make : makers)
    {
        auto whole = make();
        const Samples expected = RunEffect(*whole, input);

        auto split = make();
        const size_t half = 2 * 1237;
        auto first = MakeStereoBlock(Samples(input.begin(), input.begin() + static_cast<ptrdiff_t>(half)));
        auto second = MakeStereoBlock(Samples(input.begin() + static_cast<ptrdiff_t>(half), input.end()));
        split->Reset();
        split->Process(first);
        split->Process(second);
        Samples joined = SamplesOf(*first);
        const Samples rest = SamplesOf(*second);
        joined.insert(joined.end(), rest.begin(), rest.end());
        EXPECT_EQ(joined, expected) << whole->GetName();

        // A second pass after a reset starts from silence again.
        EXPECT_NE(expected, input) << whole->GetName();
        EXPECT_EQ(RunEffect(*split, input), expected) << whole->GetName();
    }
}
