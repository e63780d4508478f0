/*
 * Checks what the effects build on: the audio block, the parameter table of the base class and the
 * shared oscillator tables. A small test effect supplies a known table, which the tests read,
 * change, copy and replace to pin down which parts of a row each operation touches. Two real
 * effects then run with tables shorter than they expect. The oscillator tests compare chosen
 * entries after initialisation, which may be called repeatedly and from several threads.
 */
#include "EffectTestBlocks.h"
#include "effects/CAudioBlock.h"
#include "effects/CEffect.h"
#include "effects/OscillatorTables.h"
#include "effects/dynamics/CGate.h"
#include "effects/filters/CFilter.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// A stand-in for a concrete effect: parameters are added in the constructor, as every class does.
class CTestEffect : public CEffect
{
public:
    // Parameters are numbered in the order they are added, so the 1 passed to AddChoice means
    // "Shape", whose range 0 to 2 fits its three choices. "Level" and "Depth" have minimums other
    // than 0, which tells starting at the minimum apart from starting at zero.
    CTestEffect()
    {
        AddParameter("Level", -10, 10);
        AddParameter("Shape", 0, 2);
        AddChoice(1, "Square");
        AddChoice(1, "Saw");
        AddChoice(1, "Noise");
        AddParameter("Depth", 5, 500);
    }
};
} // namespace

TEST(AudioBlock, HoldsInterleavedStereoAndStartsSilent)
{
    CAudioBlock stereo(1, 3);
    EXPECT_TRUE(stereo.IsStereo());
    EXPECT_EQ(stereo.GetFrameCount(), 3);
    // Three stereo frames hold two samples each, hence 6; the mono block below has as many samples
    // as frames.
    EXPECT_EQ(stereo.GetSampleCount(), 6);
    EXPECT_EQ(SamplesOf(stereo), std::vector<int16_t>(6, 0));

    // Any non-zero flag means stereo; only 0 is mono.
    CAudioBlock odd(-7, 2);
    EXPECT_TRUE(odd.IsStereo());
    EXPECT_EQ(odd.GetStereoFlag(), -7);
    CAudioBlock mono(0, 4);
    EXPECT_FALSE(mono.IsStereo());
    EXPECT_EQ(mono.GetSampleCount(), 4);
}

