/*
 * Runs the loop in which a measured level picks a target gain and the gain creeps toward it sample
 * by sample. Gain, target and detector are members, so they carry over between blocks until Reset.
 */
#include "effects/dynamics/CGainFollower.h"

void CGainFollower::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const int32_t lower = ReadValue(LowerLevel);
    const int32_t upper = ReadValue(UpperLevel);
    const int32_t volume = ReadValue(Volume);
    const int32_t speed = ReadValue(FadeSpeed, 1);
    const int32_t mix = ReadValue(EffectMix);

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; ++i)
    {
        const int32_t x = samples[i];
        int32_t level = 0;
        // Between readings, 256 samples apart, the gain keeps moving toward the last target.
        if (m_detector.Add(x, level))
            m_target = Target(level, lower, upper, volume);
        m_gain = MoveGainToward(m_gain, m_target, speed);
        const int32_t g = ApplyClampedGain(x, m_gain);
        samples[i] = static_cast<int16_t>(((256 - mix) * x + mix * g) / 256);
    }
}

void CGainFollower::Reset() noexcept
{
    m_gain = 65536;
    m_target = 65536;
    m_detector = {};
}
