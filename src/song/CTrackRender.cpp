// A track's part of the renderer: its gains, its envelope and the look-back over earlier bars.

#include "platform/CSynchLock.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "song/HitStrikes.h"

#include <algorithm>
#include <cassert>

namespace
{
// A hit sounds for the rest of its own bar and at most this many bar visits after it, so the
// cost of a block does not grow with the length of the samples.
constexpr int32_t kVisitsLookedAt = 10;

// Window positions in 1/256 of a bar. The product is taken in 64 bits so that long bars at slow
// tempos cannot overflow; where 32 bits suffice the result is the same.
int32_t ToBarPosition(int64_t frames, int32_t barLength)
{
    return static_cast<int32_t>(frames * 256 / barLength);
}

int32_t ToFrames(int32_t barPosition, int32_t barLength)
{
    return static_cast<int32_t>(static_cast<int64_t>(barPosition) * barLength / 256);
}
// Steps p one visit back for the look-back at ringing ends; a step back to a later place in the
// play order wraps into the copy before, whose chance hits played otherwise. False at the start.
bool LookBack(CSong& song, TailWrap wrap, SongPosition& p, HitVisit& hits)
{
    const SongPosition previous = song.GetLookBackPosition(p, wrap);
    if (previous.IsEmpty())
        return false;
    if (previous.step >= p.step)
        --hits.copy;
    p = previous;
    return true;
}
} // namespace

std::pair<int32_t, int32_t> CTrack::Gains(int32_t leftMaster, int32_t rightMaster) const
{
    return {(256 - m_pan) * leftMaster * m_volume >> 15, rightMaster * m_volume * m_pan >> 15};
}

void CTrack::Render(MixFrame* accumulator, int32_t accumulatorOffset, const SongPosition& position,
                    int32_t offset, int32_t count, CSong& song, int32_t leftMaster, int32_t rightMaster,
                    const SoloLists& solo, bool rampsFromBar, TailWrap wrap, int32_t copy) const
{
    CSynchLock lock(m_lock);
    const auto [left, right] = Gains(leftMaster, rightMaster);

    const int32_t barLength = position.beatsPerBar * CSong::kFramesPerMinute / position.tempo;
    if (barLength <= 0)
        return;
    const int32_t bar = position.bar;
    const int64_t end = static_cast<int64_t>(offset) + count;
    assert(!rampsFromBar || (offset >= 0 && end <= barLength));
    // The ramps are cut from the window, or from the whole bar, in which case a window of the
    // bar mixes each frame exactly as rendering the bar whole does.
    int32_t rampStart = rampsFromBar ? 0 : offset;
    const int64_t rampsEnd = rampsFromBar ? barLength : end;
    int32_t t = ToBarPosition(rampStart, barLength);
    const int32_t lastPosition = ToBarPosition(rampsEnd, barLength);
    int32_t startValue = m_envelope.GetValue(bar, t);

    for (;;)
    {
        // The ramps are cut at every envelope point, so each ramps linearly between two known
        // values.
        const int32_t next = m_envelope.FindNextPoint(bar, t);
        const bool endsAtPoint = next >= 0 && m_envelope.GetPointBar(next) == bar &&
                                 m_envelope.GetPointPosition(next) <= lastPosition;
        const int32_t endPosition = endsAtPoint ? m_envelope.GetPointPosition(next) : lastPosition;
        const int32_t length = endsAtPoint ? ToFrames(endPosition, barLength) - rampStart
                                           : static_cast<int32_t>(rampsEnd - rampStart);
        const int32_t endValue = m_envelope.GetValue(bar, endPosition);

        // The part of this ramp inside the window.
        const int32_t from = std::max(rampStart, offset);
        const auto to =
            static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(rampStart) + length, end));
        if (length > 0 && to > from)
        {
            // Earlier bars are placed as if they were as long as this one and played at its
            // tempo, so their hits line up behind the start of this bar.
            // In 64 bits: ten visits of the longest bars reach past 2^31 frames.
            SongPosition p = position;
            int64_t windowStart = rampStart;
            // Chance hits of an earlier visit play as they did on it: a look-back that wraps from the
            // first visit to the last reaches into the copy before.
            HitVisit hits{song.GetChanceSeed(), p.step, copy};
            for (int32_t visit = 0; visit < kVisitsLookedAt; ++visit)
            {
                if (CPattern* pattern = GetPattern(p.bar))
                {
                    hits.step = p.step;
                    pattern->Render(accumulator, accumulatorOffset + (from - offset), windowStart, length,
                                    from - rampStart, to - from, song, startValue * left >> 8,
                                    endValue * left >> 8, startValue * right >> 8, endValue * right >> 8,
                                    solo, position.tempo, position.beatsPerBar, hits);
                }
                if (!LookBack(song, wrap, p, hits))
                    break;
                windowStart += barLength;
            }
        }

        if (!endsAtPoint || static_cast<int64_t>(rampStart) + length >= end)
            return;
        rampStart += length;
        t = endPosition;
        startValue = endValue;
    }
}

