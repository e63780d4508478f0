// A pattern's part of the renderer: the gain ramps across the window and the drum solo rule.

#include "platform/CSynchLock.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/HitStrikes.h"
#include "song/SoloLists.h"
#include "sound/CSound.h"

#include <algorithm>
#include <cassert>

void CPattern::Render(MixFrame* accumulator, int32_t accumulatorOffset, int64_t windowStart, int32_t length,
                      int32_t skip, int32_t count, CSong& song, int32_t leftStart, int32_t leftEnd,
                      int32_t rightStart, int32_t rightEnd, const SoloLists& solo, int32_t tempo,
                      int32_t beatsPerBar, const HitVisit& visit)
{
    assert(skip >= 0 && static_cast<int64_t>(skip) + count <= length);
    if (count <= 0)
        return;
    CSynchLock lock(m_lock);
    // The steps come from the whole ramp, so that every part of it mixes with the same ones.
    const int32_t leftStep = ((leftEnd - leftStart) << 16) / length;
    const int32_t rightStep = ((rightEnd - rightStart) << 16) / length;
    // A pattern may lag behind the kit by a line or two, and a line whose drum is gone has
    // nothing to play.
    const size_t lines = std::min(m_lines.size(), static_cast<size_t>(song.GetSoundCount()));
    HitVisit hits = visit;
    hits.pattern = song.GetPatternIndex(this);
    const GrooveShape groove = song.GetGrooveShape(*this);
    for (size_t i = 0; i < lines; ++i)
    {
        if (!solo.PassesDrum(static_cast<int32_t>(i)))
            continue;
        hits.line = static_cast<int32_t>(i);
        m_lines[i]->Render(accumulator, accumulatorOffset, windowStart, skip, count,
                           *song.GetSound(static_cast<int32_t>(i)), leftStart << 16, leftStep,
                           rightStart << 16, rightStep, tempo, beatsPerBar, hits, groove);
        // Between lines no drum's lock is held, so versions of any drum can go; trimming here
        // keeps the peak at the budget plus the versions of this tempo, one per drum.
        song.TrimVersions(tempo);
    }
}

int64_t CPattern::GetLastSoundEnd(CSong& song, const SoloLists& solo, int32_t tempo, int32_t beatsPerBar)
{
    CSynchLock lock(m_lock);
    int64_t last = -1;
    const size_t lines = std::min(m_lines.size(), static_cast<size_t>(song.GetSoundCount()));
    const GrooveShape groove = song.GetGrooveShape(*this);
    for (size_t i = 0; i < lines; ++i)
    {
        if (!solo.PassesDrum(static_cast<int32_t>(i)))
            continue;
        CSound& sound = *song.GetSound(static_cast<int32_t>(i));
        if (sound.IsMuted())
            continue;
        last = std::max(last, m_lines[i]->GetLastSoundEnd(sound, tempo, beatsPerBar, groove));
        song.TrimVersions(tempo);
    }
    return last;
}
