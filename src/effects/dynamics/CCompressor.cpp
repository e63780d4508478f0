/*
 * Adds the compressor's parameter rows in the order the shared gain loop reads them, and supplies
 * its level-to-gain line.
 */
#include "effects/dynamics/CCompressor.h"

CCompressor::CCompressor()
{
    AddParameter("Lower level", 0, 16536);
    AddParameter("Upper level", 0, 16536);
    AddParameter("Vol. at max", 0, 65536);
    AddParameter("Fade speed", 1, 256);
    AddParameter("Effect mix", 0, 256);
}

int32_t CCompressor::TargetGain(int32_t level, int32_t lower, int32_t upper, int32_t volumeAtMax) noexcept
{
    if (level < lower)
        return 65536;
    if (level >= upper)
        return volumeAtMax;
    // Within the ranges the line fits 32 bits; 64 bits keep a hand-edited file from wrapping it.
    const int64_t numerator =
        static_cast<int64_t>(level - lower) * volumeAtMax + static_cast<int64_t>(upper - level) * 65536;
    // Here lower <= level < upper, so the divisor is positive. Lower 1000, upper 3000, volumeAtMax
    // 32768 and level 2000 give 49152.
    return static_cast<int32_t>(numerator / (static_cast<int64_t>(upper) - lower));
}

std::string CCompressor::GetName() const
{
    return "Compressor";
}
