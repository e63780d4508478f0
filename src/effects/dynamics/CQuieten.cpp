/*
 * Scales samples by (256 - mix) / 256, so mix 0 leaves the sound alone, 128 halves it and 256
 * silences it; a null or empty block is skipped.
 */
#include "effects/dynamics/CQuieten.h"

CQuieten::CQuieten()
{
    AddParameter("Effect mix", 0, 256);
}

void CQuieten::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const int32_t mix = ReadValue(EffectMix);

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; ++i)
        samples[i] = static_cast<int16_t>((256 - mix) * samples[i] / 256);
}

std::string CQuieten::GetName() const
{
    return "Quieten";
}
