#include "effects/delay/CSurround.h"

#include <algorithm>
#include <cassert>

CSurround::CSurround()
{
    AddParameter("Effect level", 0, 256);
}

void CSurround::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    assert(block->IsStereo());
    if (!block->IsStereo())
        return;

    const int32_t gain = 256 - 2 * ReadValue(EffectLevel);
    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 1; i < sampleCount; i += 2)
    {
        // Full inversion of -32768 is 32768, one past the 16-bit range; it is clamped rather
        // than let wrap back to -32768, which would leave that sample uninverted.
        samples[i] = static_cast<int16_t>(std::clamp(gain * samples[i] / 256, -32768, 32767));
    }
}

std::string CSurround::GetName() const
{
    return "Surround (invert R)";
}
