#pragma once

#include <cstdint>
#include <memory>

// A ring of 16-bit samples, interleaved left and right, for the effects that look back in time.
// It is sized and allocated once, when its effect is made, so a rebuild of a drum's sound never
// allocates; Clear returns it to silence.
class CDelayLine
{
public:
    explicit CDelayLine(int32_t sampleCount);

    void Clear() noexcept;

    int32_t GetSampleCount() const noexcept { return m_sampleCount; }

    // Brings any position, before the start or past the end, into the ring. Delays come from
    // the parameter table, which a damaged song file can fill with anything, so a read must
    // never leave the buffer whatever the delay.
    int32_t Wrap(int64_t position) const noexcept
    {
        const int64_t wrapped = position % m_sampleCount;
        return static_cast<int32_t>(wrapped < 0 ? wrapped + m_sampleCount : wrapped);
    }

    // The position one sample further on.
    int32_t Next(int32_t position) const noexcept { return position + 1 == m_sampleCount ? 0 : position + 1; }

    int16_t& operator[](int32_t position) noexcept { return m_samples[position]; }
    int16_t operator[](int32_t position) const noexcept { return m_samples[position]; }

    // The sample `frames` stereo frames behind the given position in the same channel. A tap of
    // less than one frame ahead reads the oldest samples in the ring.
    int16_t Tap(int32_t position, int64_t frames) const noexcept
    {
        return m_samples[Wrap(position - 2 * frames)];
    }

private:
    std::unique_ptr<int16_t[]> m_samples;
    int32_t m_sampleCount;
};
