#pragma once

#include <array>

// The metallic source of the hats and cymbals: six square waves at inharmonic ratios whose sum
// has the dense, clangorous spectrum of a struck cymbal once the low part is filtered away. The
// squares are band-limited so that their harmonics do not fold back as a whistle.
class CMetalOscillator
{
public:
    // The frequencies are scaled by `pitch`; `phaseSeed` picks the starting phases, so that two
    // oscillators for the left and right channel need not start in step.
    CMetalOscillator(double pitch, int phaseSeed);

    // The next sample of the mix, within [-1, 1].
    double Next() noexcept;

private:
    std::array<double, 6> m_phase{};
    std::array<double, 6> m_step{};
};
