/*
 * Keeps an array of frames and its count in step through copying, moving, attaching and freeing,
 * so that an empty buffer has a count of 0. Copies are deep; moves hand over the array.
 */
#include "sound/CSampleBuffer.h"

#include <algorithm>
#include <cassert>

CSampleBuffer::CSampleBuffer(const CSampleBuffer& other)
{
    *this = other;
}

CSampleBuffer& CSampleBuffer::operator=(const CSampleBuffer& other)
{
    if (this == &other)
        return *this;
    if (other.m_frameCount == 0)
    {
        Release();
        return *this;
    }
    // Allocate frees the old frames first, so if memory runs out the buffer ends up empty, not
    // with its former contents.
    Allocate(other.m_frameCount);
    std::copy_n(other.m_frames.get(), other.m_frameCount, m_frames.get());
    return *this;
}

CSampleBuffer::CSampleBuffer(CSampleBuffer&& other) noexcept
    : m_frames(std::move(other.m_frames)), m_frameCount(other.m_frameCount)
{
    other.m_frameCount = 0;
}

CSampleBuffer& CSampleBuffer::operator=(CSampleBuffer&& other) noexcept
{
    // Without this test a self-move would set its own count to 0.
    if (this != &other)
    {
        m_frames = std::move(other.m_frames);
        m_frameCount = other.m_frameCount;
        other.m_frameCount = 0;
    }
    return *this;
}

void CSampleBuffer::Clear() noexcept
{
    // The array has been handed to someone else; dropping our claim must not free it.
    (void)m_frames.release();
    m_frameCount = 0;
}

void CSampleBuffer::Allocate(int32_t frameCount)
{
    assert(frameCount >= 0);
    m_frames.reset();
    m_frameCount = 0;
    if (frameCount > 0)
        m_frames = std::make_unique_for_overwrite<StereoFrame[]>(static_cast<size_t>(frameCount));
    // Set only after the allocation has succeeded, so a throw leaves a count of 0.
    m_frameCount = frameCount;
}

void CSampleBuffer::Attach(std::unique_ptr<StereoFrame[]> frames, int32_t frameCount) noexcept
{
    m_frames = std::move(frames);
    m_frameCount = m_frames ? frameCount : 0;
}

void CSampleBuffer::Release() noexcept
{
    m_frames.reset();
    m_frameCount = 0;
}
