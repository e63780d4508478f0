/*
 * Adds the expander's parameter rows in the order the shared gain loop reads them, and supplies
 * its level-to-gain line.
 */
#include "effects/dynamics/CExpander.h"

CExpander::CExpander()
{
    AddParameter("Lower level", 0, 16536);
    AddParameter("Upper level", 0, 16536);
    AddParameter("Vol. at low", 0, 524288);
    AddParameter("Fade speed", 1, 256);
    AddParameter("Effect mix", 0, 256);
}

int32_t CExpander::TargetGain(int32_t level, int32_t lower, int32_t upper, int32_t volumeAtLow) noexcept
{
    if (level < lower)
        return volumeAtLow;
    if (level >= upper)
        return 65536;
    // "Vol. at low" reaches 8.0, so the products of the line need more than 32 bits.
    const int64_t numerator =
        static_cast<int64_t>(level - lower) * 65536 + static_cast<int64_t>(upper - level) * volumeAtLow;
    // Equal levels never get here, as the two returns above then cover every case. Lower 1000,
    // upper 3000, volumeAtLow 0 and level 1500 give 16384.
    return static_cast<int32_t>(numerator / (static_cast<int64_t>(upper) - lower));
}

std::string CExpander::GetName() const
{
    return "Expander";
}
