#pragma once

// A band-limited square wave. The corners are smoothed with a polynomial step correction, which
// removes most of the aliasing that a naive square has at high pitches.
class CSquareOscillator
{
public:
    CSquareOscillator(double frequency, double phase) noexcept;

    // The next sample, within about [-1, 1].
    double Next() noexcept;

    // The square's value at `phase` (0..1) for a phase step of `step` per sample.
    static double Square(double phase, double step) noexcept;

private:
    double m_phase;
    double m_step;
};
