#include "EffectTestBlocks.h"
#include "effects/delay/CDelay.h"
#include "effects/delay/CSurround.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using Samples = std::vector<int16_t>;

namespace
{
// Noise followed by silence, the way the drum sound pads a block for the effect's tail.
Samples NoiseThenSilence(int32_t noiseFrames, int32_t silentFrames)
{
    Samples samples = NoisySamples(noiseFrames);
    samples.resize(samples.size() + static_cast<size_t>(silentFrames) * 2, 0);
    return samples;
}

CDelay MakeDelay(int32_t left, int32_t right, int32_t feedback, int32_t mix)
{
    CDelay delay;
    delay.SetValue(CDelay::DelayLeft, left);
    delay.SetValue(CDelay::DelayRight, right);
    delay.SetValue(CDelay::FeedbackAmount, feedback);
    delay.SetValue(CDelay::EffectMix, mix);
    return delay;
}
} // namespace

TEST(Delay, ParameterTablesAndNames)
{
    const std::vector<std::string> sign{"Normal", "Phase-inverted"};
    const CEffect::ParameterTable delayTable{
        {"Delay L", 10, 65436, 10, {}},
        {"Delay R", 10, 65436, 10, {}},
        {"Feedback", 0, 230, 0, {}},
        {"Effect mix", 0, 256, 0, {}},
        {"Delay type", 0, 1, 0, {"Normal", "Crossed"}},
        {"Phase", 0, 1, 0, {"Normal", "Inverted"}},
        {"Feedback", 0, 1, 0, sign},
    };
    CDelay delay;
    EXPECT_EQ(delay.GetName(), "Delay");
    EXPECT_EQ(delay.GetTable(), delayTable);

    CSurround surround;
    EXPECT_EQ(surround.GetName(), "Surround (invert R)");
    EXPECT_EQ(surround.GetTable(), (CEffect::ParameterTable{{"Effect level", 0, 256, 0, {}}}));
}

TEST(Delay, NewDelayLeavesTheSoundUnchangedAndAsksForItsDelay)
{
    CDelay delay;
    const Samples input = NoisySamples(5000);
    EXPECT_EQ(RunEffect(delay, input), input);
    EXPECT_EQ(delay.GetOutputLength(5000), 5010);
}

TEST(Delay, FullMixIsTheInputOneDelayLater)
{
    // Different delays per side catch taps that drift between the channels or mix them up.
    const struct
    {
        int32_t left, right;
    } cases[] = {{100, 100}, {100, 37}, {10, 65436}};
    for (const auto& c : cases)
    {
        CDelay delay = MakeDelay(c.left, c.right, 0, 256);
        const int32_t noise = 1000;
        const int32_t frames = noise + std::max(c.left, c.right);
        const Samples input = NoiseThenSilence(noise, frames - noise);
        const Samples out = RunEffect(delay, input);
        for (int32_t frame = 0; frame < frames; ++frame)
        {
            ASSERT_EQ(Left(out, frame), frame < c.left ? 0 : Left(input, frame - c.left))
                << "delays " << c.left << "/" << c.right << " frame " << frame;
            ASSERT_EQ(Right(out, frame), frame < c.right ? 0 : Right(input, frame - c.right))
                << "delays " << c.left << "/" << c.right << " frame " << frame;
        }
    }
}

TEST(Delay, CrossedSwapsTheChannels)
{
    CDelay delay = MakeDelay(30, 70, 0, 256);
    delay.SetValue(CDelay::DelayType, 1);
    const Samples input = NoiseThenSilence(500, 70);
    const Samples out = RunEffect(delay, input);
    for (int32_t frame = 0; frame < 570; ++frame)
    {
        ASSERT_EQ(Left(out, frame), frame < 30 ? 0 : Right(input, frame - 30)) << "frame " << frame;
        ASSERT_EQ(Right(out, frame), frame < 70 ? 0 : Left(input, frame - 70)) << "frame " << frame;
    }
}

TEST(Delay, EchoesFeedBackWithTheirSigns)
{
    // An impulse of 1001 echoing every 10 frames at feedback 128. The feedback term is shifted,
    // so -1001 * 128 >> 8 is -501, not -500; "Inverted" negates each echo after the feedback is
    // added, so the inverted output feeds back in turn.
    const struct
    {
        int32_t phase, feedbackSign;
        int16_t echoes[3];
    } cases[] = {
        {0, 0, {1001, 500, 250}},
        {0, 1, {1001, -501, 250}},
        {1, 0, {-1001, 501, -250}},
        {1, 1, {-1001, -500, -250}},
    };
    for (const auto& c : cases)
    {
        CDelay delay = MakeDelay(10, 10, 128, 256);
        delay.SetValue(CDelay::Phase, c.phase);
        delay.SetValue(CDelay::FeedbackSign, c.feedbackSign);
        Samples input(2 * 40, 0);
        input[0] = 1001;
        const Samples out = RunEffect(delay, input);
        for (int32_t frame = 0; frame < 40; ++frame)
        {
            const int16_t expected = frame % 10 == 0 && frame > 0 ? c.echoes[frame / 10 - 1] : 0;
            EXPECT_EQ(Left(out, frame), expected)
                << "phase " << c.phase << " feedback sign " << c.feedbackSign << " frame " << frame;
            EXPECT_EQ(Right(out, frame), 0);
        }
    }
}

TEST(Delay, MixShiftsRatherThanDivides)
{
    // Half of -3 with a silent echo: -384 >> 8 is -2 (a division would give -1).
    CDelay delay = MakeDelay(10, 10, 0, 128);
    EXPECT_EQ(RunEffect(delay, {-3, 3}), (Samples{-2, 1}));
}

