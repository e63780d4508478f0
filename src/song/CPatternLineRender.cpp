// A line's part of the renderer: bring the layout up to date, then skip the tree when every
// sound of the line has ended before the window.

#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"

void CPatternLine::Render(MixFrame* accumulator, int32_t accumulatorOffset, int64_t windowStart, int32_t skip,
                          int32_t count, CSound& sound, int32_t leftGain, int32_t leftStep, int32_t rightGain,
                          int32_t rightStep, int32_t tempo, int32_t beatsPerBar, const HitVisit& visit,
                          const GrooveShape& groove)
{
    CSynchLock lock(m_lock);
    UpdateLayout(sound, tempo, groove);
    // Moved, ratcheted and flammed strikes can sound later than the last beat's start, so the
    // skip goes by the latest frame any strike can reach.
    if (windowStart > m_strikeEnd || windowStart + skip + count < 0)
        return;
    // Hits are cut at the end of the bar they are played in, whose time signature may differ
    // from the pattern's own.
    const int32_t barEnd = beatsPerBar * CSong::kFramesPerMinute / tempo;
    int32_t leaf = 0;
    m_root->Render(accumulator, accumulatorOffset, windowStart, skip, count, sound, leftGain, leftStep,
                   rightGain, rightStep, tempo, barEnd, visit, leaf, m_cachedSoundLength);
}

int64_t CPatternLine::GetLastSoundEnd(CSound& sound, int32_t tempo, int32_t beatsPerBar,
                                      const GrooveShape& groove)
{
    CSynchLock lock(m_lock);
    UpdateLayout(sound, tempo, groove);
    const int32_t barEnd = beatsPerBar * CSong::kFramesPerMinute / tempo;
    const int32_t start = m_root->GetLastHitStart(barEnd);
    return start < 0 ? -1 : static_cast<int64_t>(start) + m_cachedSoundLength;
}
