#pragma once

#include <cstdint>

// The slow wave that moves chorus, flanger and tremolo: a 24-bit phase that grows by the effect's
// speed once per frame, read through one of the shared 65536-entry tables by its top 16 bits.
class CLowFrequencyOscillator
{
public:
    // Waveform 0 is the sine, anything else the triangle.
    explicit CLowFrequencyOscillator(int32_t waveform) noexcept;

    void Reset() noexcept { m_phase = 0; }

    // The current table value scaled to 0 .. depth - 1 by a 16-bit shift. The product is taken
    // in 64 bits so that a depth beyond its range cannot overflow; inside the range it equals
    // the 32-bit product.
    int32_t Scaled(int32_t depth) const noexcept
    {
        return static_cast<int32_t>((static_cast<int64_t>(m_table[m_phase >> 8]) * depth) >> 16);
    }

    void Advance(int32_t speed) noexcept { m_phase = (m_phase + static_cast<uint32_t>(speed)) & PhaseMask; }

    void SetWaveform(int32_t waveform) noexcept;

private:
    static constexpr uint32_t PhaseMask = 0xFFFFFF;

    const int32_t* m_table;
    uint32_t m_phase = 0;
};
