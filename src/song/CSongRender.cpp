// The top of the renderer: one window of one bar visit, summed in 32 bits and clipped to 16.

#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <algorithm>
#include <cassert>

int32_t CSong::MixBlock(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                        int32_t offset, int32_t count, const SoloLists& solo)
{
    assert(count >= 0 && outputOffset >= 0);
    assert(static_cast<int64_t>(outputOffset) + count <= output.GetFrameCount());
    CSynchLock lock(m_lock);

    // The accumulator keeps its capacity between blocks; only the frames in use are cleared.
    if (m_accumulator.size() < static_cast<size_t>(count))
        m_accumulator.resize(static_cast<size_t>(count));
    MixFrame* accumulator = m_accumulator.data();
    std::fill_n(accumulator, count, MixFrame{0, 0});

    // A visit without a tempo has no length in time; it renders as silence rather than
    // dividing by zero further down.
    if (position.tempo > 0 && position.beatsPerBar > 0)
    {
        const int32_t master = m_masterVolume;
        for (size_t i = 0; i < m_tracks.size(); ++i)
        {
            if (solo.PassesTrack(static_cast<int32_t>(i)))
                m_tracks[i]->Render(accumulator, 0, position, offset, count, *this, master, master, solo);
        }
    }

    int32_t highest = 0;
    int32_t lowest = 0;
    StereoFrame* out = output.Data() + outputOffset;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t left = std::clamp(accumulator[i].left, -32768, 32767);
        const int32_t right = std::clamp(accumulator[i].right, -32768, 32767);
        out[i].left = static_cast<int16_t>(left);
        out[i].right = static_cast<int16_t>(right);
        highest = std::max({highest, left, right});
        lowest = std::min({lowest, left, right});
    }
    return std::max(highest, -lowest);
}