TEST(AudioBlock, CopyIsIndependent)
{
    auto original = MakeStereoBlock({1, 2, 3, 4});
    CAudioBlock copy(*original);
    copy[0] = 99;
    EXPECT_EQ(SamplesOf(*original), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(SamplesOf(copy), (std::vector<int16_t>{99, 2, 3, 4}));
}

TEST(Effect, BaseClassPassesSoundThroughAndKeepsLength)
{
    CEffect effect;
    EXPECT_EQ(effect.GetName(), "Effect Base Class");
    EXPECT_EQ(effect.GetParameterCount(), 0);
    // The last value is the largest int32_t, so any length calculation that went above its input
    // would overflow.
    for (int32_t frames : {0, 1, 44100, 2147483647})
        EXPECT_EQ(effect.GetOutputLength(frames), frames);

    auto block = MakeStereoBlock({5, -5, 32767, -32768});
    // Process receives the owning pointer itself and could put another block in it, so the address
    // is kept to show that the same block comes back.
    CAudioBlock* before = block.get();
    effect.Reset();
    effect.Process(block);
    EXPECT_EQ(block.get(), before);
    EXPECT_EQ(SamplesOf(*block), (std::vector<int16_t>{5, -5, 32767, -32768}));
}

TEST(Effect, NewParametersStartAtTheirMinimum)
{
    CTestEffect effect;
    ASSERT_EQ(effect.GetParameterCount(), 3);
    const struct
    {
        int index;
        const char* name;
        int32_t minimum, maximum;
        int choices;
    } expected[] = {{0, "Level", -10, 10, 0}, {1, "Shape", 0, 2, 3}, {2, "Depth", 5, 500, 0}};
    for (const auto& row : expected)
    {
        SCOPED_TRACE(row.name);
        int32_t minimum = 0, maximum = 0;
        effect.GetParameterRange(row.index, minimum, maximum);
        EXPECT_EQ(effect.GetParameterName(row.index), row.name);
        EXPECT_EQ(minimum, row.minimum);
        EXPECT_EQ(maximum, row.maximum);
        EXPECT_EQ(effect.GetValue(row.index), row.minimum);
        EXPECT_EQ(effect.GetChoiceCount(row.index), row.choices);
    }
    EXPECT_EQ(effect.GetChoiceName(1, 0), "Square");
    EXPECT_EQ(effect.GetChoiceName(1, 2), "Noise");
}

TEST(Effect, SetValueStoresOutOfRangeValuesUnchecked)
{
    CTestEffect effect;
    // 1000 lies above the maximum of 10 and -1 below the minimum of 5, yet both are stored as
    // given. Code that reads a value cannot rely on it being within range.
    effect.SetValue(0, 1000);
    effect.SetValue(2, -1);
    EXPECT_EQ(effect.GetValue(0), 1000);
    EXPECT_EQ(effect.GetValue(2), -1);
    EXPECT_EQ(effect.GetValue(1), 0);
    int32_t minimum = 0, maximum = 0;
    effect.GetParameterRange(0, minimum, maximum);
    EXPECT_EQ(maximum, 10);
}

TEST(Effect, CopyValuesCopiesValuesButNotNamesRangesOrChoices)
{
    CTestEffect source;
    source.SetValue(0, 7);
    source.SetValue(1, 2);
    source.SetValue(2, 321);

    CTestEffect target;
    // The edits are made on a local copy of the table and take effect on the target once
    // ReplaceTable is called.
    CEffect::ParameterTable renamed = target.GetTable();
    renamed[1].name = "Form";
    renamed[1].choices = {"A", "B", "C"};
    // Puts the source's 321 outside the target's range, which shows that copying does not clamp to
    // the target's limits.
    renamed[2].maximum = 50;
    target.ReplaceTable(renamed);

    target.CopyValues(source);
    EXPECT_EQ(target.GetValue(0), 7);
    EXPECT_EQ(target.GetValue(1), 2);
    EXPECT_EQ(target.GetValue(2), 321);
    EXPECT_EQ(target.GetParameterName(1), "Form");
    EXPECT_EQ(target.GetChoiceName(1, 2), "C");
    int32_t minimum = 0, maximum = 0;
    target.GetParameterRange(2, minimum, maximum);
    EXPECT_EQ(maximum, 50);
}

TEST(Effect, CopyValuesFromAShorterTableLeavesTheRestAlone)
{
    CTestEffect source;
    // The fields are name, minimum, maximum, value and choices, so the single row carries the
    // value 4.
    source.ReplaceTable({CEffect::Parameter{"Level", -10, 10, 4, {}}});
    CTestEffect target;
    // 99 differs from the starting value of 5, so a copy that reset the unmatched row would be
    // noticed.
    target.SetValue(2, 99);
    target.CopyValues(source);
    EXPECT_EQ(target.GetValue(0), 4);
    EXPECT_EQ(target.GetValue(1), 0);
    EXPECT_EQ(target.GetValue(2), 99);
}

TEST(Effect, ReplacedTableWinsOverTheConstructorsTable)
{
    CFilter filter;
    // Differs from the table built by the constructor in row count, name, range and choices, so
    // anything left over from the old table would show.
    CEffect::ParameterTable stored = {CEffect::Parameter{"Cutoff", 1, 9, 3, {"x", "y"}}};
    filter.ReplaceTable(stored);
    EXPECT_EQ(filter.GetParameterCount(), 1);
    EXPECT_EQ(filter.GetParameterName(0), "Cutoff");
    EXPECT_EQ(filter.GetValue(0), 3);
    EXPECT_EQ(filter.GetChoiceCount(0), 2);
    EXPECT_EQ(filter.GetTable(), stored);
}

TEST(Effect, EffectWithTooShortATableStillProcessesSafely)
{
    // A table from a file can lack rows the class reads; the missing ones act as at creation,
    // so the filter (mix missing, hence 0) and the gate leave the sound alone.
    const std::vector<int16_t> input = NoisySamples(600);
    CFilter filter;
    // At full mix a left frequency of 256 puts out each sample one frame late, so unchanged output
    // shows that the missing mix counts as 0.
    filter.ReplaceTable({CEffect::Parameter{"L Freq.", 0, 256, 256, {}}});
    EXPECT_EQ(RunEffect(filter, input), input);

    CGate gate;
    gate.ReplaceTable({});
    EXPECT_EQ(RunEffect(gate, input), input);
}

TEST(OscillatorTables, SineTableUsesTheWrittenStepConstant)
{
    InitOscillatorTables();
    const struct
    {
        int index;
        int32_t value;
    } expected[] = {{0, 32767},     {1, 32770},     {8192, 55936}, {16383, 65533}, {16384, 65534},
                    {16385, 65533}, {32768, 32766}, {49151, 0},    {49152, 0},     {65535, 32763}};
    // The values fit 32767 + 32767 * sin(angle) with the fraction dropped: index 8192 is an eighth
    // of a turn, and 32767 + 23169.8 gives 55936. At half a turn, index 32768, the result is 32766
    // and not 32767, because a sine even slightly below zero loses a whole unit when truncated.
    for (const auto& row : expected)
        EXPECT_EQ(SineTable[row.index], row.value) << "index " << row.index;
}

TEST(OscillatorTables, TriangleTableRisesFromTheMidpoint)
{
    InitOscillatorTables();
    const struct
    {
        int index;
        int32_t value;
    } expected[] = {{0, 32768},     {1, 32770}, {16383, 65534}, {16384, 65535}, {16385, 65533},
                    {32768, 32767}, {49151, 1}, {49152, 0},     {49153, 2},     {65535, 32766}};
    // Entries move by 2, except at the two turning points. From 65534 at index 16383 a full step
    // would give 65536, beyond 16 bits, so the peak is 65535; likewise 1 at index 49151 is
    // followed by 0. From the last entry, 32766, back to the first, 32768, is again a step of 2.
    for (const auto& row : expected)
        EXPECT_EQ(TriangleTable[row.index], row.value) << "index " << row.index;

    for (int i = 1; i < OscillatorTableSize; ++i)
    {
        const int32_t step = TriangleTable[i] - TriangleTable[i - 1];
        // Stops at the first bad index, since one wrong slope could otherwise report thousands of
        // failures.
        ASSERT_TRUE(step == 2 || step == -2 || (i == 16384 && step == 1) || (i == 49152 && step == -1))
            << "index " << i;
    }
}

TEST(OscillatorTables, ConcurrentInitialisationFillsOnce)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(InitOscillatorTables);
    // The tables may be read only after the joins, which order the threads' writes before the
    // checks; destroying a thread still joinable would also end the program.
    for (auto& thread : threads)
        thread.join();
    // One more call after the threads have finished must leave the same values that the
    // single-threaded tests expect.
    InitOscillatorTables();
    EXPECT_EQ(SineTable[16384], 65534);
    EXPECT_EQ(TriangleTable[65535], 32766);
}
