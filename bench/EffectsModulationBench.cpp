#include "effects/CAudioBlock.h"
#include "effects/OscillatorTables.h"
#include "effects/delay/CDelay.h"
#include "effects/delay/CSurround.h"
#include "effects/modulation/CChorus.h"
#include "effects/modulation/CFlanger.h"
#include "effects/modulation/CPhaser.h"
#include "effects/modulation/CTremolo.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace
{
constexpr int32_t OneSecondOfFrames = 44100;

// Every parameter half way through its range and every choice at its last entry (stereo,
// inverted), so the effect runs its full path with the mix between dry and wet.
template <typename Effect> std::unique_ptr<CEffect> MakeMidRangeEffect()
{
    auto effect = std::make_unique<Effect>();
    for (int i = 0; i < effect->GetParameterCount(); ++i)
    {
        int32_t minimum = 0, maximum = 0;
        effect->GetParameterRange(i, minimum, maximum);
        effect->SetValue(i, effect->GetChoiceCount(i) > 0 ? maximum : minimum + (maximum - minimum) / 2);
    }
    return effect;
}

// Noise under a falling envelope, loud at the start like a drum hit.
std::unique_ptr<CAudioBlock> MakeOneSecondHit()
{
    auto block = CAudioBlock::Create(1, OneSecondOfFrames);
    uint32_t seed = 7;
    for (int32_t i = 0; i < block->GetSampleCount(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const int32_t envelope = 32767 - i * 32767 / block->GetSampleCount();
        (*block)[i] = static_cast<int16_t>(static_cast<int16_t>(seed >> 16) * envelope / 32768);
    }
    return block;
}

// One rebuild of a one-second stereo sound as a drum does it: Reset, then Process. The item
// rate is frames per second.
template <typename Effect> void ProcessOneSecondHit(benchmark::State& state)
{
    InitOscillatorTables();
    std::unique_ptr<CEffect> effect = MakeMidRangeEffect<Effect>();
    const std::unique_ptr<CAudioBlock> source = MakeOneSecondHit();
    auto block = std::make_unique<CAudioBlock>(*source);
    for (auto _ : state)
    {
        state.PauseTiming();
        *block = *source;
        state.ResumeTiming();
        effect->Reset();
        effect->Process(block);
        benchmark::DoNotOptimize(block->Samples());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * OneSecondOfFrames);
}
} // namespace

BENCHMARK_TEMPLATE(ProcessOneSecondHit, CChorus)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ProcessOneSecondHit, CFlanger)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ProcessOneSecondHit, CPhaser)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ProcessOneSecondHit, CTremolo)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ProcessOneSecondHit, CDelay)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ProcessOneSecondHit, CSurround)->Unit(benchmark::kMicrosecond);
