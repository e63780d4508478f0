// What a groove costs the renderer: the dense song (16 drums, a hit on every sixteenth, 64 bars)
// rendered straight and with swing, a template and humanise on every pattern, side by side. The
// groove is laid out with the bar, so the two should stay within a few percent.

#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace
{
// Sixteen drums and 64 bars of 88200 frames, two seconds each at 44100 Hz. MakeGroovedDenseSong
// sets no tempo, so this length has to match the bar of a new song.
constexpr int32_t kGrooveDrums = 16;
constexpr int32_t kGrooveBars = 64;
constexpr int32_t kGrooveBar = 88200;
constexpr int32_t kGrooveSampleFrames = 22050;

CSampleBuffer GrooveHitSample(uint32_t seed)
{
    CSampleBuffer buffer;
    buffer.Allocate(kGrooveSampleFrames);
    for (int32_t i = 0; i < kGrooveSampleFrames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Falls in a straight line from 32767: at frame 11025 it is 32767 - 16383 = 16384, half
        // volume. The product stays within 32 bits only while i is at most 65538, which limits
        // kGrooveSampleFrames.
        const int32_t envelope = 32767 - i * 32767 / kGrooveSampleFrames;
        const auto value = static_cast<int16_t>(static_cast<int16_t>(seed >> 16) * envelope / 32768);
        // The loudest negative noise, -32768, scales to -32767 at frame 0, so its negation still
        // fits 16 bits.
        buffer[i] = {value, static_cast<int16_t>(-value)};
    }
    return buffer;
}

// Builds the same song for both cases up to the final branch, so a difference in time comes from
// the groove alone.
std::unique_ptr<CSong> MakeGroovedDenseSong(bool grooved)
{
    auto song = std::make_unique<CSong>();
    song->GetSounds().clear();
    for (int32_t drum = 0; drum < kGrooveDrums; ++drum)
        song->AddSound()->SetSample(GrooveHitSample(static_cast<uint32_t>(drum) + 1));
    CPattern* pattern = song->GetPattern(0);
    pattern->EnsureLines();
    for (int32_t drum = 0; drum < kGrooveDrums; ++drum)
    {
        CBeat* root = pattern->GetLine(drum)->GetRoot();
        // Sixteen hits per drum make 256 in a bar and 16384 over the 64 bars, which all share this
        // one pattern.
        for (int32_t beat = 0; beat < 4; ++beat)
            for (int32_t sixteenth = 0; sixteenth < 4; ++sixteenth)
                root->GetChild(beat)->GetChild(sixteenth)->GetChild(0)->SetHit(1);
    }
    for (int32_t bar = 0; bar < kGrooveBars; ++bar)
        song->GetTrack(0)->SetPattern(bar, pattern);
    song->GetTrack(0)->GetEnvelope().SetPoint(0, 0, 200);
    song->GetTrack(0)->GetEnvelope().SetPoint(kGrooveBars - 1, 255, 256);
    song->SetSelectionEndBar(kGrooveBars);
    if (grooved)
    {
        // The template has to join this song first, because the setting refers to it by the index
        // AddGrooveTemplate returns. The fixed seed keeps the chance input the same from run to
        // run.
        GrooveSetting groove;
        groove.swing = 620;
        groove.templateIndex = song->AddGrooveTemplate(GrooveTemplate::Shipped().at(0));
        groove.humaniseMs = 6;
        groove.humaniseVelocity = 8;
        song->SetGroove(groove);
        song->SetChanceSeed(0xBE7Cu);
    }
    return song;
}

// The counter is audio seconds per second of work: one iteration renders 64 * 88200 / 44100 = 128
// seconds, so taking half a second reports 256. This holds only if an iteration renders the whole
// play order once.
void ReportGrooveRealTime(benchmark::State& state)
{
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(kGrooveBars) * kGrooveBar / 44100.0,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

// Whole bars, as the file writer renders them.
void BM_GrooveDenseSongByBar(benchmark::State& state)
{
    auto song = MakeGroovedDenseSong(state.range(0) != 0);
    CSampleBuffer bar;
    bar.Allocate(kGrooveBar);
    for (auto _ : state)
    {
        for (const SongPosition& p : song->GetPlayOrder())
        {
            benchmark::DoNotOptimize(song->MixBlock(bar, 0, p, 0, kGrooveBar, {}));
            benchmark::ClobberMemory();
        }
    }
    ReportGrooveRealTime(state);
}
BENCHMARK(BM_GrooveDenseSongByBar)->ArgName("grooved")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Sixteenths, as playback renders them: the walk over the tree is paid 16 times a bar.
void BM_GrooveDenseSongBySixteenth(benchmark::State& state)
{
    auto song = MakeGroovedDenseSong(state.range(0) != 0);
    CSampleBuffer block;
    // A sixteenth is 5512.5 frames, so the blocks alternate between 5512 and 5513, and the extra
    // frame makes room for the longer one.
    block.Allocate(kGrooveBar / 16 + 1);
    for (auto _ : state)
    {
        for (const SongPosition& p : song->GetPlayOrder())
        {
            for (int32_t i = 0; i < 16; ++i)
            {
                // Both edges come from the bar length rather than a rounded step, so each block
                // starts where the last ended and the sixteenth ends exactly at 88200.
                const int32_t start = kGrooveBar * i / 16;
                const int32_t end = kGrooveBar * (i + 1) / 16;
                benchmark::DoNotOptimize(song->MixBlock(block, 0, p, start, end - start, {}));
                benchmark::ClobberMemory();
            }
        }
    }
    ReportGrooveRealTime(state);
}
BENCHMARK(BM_GrooveDenseSongBySixteenth)->ArgName("grooved")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
