#include "CSquareOscillator.h"

#include "KitConstants.h"

namespace
{
// The residual between an ideal band-limited step and a hard one, over one sample each side of
// the discontinuity.
double StepCorrection(double phase, double step) noexcept
{
    if (phase < step)
    {
        const double t = phase / step;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - step)
    {
        const double t = (phase - 1.0) / step;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
} // namespace

CSquareOscillator::CSquareOscillator(double frequency, double phase) noexcept
    : m_phase(phase), m_step(frequency / SampleRate)
{
}

double CSquareOscillator::Next() noexcept
{
    const double value = Square(m_phase, m_step);
    m_phase += m_step;
    if (m_phase >= 1.0)
        m_phase -= 1.0;
    return value;
}

double CSquareOscillator::Square(double phase, double step) noexcept
{
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += StepCorrection(phase, step);
    double half = phase + 0.5;
    if (half >= 1.0)
        half -= 1.0;
    value -= StepCorrection(half, step);
    return value;
}