TEST(Delay, EchoSumIsClampedAndTheClampedValueFedBack)
{
    // Impulses of +-30000 at frames 0 and 10, delay 10, feedback 230. At frame 20 the echo is
    // 30000 + (230 * 30000 >> 8) = 56953, clamped; at frame 30 the clamped output feeds back:
    // 230 * 32767 >> 8 = 29439 and 230 * -32768 >> 8 = -29440.
    CDelay delay = MakeDelay(10, 10, 230, 256);
    Samples input(2 * 31, 0);
    for (int32_t frame : {0, 10})
    {
        input[static_cast<size_t>(frame) * 2] = 30000;
        input[static_cast<size_t>(frame) * 2 + 1] = -30000;
    }
    const Samples out = RunEffect(delay, input);
    EXPECT_EQ(Left(out, 10), 30000);
    EXPECT_EQ(Right(out, 10), -30000);
    EXPECT_EQ(Left(out, 20), 32767);
    EXPECT_EQ(Right(out, 20), -32768);
    EXPECT_EQ(Left(out, 30), 29439);
    EXPECT_EQ(Right(out, 30), -29440);
}

TEST(Delay, RingWrapsAndPositionCarriesOver)
{
    // 65536 frames fit the ring; a longer sound keeps its delay across the wrap, also when it
    // arrives in two calls without a reset in between.
    CDelay whole = MakeDelay(65436, 1000, 0, 256);
    const Samples input = NoisySamples(150000);
    const Samples out = RunEffect(whole, input);
    for (int32_t frame = 65436; frame < 150000; ++frame)
        ASSERT_EQ(Left(out, frame), Left(input, frame - 65436)) << "frame " << frame;
    for (int32_t frame = 1000; frame < 150000; ++frame)
        ASSERT_EQ(Right(out, frame), Right(input, frame - 1000)) << "frame " << frame;

    CDelay split = MakeDelay(65436, 1000, 200, 180);
    const Samples expected = RunEffect(split, input);
    const auto half = static_cast<ptrdiff_t>(2 * 70001);
    auto first = MakeStereoBlock(Samples(input.begin(), input.begin() + half));
    auto second = MakeStereoBlock(Samples(input.begin() + half, input.end()));
    split.Reset();
    split.Process(first);
    split.Process(second);
    Samples joined = SamplesOf(*first);
    const Samples rest = SamplesOf(*second);
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(RunEffect(split, input), expected) << "a reset must start from silence";
}

TEST(Delay, DelaysBeyondTheRingStayInsideIt)
{
    // A damaged song file can carry any delay; the tap wraps into the ring instead of reading
    // outside it, so 200000 frames act as 200000 mod 65536 = 3392.
    CDelay delay = MakeDelay(200000, 10, 0, 256);
    const Samples input = NoisySamples(5000);
    const Samples out = RunEffect(delay, input);
    for (int32_t frame = 3392; frame < 5000; ++frame)
        ASSERT_EQ(Left(out, frame), Left(input, frame - 3392)) << "frame " << frame;
}

TEST(Delay, OutputLengthCoversTheEchoes)
{
    // The tail is the longer delay times ln(1/256) / ln(f / 256), truncated.
    const struct
    {
        int32_t left, right, feedback, frames, expected;
    } cases[] = {
        {10, 10, 0, 0, 10},
        {100, 2000, 0, 500, 2500},
        {1000, 1000, 128, 44100, 44100 + 1000 + 8000},
        {1000, 500, 128, 0, 9000},
        {2000, 100, 64, 0, 10000},    // ln(1/4): four delays more
        {10, 10, 1, 0, 20},           // ln(1/256): one delay more
        {1000, 1000, 200, 0, 23462},  // 1000 * 22.4621...
        {65436, 10, 230, 0, 3453489}, // the longest tail
        {1000, 1000, -128, 0, 9000},  // a negative amount decays like its magnitude
    };
    for (const auto& c : cases)
    {
        const CDelay delay = MakeDelay(c.left, c.right, c.feedback, 0);
        EXPECT_EQ(delay.GetOutputLength(c.frames), c.expected)
            << c.left << "/" << c.right << " feedback " << c.feedback;
    }
    // Echoes that never die away ask for the most there is; the drum sound caps and fades it.
    for (int32_t feedback : {256, 300})
        EXPECT_EQ(MakeDelay(1000, 1000, feedback, 0).GetOutputLength(100),
                  std::numeric_limits<int32_t>::max());
}

TEST(Surround, ScalesAndInvertsTheRightChannelOnly)
{
    const Samples input{1000, 1000, -3, -3, 32767, 32767, -32768, -32768};
    const struct
    {
        int32_t level;
        Samples expected;
    } cases[] = {
        {0, input},
        {64, {1000, 500, -3, -1, 32767, 16383, -32768, -16384}},
        {128, {1000, 0, -3, 0, 32767, 0, -32768, 0}},
        {200, {1000, -562, -3, 1, 32767, -18431, -32768, 18432}},
        // Inverting -32768 gives 32768, which is kept at 32767 instead of wrapping to -32768.
        {256, {1000, -1000, -3, 3, 32767, -32767, -32768, 32767}},
    };
    for (const auto& c : cases)
    {
        CSurround surround;
        surround.SetValue(CSurround::EffectLevel, c.level);
        EXPECT_EQ(RunEffect(surround, input), c.expected) << "level " << c.level;
    }
}
