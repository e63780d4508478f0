#pragma once

#include <cstdint>

// The averaging shared by the compressor, the expander and the gate. It sees the block as one
// stream of samples in memory order, so each reading covers 256 samples, 128 stereo frames,
// and the effect reacts to it before scaling the sample that completed it.
struct LevelDetector
{
    int32_t counter = 0;
    int32_t sum = 0;

    // Adds one sample; returns true and sets level when 256 samples have been gathered.
    bool Add(int32_t sample, int32_t& level) noexcept
    {
        sum += sample < 0 ? -sample : sample;
        if (++counter < 256)
            return false;
        level = sum >> 8;
        counter = 0;
        sum = 0;
        return true;
    }
};

// One step of gain smoothing: at most speed toward the target, never past it.
inline int32_t MoveGainToward(int32_t gain, int32_t target, int32_t speed) noexcept
{
    if (gain < target)
    {
        gain += speed;
        if (gain > target)
            gain = target;
    }
    else if (gain > target)
    {
        gain -= speed;
        if (gain < target)
            gain = target;
    }
    return gain;
}

// x scaled by a 16.16 gain, kept to 16 bits. The expander's gain reaches 8.0, so the product is
// formed in 64 bits before the clamp.
inline int32_t ApplyClampedGain(int32_t sample, int32_t gain) noexcept
{
    int64_t scaled = static_cast<int64_t>(sample) * gain / 65536;
    if (scaled > 32767)
        scaled = 32767;
    else if (scaled < -32768)
        scaled = -32768;
    return static_cast<int32_t>(scaled);
}
