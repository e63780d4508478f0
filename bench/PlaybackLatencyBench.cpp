// Edit-to-ear latency of live playback: the time from an edit to the moment its first changed
// frame is heard, on a simulated clock and output, so the figures are exact and do not depend on
// this machine. The benchmark's own time is only what the simulation costs; the counters are the
// result: the worst and the mean over a spread of edit moments, in milliseconds. The device
// buffer is what the sound card's output asks for in each mode (512 frames in standard, the
// block size in low latency).

#include "engine/PlaybackTestSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <numeric>

namespace
{
void EditToEar(benchmark::State& state, PlaybackMode mode, int32_t deviceFrames)
{
    const auto tempo = static_cast<int32_t>(state.range(0));
    playbacktest::EditToEar result;
    for (auto _ : state)
        result = playbacktest::MeasureEditToEar(mode, tempo, deviceFrames, 12);
    if (result.framesToEar.empty())
    {
        state.SkipWithError("no edit was heard");
        return;
    }
    const int64_t worst = *std::max_element(result.framesToEar.begin(), result.framesToEar.end());
    const double mean = std::accumulate(result.framesToEar.begin(), result.framesToEar.end(), 0.0) /
                        static_cast<double>(result.framesToEar.size());
    state.counters["worst_ms"] = static_cast<double>(worst) / 44.1;
    state.counters["mean_ms"] = mean / 44.1;
    state.counters["block_frames"] = mode.latency == LatencyMode::Low ? mode.blockFrames : 0;
}

void StandardEditToEar(benchmark::State& state)
{
    EditToEar(state, PlaybackMode{}, 512);
}

void LowEditToEar(benchmark::State& state)
{
    const auto block = static_cast<int32_t>(state.range(1));
    EditToEar(state, PlaybackMode{LatencyMode::Low, block}, block);
}
} // namespace

BENCHMARK(StandardEditToEar)->Arg(60)->Arg(120)->Arg(240)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LowEditToEar)
    ->ArgsProduct({{60, 120, 240}, {64, 256, 1024}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
