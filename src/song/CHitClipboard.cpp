#include "song/CHitClipboard.h"

#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace
{
// The undivided beats of one line with their starts in ticks, in tree order.
struct LineLeaves
{
    std::vector<CBeat*> beats;
    std::vector<int32_t> starts;
    int32_t barTicks = 0;
};

LineLeaves ListLeaves(CPattern& pattern, int32_t drum)
{
    LineLeaves leaves;
    if (drum < 0 || drum >= pattern.GetLineCount())
        return leaves;
    // The grid lays the tree over the pattern's beats, and so do the places counted here.
    leaves.barTicks = pattern.GetBeatsPerBar() * CHitClipboard::kTicksPerBeat;
    std::vector<int32_t> levels;
    pattern.GetLine(drum)->GetRoot()->ListUndividedBeats(leaves.beats, leaves.starts, levels, 0,
                                                         leaves.barTicks, 0, 1);
    return leaves;
}

// The leaf nearest the tick and how far it is; -1 when the tick is outside the bar.
std::pair<int32_t, int64_t> Nearest(const LineLeaves& leaves, int64_t ticks)
{
    if (ticks < 0 || ticks >= leaves.barTicks)
        return {-1, 0};
    int32_t best = -1;
    int64_t distance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < leaves.starts.size(); ++i)
    {
        // Past the bar's end a beat of a longer tree never sounds; it is no place to land.
        if (leaves.starts[i] >= leaves.barTicks)
            continue;
        const int64_t d = std::llabs(leaves.starts[i] - ticks);
        if (d < distance)
        {
            best = static_cast<int32_t>(i);
            distance = d;
        }
    }
    return {best, distance};
}

// The drum list shows drums in its own order; rows count in that order.
int32_t RowOf(const CSong& song, int32_t drum)
{
    for (int32_t row = 0; row < song.GetSoundCount(); ++row)
    {
        if (song.GetDrumAtDisplayPosition(row) == drum)
            return row;
    }
    return drum;
}

// The leaves of each drum named, listed once.
class CLeafCache
{
public:
    explicit CLeafCache(CPattern& pattern) : m_pattern(pattern) {}
    const LineLeaves& Of(int32_t drum)
    {
        auto found = m_lines.find(drum);
        if (found == m_lines.end())
            found = m_lines.emplace(drum, ListLeaves(m_pattern, drum)).first;
        return found->second;
    }
    CBeat* Beat(const HitKey& key)
    {
        const LineLeaves& leaves = Of(key.drum);
        return key.leaf >= 0 && key.leaf < static_cast<int32_t>(leaves.beats.size())
                   ? leaves.beats[static_cast<size_t>(key.leaf)]
                   : nullptr;
    }

private:
    CPattern& m_pattern;
    std::map<int32_t, LineLeaves> m_lines;
};

// A hit as it stands, at an absolute row and tick.
struct PlacedHit
{
    HitKey key;
    int32_t row;
    int32_t ticks;
    int32_t accent;
    HitExpression expression;
};

std::vector<PlacedHit> CollectHits(CSong& song, CLeafCache& leaves, const std::vector<HitKey>& beats)
{
    std::vector<PlacedHit> hits;
    for (const HitKey& key : std::set<HitKey>(beats.begin(), beats.end()))
    {
        CBeat* beat = leaves.Beat(key);
        if (!beat || beat->GetHit() == 0)
            continue;
        hits.push_back({key, RowOf(song, key.drum), leaves.Of(key.drum).starts[static_cast<size_t>(key.leaf)],
                        beat->GetAccent(), beat->GetExpression()});
    }
    return hits;
}

// Sets each entry's hit on the beat nearest its place, the nearer entry winning a beat two reach.
std::vector<HitKey> PlaceHits(CSong& song, CPattern& pattern,
                              const std::vector<CHitClipboard::Entry>& entries, int32_t row, int32_t ticks)
{
    pattern.EnsureLines();
    CLeafCache leaves(pattern);
    struct Landing
    {
        int64_t distance;
        const CHitClipboard::Entry* entry;
    };
    std::map<HitKey, Landing> landings;
    for (const CHitClipboard::Entry& entry : entries)
    {
        const int64_t targetRow = static_cast<int64_t>(row) + entry.row;
        if (targetRow < 0 || targetRow >= song.GetSoundCount())
            continue;
        const int32_t drum = song.GetDrumAtDisplayPosition(static_cast<int32_t>(targetRow));
        const auto [leaf, distance] = Nearest(leaves.Of(drum), static_cast<int64_t>(ticks) + entry.ticks);
        if (leaf < 0)
            continue;
        const HitKey key{drum, leaf};
        const auto found = landings.find(key);
        if (found == landings.end() || distance < found->second.distance)
            landings[key] = {distance, &entry};
    }
    std::vector<HitKey> placed;
    for (const auto& [key, landing] : landings)
    {
        CBeat* beat = leaves.Beat(key);
        beat->SetHit(1);
        beat->SetAccent(landing.entry->accent);
        beat->SetExpression(landing.entry->expression);
        placed.push_back(key);
    }
    return placed;
}
} // namespace

