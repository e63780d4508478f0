#pragma once

#include "sound/CSampleBuffer.h"

#include <cstdint>
#include <memory>

// Frames decoded from a sample file, gathered in the array that the sample will keep: the
// readers reserve the length the file declares, convert into it, and hand the array over as it
// is, so that a sample is never held twice while it loads. A file that declared too little grows
// the array; one that declared too much gives back the part it did not fill.
class CFrameStore
{
public:
    CFrameStore() = default;
    CFrameStore(const CFrameStore&) = delete;
    CFrameStore& operator=(const CFrameStore&) = delete;

    // Makes room for at least this many frames in all. Throws std::bad_alloc.
    void Reserve(int64_t frames);
    void PushBack(StereoFrame frame)
    {
        if (m_size == m_capacity)
            Grow(m_size + 1);
        m_frames[static_cast<size_t>(m_size++)] = frame;
    }
    int64_t Size() const noexcept { return m_size; }
    const StereoFrame& operator[](int64_t i) const noexcept { return m_frames[static_cast<size_t>(i)]; }

    // The frames as a sample buffer; the store is empty afterwards. The caller keeps the size
    // within what a buffer counts.
    CSampleBuffer TakeBuffer();

private:
    void Grow(int64_t needed);
    void Move(int64_t capacity);

    std::unique_ptr<StereoFrame[]> m_frames;
    int64_t m_size = 0;
    int64_t m_capacity = 0;
};
