/*
 * Turns mouse, wheel and timer events into steps of a value between two arrows. Pointer positions
 * pass through TrackBoth, which keeps the hover marks, the looks and the mouse capture. A press
 * picks its arrow from those marks, so MouseMove has to report the pointer before LButtonDown has
 * any effect. Steps from presses, repeat ticks and the wheel all go through StepValue, which moves
 * by m_direction and wraps at the ends.
 */
#include "toolkit/COptionBehaviour.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

COptionBehaviour::COptionBehaviour(Host& host, int32_t width, int32_t height, int32_t thickness,
                                   int32_t arrowLength) noexcept
    : m_host(host), m_width(width), m_height(height), m_thickness(thickness), m_arrowLength(arrowLength)
{
}

void COptionBehaviour::ClampValue()
{
    const int32_t minimum = m_host.MinValue();
    const int32_t maximum = m_host.MaxValue();
    if (m_value < minimum)
    {
        m_value = minimum;
    }
    if (m_value > maximum)
    {
        m_value = maximum;
    }
}

void COptionBehaviour::ShowArrow(Arrow arrow, ArrowLook look)
{
    (arrow == Arrow::Left ? m_leftShown : m_rightShown) = look;
    m_host.RedrawArrow(arrow);
}

void COptionBehaviour::TrackArrow(Arrow arrow, ArrowState& state, int32_t left, int32_t x, int32_t y)
{
    const int32_t top = ArrowTop();
    const int32_t a = x - left;
    const bool entered = a >= 0 && a < m_arrowLength && y >= top && y < top + m_thickness;
    // Entering and leaving differ at the far edge: with an arrow length of 16, offset 15 enters
    // and 17 leaves, while 16 does neither and keeps the mark as it was.
    const bool gone = a < 0 || a > m_arrowLength || y < top || y > top + m_thickness;
    if (!state.hovered && entered)
    {
        state.hovered = true;
        if (!m_captured)
        {
            m_captured = true;
            m_host.TakeCapture();
        }
        ShowArrow(arrow, state.pressed ? ArrowLook::Pressed : ArrowLook::Over);
    }
    else if (state.hovered && gone)
    {
        state.hovered = false;
        ShowArrow(arrow, ArrowLook::Normal);
        // A pressed arrow keeps the capture when the pointer slides off it, so the button's
        // release still arrives here.
        if (!state.pressed)
        {
            m_captured = false;
            m_host.ReleaseCapture();
        }
    }
}

void COptionBehaviour::TrackBoth(int32_t x, int32_t y)
{
    TrackArrow(Arrow::Left, m_left, 0, x, y);
    TrackArrow(Arrow::Right, m_right, m_width - m_arrowLength, x, y);
}

void COptionBehaviour::MouseMove(int32_t x, int32_t y)
{
    TrackBoth(x, y);
}

void COptionBehaviour::StepValue()
{
    const int32_t minimum = m_host.MinValue();
    const int32_t maximum = m_host.MaxValue();
    // Added in 64 bits, so a step past the limits of int32_t is seen as out of range instead of
    // overflowing. With a range of 1 to 5, 5 + 1 gives 6 and wraps to 1.
    const int64_t value = static_cast<int64_t>(m_value) + m_direction;
    if (value < minimum)
    {
        m_value = maximum;
    }
    else if (value > maximum)
    {
        m_value = minimum;
    }
    else
    {
        m_value = static_cast<int32_t>(value);
    }
    m_host.RedrawText();
}

void COptionBehaviour::LButtonDown(int32_t x, int32_t y)
{
    ArrowState* state = nullptr;
    if (m_left.hovered)
    {
        state = &m_left;
        m_direction = -1;
    }
    else if (m_right.hovered)
    {
        state = &m_right;
        m_direction = 1;
    }
    else
    {
        return;
    }
    // With the mark cleared, TrackBoth sees the pointer enter afresh with pressed set, which
    // switches the look to Pressed.
    state->hovered = false;
    state->pressed = true;
    TrackBoth(x, y);
    StepValue();
    m_ticks = 0;
    m_timerRunning = true;
    m_host.StartTimer(kRepeatPeriod);
    m_host.ValueStepped();
}

void COptionBehaviour::Timer()
{
    if (!m_timerRunning)
    {
        return;
    }
    ++m_ticks;
    if (m_ticks <= 20)
    {
        return;
    }
    // Every 5 ticks at first, then every 4, 3, 2 and finally every tick, each 50 ticks (one second).
    const int32_t k = 5 - (m_ticks - 20) / 50;
    // k is 5 up to tick 69, 4 from tick 70 and 1 from tick 220. From tick 270 it is 0 or less, so
    // k <= 1 has to be tested first to keep the remainder from dividing by zero.
    if (k <= 1 || m_ticks % k == 0)
    {
        StepValue();
        m_host.ValueStepped();
    }
}

void COptionBehaviour::Wheel(int32_t steps)
{
    if (m_left.pressed || m_right.pressed)
    {
        return;
    }
    m_direction = steps < 0 ? -1 : 1;
    // Past a whole round of the range every further step would only go round again.
    const int64_t span = static_cast<int64_t>(m_host.MaxValue()) - m_host.MinValue() + 1;
    // Widened before std::abs because the smallest int32_t has no positive counterpart. In a range
    // of 0 to 9, 25 steps are cut to 10; an empty range still allows one.
    const int64_t count =
        std::min<int64_t>(std::abs(static_cast<int64_t>(steps)), std::max<int64_t>(span, 1));
    for (int64_t i = 0; i < count; ++i)
    {
        StepValue();
        m_host.ValueStepped();
    }
}

void COptionBehaviour::StopRepeat()
{
    if (m_timerRunning)
    {
        m_timerRunning = false;
        m_host.StopTimer();
    }
}

void COptionBehaviour::LButtonUp(int32_t x, int32_t y)
{
    for (ArrowState* state : {&m_left, &m_right})
    {
        if (!state->pressed)
        {
            continue;
        }
        // Released over the arrow: with both marks cleared, TrackBoth enters it again and shows
        // Over, and the capture stays for the hover.
        if (state->hovered)
        {
            state->pressed = false;
            state->hovered = false;
            TrackBoth(x, y);
        }
        else if (m_captured)
        {
            m_captured = false;
            m_host.ReleaseCapture();
        }
    }
    StopRepeat();
    m_left.pressed = false;
    m_right.pressed = false;
}

void COptionBehaviour::CancelMode()
{
    StopRepeat();
    if (m_captured)
    {
        m_captured = false;
        m_host.ReleaseCapture();
    }
    // A pressed mark left behind would keep the capture on the next hover and show a pressed arrow.
    m_left = {};
    m_right = {};
    if (m_leftShown != ArrowLook::Normal)
    {
        ShowArrow(Arrow::Left, ArrowLook::Normal);
    }
    if (m_rightShown != ArrowLook::Normal)
    {
        ShowArrow(Arrow::Right, ArrowLook::Normal);
    }
}
