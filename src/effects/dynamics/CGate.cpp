/*
 * Measures the level in windows of 256 samples, flips an open flag by two thresholds, and ramps a
 * 16.16 gain toward unity or zero. The flag, gain, accumulator and detector persist between
 * blocks, and Reset returns them to a fully open gate.
 */
#include "effects/dynamics/CGate.h"

CGate::CGate()
{
    AddParameter("Open level", 0, 16536);
    AddParameter("Close level", 0, 16536);
    AddParameter("In speed", 1, 8192);
    AddParameter("Out speed", 1, 8192);
    AddParameter("Effect mix", 0, 256);
}

void CGate::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    const int32_t openLevel = ReadValue(OpenLevel);
    const int32_t closeLevel = ReadValue(CloseLevel);
    const int32_t inSpeed = ReadValue(InSpeed, 1);
    const int32_t outSpeed = ReadValue(OutSpeed, 1);
    const int32_t mix = ReadValue(EffectMix);

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; ++i)
    {
        const int32_t x = samples[i];
        int32_t level = 0;
        if (m_detector.Add(x, level))
        {
            if (m_open && level < closeLevel)
                m_open = false;
            else if (!m_open && level > openLevel)
                m_open = true;
        }

        if (m_open)
        {
            if (m_gain < 65536)
            {
                m_accumulator += inSpeed;
                // Whole steps move into the gain and the remainder stays: an inSpeed of 100
                // gathers 100, 200, then 300, which adds 1 and leaves 44.
                if (m_accumulator > 256)
                {
                    m_gain += m_accumulator / 256;
                    m_accumulator &= 255;
                }
                if (m_gain > 65536)
                    m_gain = 65536;
            }
        }
        else if (m_gain > 0)
        {
            m_accumulator -= outSpeed;
            if (m_accumulator < 0)
            {
                // Borrows enough whole steps to lift the accumulator to zero or above: at -300 the
                // division truncates to -1, so step is 2 and 212 remains.
                const int32_t step = 1 - m_accumulator / 256;
                m_gain -= step;
                m_accumulator += step * 256;
            }
            if (m_gain < 0)
                m_gain = 0;
        }

        // The gain stays within 0 to 65536, so the extreme product, -32768 * 65536, just fits 32
        // bits.
        const int32_t gated = x * m_gain / 65536;
        samples[i] = static_cast<int16_t>((mix * gated + (256 - mix) * x) / 256);
    }
}

void CGate::Reset() noexcept
{
    m_gain = 65536;
    m_accumulator = 0;
    m_open = true;
    m_detector = {};
}

std::string CGate::GetName() const
{
    return "Gate";
}
