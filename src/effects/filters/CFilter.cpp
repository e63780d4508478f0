/*
 * Runs each channel through a one-pole low-pass and takes either its output or what it leaves out,
 * then blends that with the dry sample in place. The filter memory carries on from block to block
 * until Reset.
 */
#include "effects/filters/CFilter.h"

CFilter::CFilter()
{
    AddParameter("L Freq.", 0, 256);
    AddParameter("R Freq.", 0, 256);
    AddParameter("Effect mix", 0, 256);
    AddParameter("Channels", 0, 1);
    AddChoice(Channels, "Mono, ignore R");
    AddChoice(Channels, "Stereo");
    AddParameter("Filter type", 0, 1);
    AddChoice(FilterType, "Low-pass");
    AddChoice(FilterType, "High-pass");
}

void CFilter::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const int32_t kLeft = ReadValue(LeftFrequency);
    // Mono mode still filters the right channel, with the left cut-off and its own memory.
    const int32_t k[2] = {kLeft, ReadValue(Channels) == 0 ? kLeft : ReadValue(RightFrequency)};
    const int32_t mix = ReadValue(EffectMix);
    const bool highPass = ReadValue(FilterType) != 0;

    const int32_t channels = block->GetChannelCount();
    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += channels)
    {
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t x = samples[i + c];
            const int32_t y = OnePoleLowPass(m_state[c], x, k[c]);
            // After a reset, a cut-off of 0 keeps y at 0, so the low-pass is silent and the
            // high-pass returns x unchanged. At 256, y is the previous input, and the high-pass
            // gives the difference between neighbouring samples.
            const int32_t wet = highPass ? x - y : y;
            samples[i + c] = static_cast<int16_t>(MixWetDry(wet, x, mix));
        }
    }
}

void CFilter::Reset() noexcept
{
    m_state[0] = {};
    m_state[1] = {};
}

std::string CFilter::GetName() const
{
    return "Filter (low/high)";
}
