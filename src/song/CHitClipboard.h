#pragma once

#include "song/HitExpression.h"
#include "song/HitKey.h"

#include <cstdint>
#include <optional>
#include <vector>

class CPattern;
class CSong;

// Hits copied from a pattern's grid, one row or several, with their accents and their own
// expressions, kept relative to an anchor: the topmost row (in the drum list's order) and the
// earliest start among them. The clipboard holds values only, so it outlives any pattern it was
// copied from and pastes into any pattern of the song.
//
// Time in a bar is counted in ticks, 1/kTicksPerBeat of a beat. A paste never reshapes the
// target's beat trees: each hit lands on the undivided beat of its row whose start is nearest its
// place (the earlier of two equally near), so hits copied from sixteenths into a triplet beat, or
// from a finer tree into a coarser one, go to the nearest beat there is; where two land on one
// beat, the one nearer to it wins (the earlier in copy order if equally near). A pasted hit
// replaces what the beat held; hits that fall past the bar or below the last drum are left out.
//
// Every operation takes the song's lock; the window makes each one an undo step.
class CHitClipboard
{
public:
    // 12^4: every beat of a tree four levels deep below its first-level beats, triplets anywhere
    // (a level shares its parent in twelfths), starts on a whole tick.
    static constexpr int32_t kTicksPerBeat = 20736;

    struct Entry
    {
        // From the anchor's row and start.
        int32_t row = 0;
        int32_t ticks = 0;
        int32_t accent = 0;
        HitExpression expression;
        bool operator==(const Entry&) const = default;
    };

    bool IsEmpty() const noexcept { return m_entries.empty(); }
    const std::vector<Entry>& GetEntries() const noexcept { return m_entries; }
    void Clear() noexcept { m_entries.clear(); }

    // Copies those of the beats that are hit; the others are passed over. Returns false, keeping
    // what the clipboard held, when none is hit.
    bool Copy(CSong& song, CPattern& pattern, const std::vector<HitKey>& beats);
    // Copies, then clears the hits copied. Returns false, changing nothing, when none is hit.
    bool Cut(CSong& song, CPattern& pattern, const std::vector<HitKey>& beats);
    // Pastes with the anchor at the display row and tick of the pattern; returns the beats the
    // paste hit, for the window to select.
    std::vector<HitKey> Paste(CSong& song, CPattern& pattern, int32_t row, int32_t ticks) const;

    // Clears the hits among the beats (hit, accent and expression).
    static void ClearHits(CSong& song, CPattern& pattern, const std::vector<HitKey>& beats);
    // Moves the hits among the beats by deltaTicks, each to the beat of its row nearest its new
    // place, keeping accent and expression. Returns the beats now hit; when one of them would
    // leave the bar nothing moves and the result is empty.
    static std::optional<std::vector<HitKey>> MoveHits(CSong& song, CPattern& pattern,
                                                       const std::vector<HitKey>& beats, int32_t deltaTicks);
    // Where the beat starts in the bar, in ticks; -1 when the pattern has no such beat.
    static int32_t GetStartTicks(CPattern& pattern, const HitKey& beat);
    // The undivided beat of the drum's line whose start is nearest the tick (the earlier of two
    // equally near); nullopt when the tick lies outside the bar or the line does not exist.
    static std::optional<HitKey> FindNearest(CPattern& pattern, int32_t drum, int32_t ticks);

private:
    std::vector<Entry> m_entries;
};