void CTrack::MeasureRingOut(const SongPosition& last, CSong& song, const SoloLists& solo, TailWrap wrap,
                            int64_t& sounding, int64_t& reached) const
{
    CSynchLock lock(m_lock);
    const int32_t barLength = last.beatsPerBar * CSong::kFramesPerMinute / last.tempo;
    if (barLength <= 0)
        return;
    // The visit k back from the last is heard in the empty bars after it while the look-back
    // still reaches it: for kVisitsLookedAt - 1 - k bars. The one ten back was cut at the end.
    SongPosition p = last;
    for (int32_t k = 0; k < kVisitsLookedAt; ++k)
    {
        if (CPattern* pattern = GetPattern(p.bar))
        {
            const int64_t end = pattern->GetLastSoundEnd(song, solo, last.tempo, last.beatsPerBar);
            if (end >= 0)
            {
                const int64_t past = end - static_cast<int64_t>(k + 1) * barLength;
                sounding = std::max(sounding, past);
                reached = std::max(reached,
                                   std::min(past, static_cast<int64_t>(kVisitsLookedAt - 1 - k) * barLength));
            }
        }
        p = song.GetLookBackPosition(p, wrap);
        if (p.IsEmpty())
            break;
    }
}

void CTrack::RenderRingOut(MixFrame* accumulator, int32_t accumulatorOffset, const SongPosition& last,
                           int32_t offset, int32_t count, CSong& song, int32_t leftMaster,
                           int32_t rightMaster, const SoloLists& solo, TailWrap wrap, int32_t copy) const
{
    CSynchLock lock(m_lock);
    const auto [left, right] = Gains(leftMaster, rightMaster);
    const int32_t barLength = last.beatsPerBar * CSong::kFramesPerMinute / last.tempo;
    if (barLength <= 0)
        return;
    // Nothing is played after the end, so the level stays where the envelope left the bar.
    const int32_t value = m_envelope.GetValue(last.bar, 256);
    const int32_t leftGain = value * left >> 8;
    const int32_t rightGain = value * right >> 8;

    // Cut at the ends of the empty bars, since each reaches one visit less far back.
    int64_t from = offset;
    const int64_t end = static_cast<int64_t>(offset) + count;
    while (from < end)
    {
        const int64_t emptyBar = from / barLength;
        if (emptyBar >= kVisitsLookedAt - 1)
            return;
        const int64_t to = std::min(end, (emptyBar + 1) * barLength);
        const auto frames = static_cast<int32_t>(to - from);
        SongPosition p = last;
        // Chance hits ring out as they played on their visit, as in Render.
        HitVisit hits{song.GetChanceSeed(), p.step, copy};
        for (int64_t k = 0; k < kVisitsLookedAt - 1 - emptyBar; ++k)
        {
            if (CPattern* pattern = GetPattern(p.bar))
            {
                hits.step = p.step;
                pattern->Render(accumulator, accumulatorOffset + static_cast<int32_t>(from - offset),
                                (k + 1) * barLength + from, frames, 0, frames, song, leftGain, leftGain,
                                rightGain, rightGain, solo, last.tempo, last.beatsPerBar, hits);
            }
            if (!LookBack(song, wrap, p, hits))
                break;
        }
        from = to;
    }
}
