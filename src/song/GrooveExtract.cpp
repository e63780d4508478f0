/*
 * Measures how far hits stray from an even grid and averages that into a groove template.
 * FromPattern walks each line's beat tree under the pattern's lock, pools the hits of all lines
 * and hands them to FromHits, which sums timing and velocity per slot and stores the means.
 * AtBeats makes the same kind of hit from a plain position in beats.
 */
#include "song/GrooveExtract.h"

#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Walks the undivided beats under `beat`, which covers [start, start + length) of its
// first-level beat (in beats), with the layout's weights: 2 for a triplet, 3 otherwise.
void CollectPlayed(const CBeat& beat, int32_t firstLevel, double start, double length, int32_t slotsPerBeat,
                   std::vector<GrooveExtract::Hit>& hits)
{
    const auto& children = beat.GetChildren();
    if (children.empty())
    {
        if (beat.GetHit() == 0)
            return;
        const HitExpression& e = beat.GetExpression();
        // The slot comes from the start before the offset is applied, so a shifted hit keeps its
        // slot. The clamp holds it within this beat: at 4 slots, a start of 0.9 rounds to 4 and
        // becomes 3.
        const auto slot = static_cast<int32_t>(
            std::clamp<double>(std::floor(start * slotsPerBeat + 0.5), 0, slotsPerBeat - 1));
        const double played = start + length * e.offset / HitExpression::kOffsetSteps;
        hits.push_back({firstLevel, slot,
                        (played - static_cast<double>(slot) / slotsPerBeat) * GrooveTemplate::kTicksPerBeat,
                        static_cast<double>(e.velocity)});
        return;
    }
    int32_t total = 0;
    for (const auto& child : children)
        total += child->GetTriplet() != 0 ? 2 : 3;
    double at = start;
    for (const auto& child : children)
    {
        // Three triplet children weigh 6 in all and get a third each; weights 3 and 2 split the
        // length 3/5 to 2/5.
        const double share = length * (child->GetTriplet() != 0 ? 2 : 3) / total;
        CollectPlayed(*child, firstLevel, at, share, slotsPerBeat, hits);
        at += share;
    }
}
} // namespace

GrooveTemplate GrooveExtract::FromHits(const std::vector<Hit>& hits, int32_t slotsPerBeat, std::string name)
{
    GrooveTemplate groove;
    groove.name = std::move(name);
    groove.slotsPerBeat = slotsPerBeat;
    std::vector<double> timing(static_cast<size_t>(groove.SlotCount()));
    std::vector<double> velocity(timing.size());
    std::vector<int32_t> count(timing.size());
    for (const Hit& hit : hits)
    {
        // Beats past the template's length fold back onto its start, so repeats average together.
        const auto i = static_cast<size_t>((hit.beat % GrooveTemplate::kBeats) * slotsPerBeat + hit.slot);
        timing[i] += hit.timing;
        velocity[i] += hit.velocity;
        ++count[i];
    }
    for (size_t i = 0; i < timing.size(); ++i)
    {
        // A slot without hits keeps the template's initial values, and the division below never
        // meets a zero count.
        if (count[i] == 0)
            continue;
        groove.places[i].timing = static_cast<int32_t>(std::clamp<double>(
            std::lround(timing[i] / count[i]), -GrooveTemplate::kMaxTiming, GrooveTemplate::kMaxTiming));
        groove.places[i].velocity = static_cast<int32_t>(
            std::clamp<double>(std::lround(velocity[i] / count[i]), 0, GrooveTemplate::kMaxVelocity));
    }
    return groove;
}

GrooveTemplate GrooveExtract::FromPattern(const CPattern& pattern, int32_t slotsPerBeat, std::string name)
{
    CSynchLock lock(pattern.GetLock());
    std::vector<Hit> hits;
    for (const std::unique_ptr<CPatternLine>& line : pattern.GetLines())
    {
        const auto& beats = line->GetRoot()->GetChildren();
        for (size_t b = 0; b < beats.size(); ++b)
            CollectPlayed(*beats[b], static_cast<int32_t>(b), 0.0, 1.0, slotsPerBeat, hits);
    }
    return FromHits(hits, slotsPerBeat, std::move(name));
}

GrooveExtract::Hit GrooveExtract::AtBeats(double beats, double velocity, int32_t slotsPerBeat)
{
    // Unlike in CollectPlayed, rounding may carry into the next beat: 1.9 at 4 slots gives nearest
    // 8, so beat 2, slot 0, a tenth of a beat early.
    const auto nearest = static_cast<int64_t>(std::floor(beats * slotsPerBeat + 0.5));
    Hit hit;
    hit.beat = static_cast<int32_t>(nearest / slotsPerBeat);
    hit.slot = static_cast<int32_t>(nearest % slotsPerBeat);
    hit.timing = (beats - static_cast<double>(nearest) / slotsPerBeat) * GrooveTemplate::kTicksPerBeat;
    hit.velocity = velocity;
    return hit;
}
