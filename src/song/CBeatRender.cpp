// The leaves of the renderer: each hit beat hands its sound to the drum's mixer, once per strike.

#include "song/CBeat.h"
#include "song/HitStrikes.h"
#include "sound/CSound.h"

#include <algorithm>
#include <limits>

// The line holds the song lock for the whole walk, so the tree is not locked node by node.
void CBeat::Render(MixFrame* accumulator, int32_t accumulatorOffset, int64_t windowStart, int32_t skip,
                   int32_t count, CSound& sound, int32_t leftGain, int32_t leftStep, int32_t rightGain,
                   int32_t rightStep, int32_t tempo, int32_t barEnd, const HitVisit& visit, int32_t& leaf,
                   int32_t soundLength) const
{
    if (!m_children.empty())
    {
        for (const std::unique_ptr<CBeat>& child : m_children)
            child->Render(accumulator, accumulatorOffset, windowStart, skip, count, sound, leftGain, leftStep,
                          rightGain, rightStep, tempo, barEnd, visit, leaf, soundLength);
        return;
    }
    const int32_t index = leaf++;
    if (m_hit == 0 || m_start >= barEnd)
        return;
    const int64_t windowEnd = windowStart + skip + count;
    // A window that far past a strike lies beyond the end of any prepared sample, whose length
    // is an int32; the strike has ended and adds nothing.
    const auto mixStrike = [&](int32_t frame, int32_t factor)
    {
        if (frame >= windowEnd)
            return;
        const int64_t sourceOffset = windowStart - frame;
        if (sourceOffset > std::numeric_limits<int32_t>::max())
            return;
        sound.Mix(accumulator, accumulatorOffset, static_cast<int32_t>(sourceOffset), count, leftGain,
                  leftStep, rightGain, rightStep, m_accent != 0, tempo, skip, factor);
    };
    if (m_expression.IsDefault() && m_groove.IsNone())
    {
        mixStrike(m_start, HitStrikes::kUnityFactor);
        return;
    }
    // Playback walks the tree once per block: a hit whose earliest possible strike (the offset
    // half a span early, a flam before it, the groove's move and looseness) is still to come is
    // passed over before its strikes are worked out.
    // A strike moved past the bar's end is held on its last frame.
    const int64_t earliest =
        std::min<int64_t>(static_cast<int64_t>(m_start) - m_span / 2 - m_expression.flamMs * 441 / 10 +
                              m_groove.shift - m_groove.jitterFrames,
                          barEnd - 1);
    if (earliest >= windowEnd)
        return;
    // No strike lands later than the bound the line skips by, nor sounds past it for longer than
    // the sound lasts.
    const int64_t latest = static_cast<int64_t>(m_start) + m_span + m_span / 2 + 1 +
                           std::max(m_groove.shift, 0) + m_groove.jitterFrames;
    if (latest + soundLength < windowStart)
        return;
    if (!HitStrikes::Plays(visit, index, m_expression.chance))
        return;
    HitStrikes::Strike strikes[HitStrikes::kMaxStrikes];
    const int32_t strikeCount =
        GrooveRules::List(m_expression, m_groove, visit, index, m_start, m_span, barEnd, strikes);
    for (int32_t i = 0; i < strikeCount; ++i)
        mixStrike(strikes[i].frame, strikes[i].factor);
}

int32_t CBeat::GetLastHitStart(int32_t barEnd) const
{
    if (m_children.empty())
    {
        if (m_hit == 0 || m_start < 0 || m_start >= barEnd)
            return -1;
        if (m_expression.IsDefault() && m_groove.IsNone())
            return m_start;
        // Chance is left out: a measure that must hold on every visit takes the hit as played.
        return GrooveRules::LastStrike(m_expression, m_groove, m_start, m_span, barEnd);
    }
    int32_t last = -1;
    for (const std::unique_ptr<CBeat>& child : m_children)
        last = std::max(last, child->GetLastHitStart(barEnd));
    return last;
}
