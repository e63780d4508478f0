#include "effects/CAudioBlock.h"
#include "effects/CEffectClassList.h"
#include "effects/OscillatorTables.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace
{
constexpr int32_t OneSecond = 44100;

// Every parameter half way through its range and choices at their last entry, so each effect
// runs its full path (stereo, high-pass, mix between dry and wet) rather than a shortcut.
std::unique_ptr<CEffect> MakeBusyEffect(const char* className)
{
    const CEffectClassList::Record* record = CEffectClassList::FindByName(className);
    std::unique_ptr<CEffect> effect = CEffectClassList::Create(*record);
    for (int i = 0; i < effect->GetParameterCount(); ++i)
    {
        int32_t minimum = 0, maximum = 0;
        effect->GetParameterRange(i, minimum, maximum);
        effect->SetValue(i, effect->GetChoiceCount(i) > 0 ? maximum : minimum + (maximum - minimum) / 2);
    }
    return effect;
}

std::unique_ptr<CAudioBlock> MakeDrumLikeBlock()
{
    auto block = CAudioBlock::Create(1, OneSecond);
    uint32_t seed = 1;
    for (int32_t i = 0; i < block->GetSampleCount(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Noise under a falling envelope: loud at the start like a hit, quiet at the end.
        const int32_t envelope = 32767 - i * 32767 / block->GetSampleCount();
        (*block)[i] = static_cast<int16_t>(static_cast<int16_t>(seed >> 16) * envelope / 32768);
    }
    return block;
}

// One rebuild of a one-second stereo sound: Reset, then Process, as a drum does it, for every
// effect class by its stored name. Frames per
// second is the reported item rate.
void ProcessOneSecond(benchmark::State& state, const char* className)
{
    // The modulation effects read the shared oscillator tables.
    InitOscillatorTables();
    std::unique_ptr<CEffect> effect = MakeBusyEffect(className);
    const std::unique_ptr<CAudioBlock> source = MakeDrumLikeBlock();
    std::unique_ptr<CAudioBlock> block = std::make_unique<CAudioBlock>(*source);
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
    state.SetItemsProcessed(state.iterations() * OneSecond);
}
} // namespace

BENCHMARK_CAPTURE(ProcessOneSecond, Filter, "CFilter")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, BandFilter, "CBandFilter")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, EQ, "CEQ")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Compressor, "CCompressor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Expander, "CExpander")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Gate, "CGate")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Distortion, "CDistortion")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Quieten, "CQuieten")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Chorus, "CChorus")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Flanger, "CFlanger")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Phaser, "CPhaser")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Tremolo, "CTremolo")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Delay, "CDelay")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessOneSecond, Surround, "CSurround")->Unit(benchmark::kMicrosecond);
