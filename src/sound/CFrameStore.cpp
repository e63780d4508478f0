#include "sound/CFrameStore.h"

#include <algorithm>
#include <cassert>
#include <limits>

void CFrameStore::Reserve(int64_t frames)
{
    if (frames > m_capacity)
        Move(frames);
}

void CFrameStore::Grow(int64_t needed)
{
    Move(std::max(needed, m_capacity * 2));
}

void CFrameStore::Move(int64_t capacity)
{
    auto frames = std::make_unique_for_overwrite<StereoFrame[]>(static_cast<size_t>(capacity));
    std::copy_n(m_frames.get(), m_size, frames.get());
    m_frames = std::move(frames);
    m_capacity = capacity;
}

CSampleBuffer CFrameStore::TakeBuffer()
{
    assert(m_size <= std::numeric_limits<int32_t>::max());
    // Room the file promised and did not fill is given back; a store filled as reserved, the
    // usual case, passes its array on untouched.
    if (m_size < m_capacity)
        Move(m_size);
    CSampleBuffer buffer;
    if (m_size > 0)
        buffer.Attach(std::move(m_frames), static_cast<int32_t>(m_size));
    m_frames.reset();
    m_size = 0;
    m_capacity = 0;
    return buffer;
}