bool CHitClipboard::Copy(CSong& song, CPattern& pattern, const std::vector<HitKey>& beats)
{
    CSynchLock lock(song.GetLock());
    CLeafCache leaves(pattern);
    const std::vector<PlacedHit> hits = CollectHits(song, leaves, beats);
    if (hits.empty())
        return false;
    int32_t anchorRow = std::numeric_limits<int32_t>::max();
    int32_t anchorTicks = std::numeric_limits<int32_t>::max();
    for (const PlacedHit& hit : hits)
    {
        anchorRow = std::min(anchorRow, hit.row);
        anchorTicks = std::min(anchorTicks, hit.ticks);
    }
    std::vector<Entry> entries;
    for (const PlacedHit& hit : hits)
        entries.push_back({hit.row - anchorRow, hit.ticks - anchorTicks, hit.accent, hit.expression});
    // In reading order, row by row, so that "earlier in copy order" means something to the user.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b)
                     { return a.row != b.row ? a.row < b.row : a.ticks < b.ticks; });
    m_entries = std::move(entries);
    return true;
}

bool CHitClipboard::Cut(CSong& song, CPattern& pattern, const std::vector<HitKey>& beats)
{
    CSynchLock lock(song.GetLock());
    if (!Copy(song, pattern, beats))
        return false;
    ClearHits(song, pattern, beats);
    return true;
}

std::vector<HitKey> CHitClipboard::Paste(CSong& song, CPattern& pattern, int32_t row, int32_t ticks) const
{
    CSynchLock lock(song.GetLock());
    return PlaceHits(song, pattern, m_entries, row, ticks);
}

void CHitClipboard::ClearHits(CSong& song, CPattern& pattern, const std::vector<HitKey>& beats)
{
    CSynchLock lock(song.GetLock());
    CLeafCache leaves(pattern);
    for (const HitKey& key : beats)
    {
        if (CBeat* beat = leaves.Beat(key))
        {
            beat->SetHit(0);
            beat->SetAccent(0);
        }
    }
}

std::optional<std::vector<HitKey>>
CHitClipboard::MoveHits(CSong& song, CPattern& pattern, const std::vector<HitKey>& beats, int32_t deltaTicks)
{
    CSynchLock lock(song.GetLock());
    CLeafCache leaves(pattern);
    const std::vector<PlacedHit> hits = CollectHits(song, leaves, beats);
    // A selection at the edge of the bar stays whole rather than losing the hits pushed out.
    for (const PlacedHit& hit : hits)
    {
        const int64_t moved = static_cast<int64_t>(hit.ticks) + deltaTicks;
        if (moved < 0 || moved >= leaves.Of(hit.key.drum).barTicks)
            return std::nullopt;
    }
    std::vector<Entry> entries;
    std::vector<HitKey> from;
    for (const PlacedHit& hit : hits)
    {
        entries.push_back({hit.row, hit.ticks + deltaTicks, hit.accent, hit.expression});
        from.push_back(hit.key);
    }
    ClearHits(song, pattern, from);
    return PlaceHits(song, pattern, entries, 0, 0);
}

int32_t CHitClipboard::GetStartTicks(CPattern& pattern, const HitKey& beat)
{
    CSynchLock lock(pattern.GetLock());
    const LineLeaves leaves = ListLeaves(pattern, beat.drum);
    if (beat.leaf < 0 || beat.leaf >= static_cast<int32_t>(leaves.starts.size()))
        return -1;
    return leaves.starts[static_cast<size_t>(beat.leaf)];
}

std::optional<HitKey> CHitClipboard::FindNearest(CPattern& pattern, int32_t drum, int32_t ticks)
{
    CSynchLock lock(pattern.GetLock());
    const int32_t leaf = Nearest(ListLeaves(pattern, drum), ticks).first;
    if (leaf < 0)
        return std::nullopt;
    return HitKey{drum, leaf};
}
