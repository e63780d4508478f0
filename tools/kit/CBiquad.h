#pragma once

// A second-order filter section in transposed direct form, in double precision because the kit
// is rendered once at build time and quality matters more than speed there.
class CBiquad
{
public:
    enum class Type
    {
        LowPass,
        HighPass,
        // Band-pass with a peak gain of one, so that the centre frequency passes unchanged.
        BandPass,
    };

    CBiquad(Type type, double frequency, double q);

    double Process(double x) noexcept;

private:
    double m_b0 = 0.0;
    double m_b1 = 0.0;
    double m_b2 = 0.0;
    double m_a1 = 0.0;
    double m_a2 = 0.0;
    double m_z1 = 0.0;
    double m_z2 = 0.0;
};
