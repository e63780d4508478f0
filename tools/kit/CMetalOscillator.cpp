#include "CMetalOscillator.h"

#include "CSquareOscillator.h"
#include "KitConstants.h"

#include <cmath>

namespace
{
// The ratios of the classic analogue hat circuit; their lack of common factors is what keeps the
// sum from sounding like a chord.
constexpr std::array<double, 6> MetalFrequencies = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
} // namespace

CMetalOscillator::CMetalOscillator(double pitch, int phaseSeed)
{
    for (size_t i = 0; i < m_phase.size(); ++i)
    {
        m_step[i] = MetalFrequencies[i] * pitch / SampleRate;
        const double start = 0.137 * static_cast<double>(i + 1) * static_cast<double>(phaseSeed + 1);
        m_phase[i] = start - std::floor(start);
    }
}

double CMetalOscillator::Next() noexcept
{
    double sum = 0.0;
    for (size_t i = 0; i < m_phase.size(); ++i)
        sum += CSquareOscillator::Square(m_phase[i], m_step[i]);
    for (size_t i = 0; i < m_phase.size(); ++i)
    {
        m_phase[i] += m_step[i];
        if (m_phase[i] >= 1.0)
            m_phase[i] -= 1.0;
    }
    return sum / static_cast<double>(m_phase.size());
}
