// How fast the renderer turns a dense song into audio, as a multiple of real time.

#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <sys/resource.h>
#include <vector>

namespace
{
constexpr int32_t kDrums = 16;
constexpr int32_t kBars = 64;
constexpr int32_t kBar = 88200; // 4 beats at 120 beats per minute
constexpr int32_t kSampleFrames = 22050;

// Noise under a falling envelope, like a hit.
CSampleBuffer MakeHit(uint32_t seed)
{
    CSampleBuffer buffer;
    buffer.Allocate(kSampleFrames);
    for (int32_t i = 0; i < kSampleFrames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const int32_t envelope = 32767 - i * 32767 / kSampleFrames;
        const auto value = static_cast<int16_t>(static_cast<int16_t>(seed >> 16) * envelope / 32768);
        buffer[i] = {value, static_cast<int16_t>(-value)};
    }
    return buffer;
}

// Sixteen drums of half a second, each hit on every sixteenth of every one of 64 bars, with an
// envelope ramp on the track so that the ramped mixing path is part of the figure.
std::unique_ptr<CSong> MakeDenseSong()
{
    auto song = std::make_unique<CSong>();
    song->GetSounds().clear();
    for (int32_t drum = 0; drum < kDrums; ++drum)
        song->AddSound()->SetSample(MakeHit(static_cast<uint32_t>(drum) + 1));
    CPattern* pattern = song->GetPattern(0);
    pattern->EnsureLines();
    for (int32_t drum = 0; drum < kDrums; ++drum)
    {
        CBeat* root = pattern->GetLine(drum)->GetRoot();
        for (int32_t beat = 0; beat < 4; ++beat)
            for (int32_t sixteenth = 0; sixteenth < 4; ++sixteenth)
                root->GetChild(beat)->GetChild(sixteenth)->GetChild(0)->SetHit(1);
    }
    for (int32_t bar = 0; bar < kBars; ++bar)
        song->GetTrack(0)->SetPattern(bar, pattern);
    song->GetTrack(0)->GetEnvelope().SetPoint(0, 0, 200);
    song->GetTrack(0)->GetEnvelope().SetPoint(kBars - 1, 255, 256);
    song->SetSelectionEndBar(kBars);
    return song;
}

// Runs a benchmark on the baseline mixing loop when its "baseline" argument is 1, and on the
// widest variant the processor runs otherwise, so that one run times both side by side.
class MixVariantChoice
{
public:
    explicit MixVariantChoice(const benchmark::State& state, int argument)
    {
        CSound::SetBaselineMix(state.range(argument) != 0);
    }
    ~MixVariantChoice() { CSound::SetBaselineMix(false); }
    MixVariantChoice(const MixVariantChoice&) = delete;
    MixVariantChoice& operator=(const MixVariantChoice&) = delete;
};

void ReportRealTime(benchmark::State& state, int64_t framesPerIteration)
{
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(framesPerIteration) / 44100.0,
                                                      benchmark::Counter::kIsIterationInvariantRate);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(framesPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Whole bars, as the audio file writer renders them.
void BM_RenderDenseSongByBar(benchmark::State& state)
{
    const MixVariantChoice variant(state, 0);
    auto song = MakeDenseSong();
    CSampleBuffer bar;
    bar.Allocate(kBar);
    for (auto _ : state)
    {
        for (const SongPosition& p : song->GetPlayOrder())
        {
            benchmark::DoNotOptimize(song->MixBlock(bar, 0, p, 0, kBar, {}));
            benchmark::ClobberMemory();
        }
    }
    ReportRealTime(state, static_cast<int64_t>(kBars) * kBar);
}
BENCHMARK(BM_RenderDenseSongByBar)->ArgName("baseline")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Sixteenths of a bar, as playback renders them: the walk over the song is paid 16 times a bar.
void BM_RenderDenseSongBySixteenth(benchmark::State& state)
{
    const MixVariantChoice variant(state, 0);
    auto song = MakeDenseSong();
    CSampleBuffer block;
    block.Allocate(kBar / 16 + 1);
    for (auto _ : state)
    {
        for (const SongPosition& p : song->GetPlayOrder())
        {
            for (int32_t i = 0; i < 16; ++i)
            {
                const int32_t start = kBar * i / 16;
                const int32_t end = kBar * (i + 1) / 16;
                benchmark::DoNotOptimize(song->MixBlock(block, 0, p, start, end - start, {}));
                benchmark::ClobberMemory();
            }
        }
    }
    ReportRealTime(state, static_cast<int64_t>(kBars) * kBar);
}
BENCHMARK(BM_RenderDenseSongBySixteenth)->ArgName("baseline")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Fixed blocks, as low-latency playback renders them, with the envelope ramps of the whole bar.
// Besides the rate, the slowest single block is reported against the time the block lasts: the
// render must stay far inside that deadline.
void BM_RenderDenseSongInLowLatencyBlocks(benchmark::State& state)
{
    const auto blockFrames = static_cast<int32_t>(state.range(0));
    auto song = MakeDenseSong();
    CSampleBuffer block;
    block.Allocate(blockFrames);
    // Playback prepares the drums' versions before its first block; so does this.
    {
        CSampleBuffer bar;
        bar.Allocate(kBar);
        song->MixBarBlock(bar, 0, song->GetPlayOrder().front(), 0, kBar, {});
    }
    std::vector<double> blockUs;
    for (auto _ : state)
    {
        for (const SongPosition& p : song->GetPlayOrder())
        {
            for (int32_t start = 0; start < kBar; start += blockFrames)
            {
                const int32_t count = std::min(blockFrames, kBar - start);
                const auto before = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(song->MixBarBlock(block, 0, p, start, count, {}));
                benchmark::ClobberMemory();
                const std::chrono::duration<double, std::micro> took =
                    std::chrono::steady_clock::now() - before;
                blockUs.push_back(took.count());
            }
        }
    }
    ReportRealTime(state, static_cast<int64_t>(kBars) * kBar);
    // The slowest blocks on a busy machine are mostly the scheduler's doing, so the 99.9th
    // percentile is given beside the worst.
    std::sort(blockUs.begin(), blockUs.end());
    state.counters["worst_block_us"] = blockUs.back();
    state.counters["p999_block_us"] = blockUs[blockUs.size() * 999 / 1000];
    state.counters["mean_block_us"] =
        std::accumulate(blockUs.begin(), blockUs.end(), 0.0) / static_cast<double>(blockUs.size());
    state.counters["deadline_us"] = blockFrames * 1e6 / 44100.0;
}
BENCHMARK(BM_RenderDenseSongInLowLatencyBlocks)->Arg(64)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);
} // namespace
