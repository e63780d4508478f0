#include "effects/dynamics/CCompressor.h"

CCompressor::CCompressor()
{
    AddParameter("Lower level", 0, 16536);
    AddParameter("Upper level", 0, 16536);
    AddParameter("Vol. at max", 0, 65536);
    AddParameter("Fade speed", 1, 256);
    AddParameter("Effect mix", 0, 256);
}

int32_t CCompressor::TargetGain(int32_t level, int32_t lower, int32_t upper, int32_t volumeAtMax) noexcept
{
    if (level < lower)
        return 65536;
    if (level >= upper)
        return volumeAtMax;
    // Within the ranges the line fits 32 bits; 64 bits keep a hand-edited file from wrapping it.
    const int64_t numerator =
        static_cast<int64_t>(level - lower) * volumeAtMax + static_cast<int64_t>(upper - level) * 65536;
    return static_cast<int32_t>(numerator / (static_cast<int64_t>(upper) - lower));
}

void CCompressor::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const int32_t lower = ReadValue(LowerLevel);
    const int32_t upper = ReadValue(UpperLevel);
    const int32_t volumeAtMax = ReadValue(VolumeAtMax);
    const int32_t speed = ReadValue(FadeSpeed, 1);
    const int32_t mix = ReadValue(EffectMix);

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; ++i)
    {
        const int32_t x = samples[i];
        int32_t level = 0;
        if (m_detector.Add(x, level))
            m_target = TargetGain(level, lower, upper, volumeAtMax);
        m_gain = MoveGainToward(m_gain, m_target, speed);
        const int32_t g = ApplyClampedGain(x, m_gain);
        samples[i] = static_cast<int16_t>(((256 - mix) * x + mix * g) / 256);
    }
}

void CCompressor::Reset() noexcept
{
    m_gain = 65536;
    m_target = 65536;
    m_detector = {};
}

std::string CCompressor::GetName() const
{
    return "Compressor";
}
