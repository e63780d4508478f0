#include "toolkit/CWheelAccumulator.h"

#include <cstdlib>

CWheelAccumulator::Turn CWheelAccumulator::Add(int32_t angleX, int32_t angleY, int32_t pixelX, int32_t pixelY)
{
    int64_t x = angleX;
    int64_t y = angleY;
    if (x == 0 && y == 0)
    {
        x = static_cast<int64_t>(pixelX) * kUnitsPerNotch / kPixelsPerNotch;
        y = static_cast<int64_t>(pixelY) * kUnitsPerNotch / kPixelsPerNotch;
    }
    Turn turn;
    turn.sideways = std::llabs(x) > std::llabs(y);
    const int64_t delta = turn.sideways ? x : y;
    if (delta == 0)
        return turn;
    // A change of axis or of direction starts afresh: half a notch gathered the other way must
    // not swallow the first part of this movement.
    if (turn.sideways != m_gatheredSideways || (delta > 0) != (m_gathered > 0))
        m_gathered = 0;
    m_gatheredSideways = turn.sideways;
    // One event never carries more than a few thousand notches; the bound keeps the sum in range.
    constexpr int64_t kBound = int64_t{1} << 24;
    const int64_t gathered = m_gathered + (delta > kBound ? kBound : (delta < -kBound ? -kBound : delta));
    turn.notches = static_cast<int32_t>(gathered / kUnitsPerNotch);
    m_gathered = static_cast<int32_t>(gathered - static_cast<int64_t>(turn.notches) * kUnitsPerNotch);
    return turn;
}
