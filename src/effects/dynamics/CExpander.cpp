#include "effects/dynamics/CExpander.h"

CExpander::CExpander()
{
    AddParameter("Lower level", 0, 16536);
    AddParameter("Upper level", 0, 16536);
    AddParameter("Vol. at low", 0, 524288);
    AddParameter("Fade speed", 1, 256);
    AddParameter("Effect mix", 0, 256);
}

int32_t CExpander::TargetGain(int32_t level, int32_t lower, int32_t upper, int32_t volumeAtLow) noexcept
{
    if (level < lower)
        return volumeAtLow;
    if (level >= upper)
        return 65536;
    // "Vol. at low" reaches 8.0, so the products of the line need more than 32 bits.
    const int64_t numerator =
        static_cast<int64_t>(level - lower) * 65536 + static_cast<int64_t>(upper - level) * volumeAtLow;
    return static_cast<int32_t>(numerator / (static_cast<int64_t>(upper) - lower));
}

void CExpander::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const int32_t lower = ReadValue(LowerLevel);
    const int32_t upper = ReadValue(UpperLevel);
    const int32_t volumeAtLow = ReadValue(VolumeAtLow);
    const int32_t speed = ReadValue(FadeSpeed, 1);
    const int32_t mix = ReadValue(EffectMix);

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; ++i)
    {
        const int32_t x = samples[i];
        int32_t level = 0;
        if (m_detector.Add(x, level))
            m_target = TargetGain(level, lower, upper, volumeAtLow);
        m_gain = MoveGainToward(m_gain, m_target, speed);
        const int32_t g = ApplyClampedGain(x, m_gain);
        samples[i] = static_cast<int16_t>(((256 - mix) * x + mix * g) / 256);
    }
}

void CExpander::Reset() noexcept
{
    m_gain = 65536;
    m_target = 65536;
    m_detector = {};
}

std::string CExpander::GetName() const
{
    return "Expander";
}
