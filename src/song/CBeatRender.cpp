// The leaves of the renderer: each hit beat hands its sound to the drum's mixer.

#include "song/CBeat.h"
#include "sound/CSound.h"

#include <algorithm>
#include <limits>

// The line holds the song lock for the whole walk, so the tree is not locked node by node.
void CBeat::Render(MixFrame* accumulator, int32_t accumulatorOffset, int64_t windowStart, int32_t skip,
                   int32_t count, CSound& sound, int32_t leftGain, int32_t leftStep, int32_t rightGain,
                   int32_t rightStep, int32_t tempo, int32_t barEnd) const
{
    if (!m_children.empty())
    {
        for (const std::unique_ptr<CBeat>& child : m_children)
            child->Render(accumulator, accumulatorOffset, windowStart, skip, count, sound, leftGain, leftStep,
                          rightGain, rightStep, tempo, barEnd);
        return;
    }
    if (m_hit == 0 || m_start >= windowStart + skip + count || m_start >= barEnd)
        return;
    // A window that far past the hit lies beyond the end of any prepared sample, whose length
    // is an int32; the hit has ended and adds nothing.
    const int64_t sourceOffset = windowStart - m_start;
    if (sourceOffset > std::numeric_limits<int32_t>::max())
        return;
    sound.Mix(accumulator, accumulatorOffset, static_cast<int32_t>(sourceOffset), count, leftGain, leftStep,
              rightGain, rightStep, m_accent != 0, tempo, skip);
}

int32_t CBeat::GetLastHitStart(int32_t barEnd) const
{
    if (m_children.empty())
        return m_hit != 0 && m_start >= 0 && m_start < barEnd ? m_start : -1;
    int32_t last = -1;
    for (const std::unique_ptr<CBeat>& child : m_children)
        last = std::max(last, child->GetLastHitStart(barEnd));
    return last;
}
