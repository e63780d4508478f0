/*
 * Builds a small song for tests and flattens a play order into plain vectors that can be compared
 * directly.
 */
#pragma once

#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTrack.h"

#include <memory>
#include <vector>

namespace songtest
{
// A default song whose first track holds its one pattern in bars 0 .. bars - 1.
inline std::unique_ptr<CSong> MakeSong(int32_t bars)
{
    auto song = std::make_unique<CSong>();
    CPattern* pattern = song->GetPattern(0);
    for (int32_t bar = 0; bar < bars; ++bar)
        song->GetTrack(0)->SetPattern(bar, pattern);
    // The play order is not built here; callers that need it run RebuildPlayOrder themselves.
    return song;
}

inline std::vector<int32_t> PlayedBars(const CSong& song)
{
    std::vector<int32_t> bars;
    for (const SongPosition& p : song.GetPlayOrder())
        bars.push_back(p.bar);
    return bars;
}

// Entry i belongs to entry i of PlayedBars, telling repeats of one bar apart.
inline std::vector<int32_t> PlayedPasses(const CSong& song)
{
    std::vector<int32_t> passes;
    for (const SongPosition& p : song.GetPlayOrder())
        passes.push_back(p.pass);
    return passes;
}
} // namespace songtest
