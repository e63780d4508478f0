/*
 * Scales each sample by a gain that an oscillator lowers from full level, then blends it with the
 * dry sample in place. One sweep value serves both channels of a frame, and the oscillator's phase
 * runs on between blocks until Reset.
 */
#include "effects/modulation/CTremolo.h"

#include <cassert>

CTremolo::CTremolo() : m_oscillator(0)
{
    AddParameter("Depth", 0, 32768);
    AddParameter("Speed", 1, 2048);
    AddParameter("Effect mix", 0, 256);
    AddParameter("Tremolo type", 0, 1);
    AddChoice(TremoloType, "Mono");
    AddChoice(TremoloType, "Stereo");
    AddParameter("Waveform", 0, 1);
    AddChoice(Waveform, "Sine");
    AddChoice(Waveform, "Triangle");
}

void CTremolo::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    assert(block->IsStereo());
    if (!block->IsStereo())
        return;

    const int32_t depth = ReadValue(Depth);
    const int32_t speed = ReadValue(Speed, 1);
    const int32_t mix = ReadValue(EffectMix);
    const bool stereo = ReadValue(TremoloType) != 0;
    m_oscillator.SetWaveform(ReadValue(Waveform));

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += 2)
    {
        const int32_t sweep = m_oscillator.Scaled(depth);
        // 32768 is unity gain. At depth 16384 and sweep 4096 the left gain is 28672 (0.875); in
        // stereo the right is 32768 - 12288 = 20480 (0.625).
        const int32_t gains[2] = {32768 - sweep, stereo ? 32768 - (depth - sweep) : 32768 - sweep};
        m_oscillator.Advance(speed);

        for (int32_t c = 0; c < 2; ++c)
        {
            const int32_t dry = samples[i + c];
            // With the depth in its range the product is at most 2^30 in size, so 32 bits hold it.
            const int32_t scaled = gains[c] * dry / 32768;
            samples[i + c] = static_cast<int16_t>((scaled * mix + (256 - mix) * dry) / 256);
        }
    }
}

void CTremolo::Reset() noexcept
{
    m_oscillator.Reset();
}

std::string CTremolo::GetName() const
{
    return "Tremolo";
}
