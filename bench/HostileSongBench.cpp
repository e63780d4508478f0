// What the hostile songs of tests/engine/HostileSongTest.cpp cost: reading the file (which walks
// the play order to check it against the limit), rebuilding the play order as `info` and the
// window do, and mixing short windows. Peak memory is the process's (maxrss_mb), so run one case
// at a time for its own figure:
//   build/bench/brix_bench --benchmark_filter=HostileSong/NestedRepeatsOverAHundredBars

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"
#include "support/HostileSongs.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace hostile;

namespace
{
std::vector<std::uint8_t> SongBytes(const std::function<void(CSong&)>& build)
{
    CSoundLibrary library(nullptr, std::filesystem::temp_directory_path() / "brix-bench-no-library");
    CSong song;
    CSynchLock lock(song.GetLock());
    build(song);
    CArchiveWriter archive;
    CSongWriter::Write(archive, song, library);
    return archive.GetData();
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Reads the song as opening does, rebuilds the play order as info and the window do, and mixes
// windows at the start, middle and end of the first `visits` visits (a whole tempo per bar song
// builds one version per drum and tempo).
void OpenAndPlay(benchmark::State& state, const std::function<void(CSong&)>& build, int32_t visits)
{
    const std::vector<std::uint8_t> bytes = SongBytes(build);
    bool cut = false;
    for (auto _ : state)
    {
        CSoundLibrary library(nullptr, std::filesystem::temp_directory_path() / "brix-bench-no-library");
        CSong song;
        CArchiveReader archive(bytes);
        CSongReader::Read(archive, song, library);
        CSynchLock lock(song.GetLock());
        song.RebuildPlayOrder();
        cut = song.IsPlayOrderCut();
        const std::vector<SongPosition> order = song.GetPlayOrder();
        benchmark::DoNotOptimize(order.data());
        CSampleBuffer out;
        out.Allocate(256);
        for (size_t i = 0; i < order.size() && i < static_cast<size_t>(visits); ++i)
        {
            const int64_t bar = int64_t{order[i].beatsPerBar} * CSong::kFramesPerMinute / order[i].tempo;
            for (const int64_t offset : {int64_t{0}, bar / 2, bar - 256})
                song.MixBlock(out, 0, order[i], static_cast<int32_t>(offset), 256, {});
        }
    }
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024.0;
    state.counters["cut"] = cut ? 1 : 0;
    state.counters["maxrss_mb"] = PeakMegabytes();
}
} // namespace

BENCHMARK_CAPTURE(
    OpenAndPlay, NestedRepeatsOverOneBar, [](CSong& s) { NestedRepeats(s, 1); }, 0)
    ->Name("HostileSong/NestedRepeatsOverOneBar")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(
    OpenAndPlay, NestedRepeatsOverTenBars, [](CSong& s) { NestedRepeats(s, 10); }, 0)
    ->Name("HostileSong/NestedRepeatsOverTenBars")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(
    OpenAndPlay, NestedRepeatsOverAHundredBars, [](CSong& s) { NestedRepeats(s, 100); }, 0)
    ->Name("HostileSong/NestedRepeatsOverAHundredBars")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(OpenAndPlay, FortyThousandCountsWithoutStarts, CountsWithoutStarts, 4)
    ->Name("HostileSong/FortyThousandCountsWithoutStarts")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(
    OpenAndPlay, TempoOneWith811Beats, [](CSong& s) { LongestBar(s, 1000, 0); }, 1)
    ->Name("HostileSong/TempoOneWith811Beats")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(OpenAndPlay, TwoThousandTemposWithFourStretchDrums, TempoPerBarWithStretchDrums, 2000)
    ->Name("HostileSong/TwoThousandTemposWithFourStretchDrums")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(
    OpenAndPlay, ALineEndingPast2To31Frames, [](CSong& s) { LongestBar(s, 2'000'000, 811 * 16 - 1); }, 1)
    ->Name("HostileSong/ALineEndingPast2To31Frames")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
