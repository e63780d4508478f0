// Song files from anywhere, played: after reading, the play order is rebuilt and short windows of
// its first and last visits are mixed, at the start, the middle and the end of their bars. Repeats
// nested three deep, the longest bars and a tempo per bar for stretch drums must all finish within
// the run's time and memory limits, and mix without overflow.

#include "FuzzLibrary.h"
#include "platform/CArchiveReader.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "sound/CSampleBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace
{
constexpr int32_t kWindow = 256;
constexpr size_t kVisitsMixed = 4;
// Well below the run's memory limit, so that versions a file asks for are dropped, not kept.
constexpr int64_t kVersionBudget = int64_t{64} << 20;

void MixWindows(CSong& song, const SongPosition& position, CSampleBuffer& out)
{
    if (position.tempo <= 0 || position.beatsPerBar <= 0)
        return;
    const int64_t bar = int64_t{position.beatsPerBar} * CSong::kFramesPerMinute / position.tempo;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(kWindow, bar));
    for (const int64_t offset : {int64_t{0}, bar / 2, bar - count})
        song.MixBlock(out, 0, position, static_cast<int32_t>(offset), count, {});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSong song;
    if (!fuzz::ReadSong(data, size, song))
        return 0;

    CSynchLock lock(song.GetLock());
    song.GetVersionBudget().SetLimit(kVersionBudget);
    song.RebuildPlayOrder();
    const std::vector<SongPosition> order = song.GetPlayOrder();
    CSampleBuffer out;
    out.Allocate(kWindow);
    for (size_t i = 0; i < std::min(order.size(), kVisitsMixed); ++i)
        MixWindows(song, order[i], out);
    if (!order.empty())
        MixWindows(song, order.back(), out);
    return 0;
}
