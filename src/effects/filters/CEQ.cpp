/*
 * Splits each channel with a one-pole low-pass into a low part and the remainder, weighs the two
 * against each other by the tone, and blends the result with the dry sample. The filter memory
 * lasts across blocks until Reset.
 */
#include "effects/filters/CEQ.h"

CEQ::CEQ()
{
    AddParameter("L. Centre", 0, 256);
    AddParameter("L. Tone", 0, 256);
    AddParameter("R. Centre", 0, 256);
    AddParameter("R. Tone", 0, 256);
    AddParameter("Effect mix", 0, 256);
    AddParameter("Channels", 0, 1);
    AddChoice(Channels, "Mono, ignore R");
    AddChoice(Channels, "Stereo");
}

void CEQ::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const bool stereo = ReadValue(Channels) != 0;
    // Mono mode gives the right channel the left settings, yet each channel still filters with its
    // own m_state.
    const int32_t centre[2] = {ReadValue(LeftCentre), ReadValue(stereo ? RightCentre : LeftCentre)};
    const int32_t tone[2] = {ReadValue(LeftTone), ReadValue(stereo ? RightTone : LeftTone)};
    const int32_t mix = ReadValue(EffectMix);

    const int32_t channels = block->GetChannelCount();
    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += channels)
    {
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t x = samples[i + c];
            const int32_t low = OnePoleLowPass(m_state[c], x, centre[c]);
            // The weights add up to 256, so a tone of 128 halves the level without tilting: x =
            // 1000 and low = 600 give (128 * 400 + 128 * 600) / 256 = 500.
            const int32_t toned = (tone[c] * (x - low) + (256 - tone[c]) * low) / 256;
            samples[i + c] = static_cast<int16_t>(MixWetDry(toned, x, mix));
        }
    }
}

void CEQ::Reset() noexcept
{
    m_state[0] = {};
    m_state[1] = {};
}

std::string CEQ::GetName() const
{
    return "EQ";
}
