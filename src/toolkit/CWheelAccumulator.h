#pragma once

#include <cstdint>

// Turns the wheel's deltas into whole notches. A plain wheel sends one notch of 120 units (eighths
// of a degree) at a time; a high-resolution wheel or a touchpad sends fractions of it, or only
// pixels, and those add up here until they make a notch, so that one notch is one step whatever
// the device. Turning back drops what was gathered in the other direction.
class CWheelAccumulator
{
public:
    static constexpr int32_t kUnitsPerNotch = 120;
    // How far a touchpad that reports only pixels has to move for one notch.
    static constexpr int32_t kPixelsPerNotch = 20;

    struct Turn
    {
        // Positive away from the user (up), or to the left for a sideways movement.
        int32_t notches = 0;
        // The movement was mostly sideways (a tilted wheel or a touchpad swiped left or right).
        bool sideways = false;
    };

    // The angle deltas in eighths of a degree and the pixel deltas, as the window system gives
    // them; the pixels count only when the angles are both 0.
    Turn Add(int32_t angleX, int32_t angleY, int32_t pixelX, int32_t pixelY);
    void Reset() noexcept { m_gathered = 0; }

private:
    int32_t m_gathered = 0;
    bool m_gatheredSideways = false;
};
