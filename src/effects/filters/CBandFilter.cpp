/*
 * Cuts each channel down to the band between two cut-offs by chaining two one-pole low-passes and
 * subtracting the second from the first, then blends the result with the dry sample in place. The
 * filter memories last from block to block until Reset.
 */
#include "effects/filters/CBandFilter.h"

CBandFilter::CBandFilter()
{
    AddParameter("Min freq.", 0, 256);
    AddParameter("Max freq", 0, 256);
    AddParameter("Effect mix", 0, 256);
}

void CBandFilter::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const int32_t a = ReadValue(MinFrequency);
    const int32_t b = ReadValue(MaxFrequency);
    const int32_t mix = ReadValue(EffectMix);

    const int32_t channels = block->GetChannelCount();
    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += channels)
    {
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t x = samples[i + c];
            const int32_t y1 = OnePoleLowPass(m_upper[c], x, b);
            // With a at 0 this stage holds its output, which is 0 after a reset, so the wet signal
            // is then a plain low-pass at b.
            const int32_t y2 = OnePoleLowPass(m_lower[c], y1, a);
            samples[i + c] = static_cast<int16_t>(MixWetDry(y1 - y2, x, mix));
        }
    }
}

void CBandFilter::Reset() noexcept
{
    for (int32_t c = 0; c < 2; ++c)
    {
        m_upper[c] = {};
        m_lower[c] = {};
    }
}

std::string CBandFilter::GetName() const
{
    return "Filter (band-pass)";
}
