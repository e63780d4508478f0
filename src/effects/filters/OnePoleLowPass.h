#pragma once

#include <cstdint>

// The low-pass every tone effect is built on, with an 8-bit coefficient k (0 holds the output,
// 256 copies the previous input). It mixes the old output with the previous input, not the new
// one, so the signal reaches the output one sample late; the band-pass and the songs' sound
// depend on that lag. Divisions truncate toward zero as 32-bit integer division does.
struct OnePoleState
{
    int32_t previousInput = 0;
    int32_t previousOutput = 0;
};

inline int32_t OnePoleLowPass(OnePoleState& state, int32_t input, int32_t k) noexcept
{
    state.previousOutput = ((256 - k) * state.previousOutput + k * state.previousInput) / 256;
    state.previousInput = input;
    return state.previousOutput;
}

// Blends the processed sample w with the dry sample x at mix m of 256.
inline int32_t MixWetDry(int32_t wet, int32_t dry, int32_t mix) noexcept
{
    return (mix * wet + (256 - mix) * dry) / 256;
}
