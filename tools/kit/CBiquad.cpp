/*
 * Computes five filter coefficients once, then filters one sample per call; two state values carry
 * over between calls, so each signal needs its own instance, fed in order.
 */
#include "CBiquad.h"

#include "KitConstants.h"

#include <cassert>
#include <cmath>
#include <numbers>

CBiquad::CBiquad(Type type, double frequency, double q)
{
    // These bounds keep w0 between 0 and pi, so alpha is positive and a0, the divisor below,
    // exceeds 1.
    assert(frequency > 0.0 && frequency < SampleRate / 2.0 && q > 0.0);
    const double w0 = 2.0 * std::numbers::pi * frequency / SampleRate;
    const double cosW0 = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    switch (type)
    {
    case Type::LowPass:
        m_b0 = (1.0 - cosW0) / 2.0;
        m_b1 = 1.0 - cosW0;
        m_b2 = m_b0;
        break;
    case Type::HighPass:
        m_b0 = (1.0 + cosW0) / 2.0;
        m_b1 = -(1.0 + cosW0);
        m_b2 = m_b0;
        break;
    case Type::BandPass:
        m_b0 = alpha;
        m_b1 = 0.0;
        m_b2 = -alpha;
        break;
    }
    m_b0 /= a0;
    m_b1 /= a0;
    m_b2 /= a0;
    m_a1 = -2.0 * cosW0 / a0;
    m_a2 = (1.0 - alpha) / a0;
}

double CBiquad::Process(double x) noexcept
{
    const double y = m_b0 * x + m_z1;
    // Needs the previous call's m_z2, so it must run before the next line overwrites it.
    m_z1 = m_b1 * x - m_a1 * y + m_z2;
    m_z2 = m_b2 * x - m_a2 * y;
    return y;
}
