#pragma once

#include <cstdint>
#include <memory>

// A run of 16-bit audio with its own shape: a stereo flag (0 mono, anything else stereo) and a
// frame count, followed by the samples, interleaved left then right when stereo. Effects work
// on it in place, and the sound output queues it, so it carries no sample rate or position.
class CAudioBlock
{
public:
    // The samples start silent so that a block handed on before it is filled never plays noise.
    CAudioBlock(int32_t stereoFlag, int32_t frameCount);
    CAudioBlock(const CAudioBlock& other);
    CAudioBlock& operator=(const CAudioBlock& other);
    CAudioBlock(CAudioBlock&&) noexcept = default;
    CAudioBlock& operator=(CAudioBlock&&) noexcept = default;
    ~CAudioBlock() = default;

    static std::unique_ptr<CAudioBlock> Create(int32_t stereoFlag, int32_t frameCount);

    int32_t GetStereoFlag() const noexcept { return m_stereo; }
    bool IsStereo() const noexcept { return m_stereo != 0; }
    int32_t GetFrameCount() const noexcept { return m_frameCount; }
    int32_t GetChannelCount() const noexcept { return m_stereo != 0 ? 2 : 1; }
    int32_t GetSampleCount() const noexcept { return m_frameCount * GetChannelCount(); }

    int16_t* Samples() noexcept { return m_samples.get(); }
    const int16_t* Samples() const noexcept { return m_samples.get(); }
    int16_t& operator[](int32_t sample) noexcept { return m_samples[sample]; }
    const int16_t& operator[](int32_t sample) const noexcept { return m_samples[sample]; }

    void Silence() noexcept;

private:
    int32_t m_stereo;
    int32_t m_frameCount;
    std::unique_ptr<int16_t[]> m_samples;
};
