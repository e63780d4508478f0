#include "sound/CSound.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kOneSecond = 44100;

CSampleBuffer MakeNoise(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    uint32_t seed = 7;
    for (int32_t i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        buffer[i] = StereoFrame{static_cast<int16_t>(seed >> 16), static_cast<int16_t>(seed >> 8)};
    }
    return buffer;
}

// Adds the window [0, count) of a one-second hit again and again, as the renderer does for a
// hit that rings through a block of that many frames. Steps of 0 take the constant-gain path;
// any other step ramps the gains once per 256 frames.
// The second argument picks the baseline mixing loop (1) or the widest the processor runs (0).
void MixWindow(benchmark::State& state, int32_t leftStep, int32_t rightStep)
{
    const auto count = static_cast<int32_t>(state.range(0));
    CSound::SetBaselineMix(state.range(1) != 0);
    CSound sound;
    sound.SetSample(MakeNoise(kOneSecond));
    sound.SetPan(100);
    std::vector<MixFrame> accumulator(static_cast<size_t>(count), MixFrame{0, 0});
    // Build the version outside the timing.
    sound.GetProcessedLength(120);

    for (auto _ : state)
    {
        sound.Mix(accumulator.data(), 0, 0, count, 64 << 16, leftStep, 64 << 16, rightStep, false, 120);
        benchmark::DoNotOptimize(accumulator.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count / kOneSecond, benchmark::Counter::kIsRate);
}

void BM_SoundMixConstantGains(benchmark::State& state)
{
    MixWindow(state, 0, 0);
}

void BM_SoundMixRampedGains(benchmark::State& state)
{
    MixWindow(state, 3, -2);
}
} // namespace

// 2756 frames is a sixteenth of a bar at 120 beats per minute, the playback thread's block.
BENCHMARK(BM_SoundMixConstantGains)
    ->ArgNames({"frames", "baseline"})
    ->ArgsProduct({{2756, kOneSecond}, {1, 0}});
BENCHMARK(BM_SoundMixRampedGains)
    ->ArgNames({"frames", "baseline"})
    ->ArgsProduct({{2756, kOneSecond}, {1, 0}});
