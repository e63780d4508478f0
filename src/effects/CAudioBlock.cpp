/*
 * Owns the sample buffer behind a block: it is sized from the stereo flag and frame count, and a
 * copy gets its own buffer.
 */
#include "effects/CAudioBlock.h"

#include <algorithm>
#include <cassert>

CAudioBlock::CAudioBlock(int32_t stereoFlag, int32_t frameCount)
    : m_stereo(stereoFlag), m_frameCount(frameCount)
{
    assert(frameCount >= 0);
    // Both fields are set by now, so 100 stereo frames give 200 zeroed samples.
    m_samples = std::make_unique<int16_t[]>(static_cast<size_t>(GetSampleCount()));
}

CAudioBlock::CAudioBlock(const CAudioBlock& other) : CAudioBlock(other.m_stereo, other.m_frameCount)
{
    std::copy_n(other.m_samples.get(), GetSampleCount(), m_samples.get());
}

CAudioBlock& CAudioBlock::operator=(const CAudioBlock& other)
{
    // The copy is complete before it is moved in, so a failed allocation leaves this block
    // unchanged.
    if (this != &other)
        *this = CAudioBlock(other);
    return *this;
}

std::unique_ptr<CAudioBlock> CAudioBlock::Create(int32_t stereoFlag, int32_t frameCount)
{
    return std::make_unique<CAudioBlock>(stereoFlag, frameCount);
}

void CAudioBlock::Silence() noexcept
{
    std::fill_n(m_samples.get(), GetSampleCount(), int16_t{0});
}
