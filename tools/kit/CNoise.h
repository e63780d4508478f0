#pragma once

#include <cstdint>

// White noise from a fixed seed. The standard library's engines and distributions are not
// guaranteed to give the same values everywhere, and the kit must come out byte for byte the
// same on every build, so the generator is a plain xorshift of our own.
class CNoise
{
public:
    explicit CNoise(uint32_t seed) noexcept : m_state(seed != 0 ? seed : 0x9E3779B9u) {}

    // A value in [-1, 1).
    double Next() noexcept
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<double>(m_state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t m_state;
};
