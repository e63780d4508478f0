#pragma once

#include <cstdint>
#include <memory>

// One stereo frame of 16-bit audio at 44100 Hz: the only sample form the core keeps.
struct StereoFrame
{
    int16_t left;
    int16_t right;
};

// An owned run of stereo frames with a 32-bit count. Every drum sample and every prepared
// version is one; an empty buffer has no array and a count of 0.
class CSampleBuffer
{
public:
    CSampleBuffer() = default;
    CSampleBuffer(const CSampleBuffer& other);
    CSampleBuffer& operator=(const CSampleBuffer& other);
    CSampleBuffer(CSampleBuffer&& other) noexcept;
    CSampleBuffer& operator=(CSampleBuffer&& other) noexcept;
    ~CSampleBuffer() = default;

    // Forgets the frames without freeing them: for a buffer whose array was handed on.
    void Clear() noexcept;
    // Frees the old frames and makes room for n frames whose contents are undefined.
    void Allocate(int32_t frameCount);
    // Frees the old frames and takes ownership of the given array.
    void Attach(std::unique_ptr<StereoFrame[]> frames, int32_t frameCount) noexcept;
    // Frees the frames; the buffer becomes empty.
    void Release() noexcept;

    StereoFrame* Data() noexcept { return m_frames.get(); }
    const StereoFrame* Data() const noexcept { return m_frames.get(); }
    int32_t GetFrameCount() const noexcept { return m_frameCount; }
    bool IsEmpty() const noexcept { return m_frameCount == 0; }

    StereoFrame& operator[](int32_t i) noexcept { return m_frames[i]; }
    const StereoFrame& operator[](int32_t i) const noexcept { return m_frames[i]; }

private:
    std::unique_ptr<StereoFrame[]> m_frames;
    int32_t m_frameCount = 0;
};
