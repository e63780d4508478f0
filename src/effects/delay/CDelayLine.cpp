/*
 * Allocates the ring zeroed, so a new line starts silent, and lets Clear refill it without
 * reallocating.
 */
#include "effects/delay/CDelayLine.h"

#include <algorithm>
#include <cassert>

CDelayLine::CDelayLine(int32_t sampleCount)
    : m_samples(std::make_unique<int16_t[]>(static_cast<size_t>(sampleCount))), m_sampleCount(sampleCount)
{
    assert(sampleCount > 0);
}

void CDelayLine::Clear() noexcept
{
    std::fill_n(m_samples.get(), m_sampleCount, int16_t{0});
}
