/*
 * Turns mouse, wheel and timer events into changes of a scroll position, and derives the thumb
 * from the range and page. MouseMove keeps the arrows' hover marks, and LButtonDown reads them to
 * choose between an arrow press, paging in the track and a drag, so an arrow can be pressed only
 * after a move over it. Held presses repeat through Timer and Step. Steps and wheel notches meet
 * in MoveBy, while Drag works out the position itself; both redraw the track before they notify
 * the host. A range whose ends are equal turns mouse and wheel input off.
 */
#include "toolkit/CScrollbarBehaviour.h"

#include <algorithm>
#include <cstdlib>

CScrollbarBehaviour::CScrollbarBehaviour(Host& host, int32_t thickness, int32_t arrowLength,
                                         int32_t tileLength, int32_t length) noexcept
    : m_host(host), m_thickness(thickness), m_arrowLength(arrowLength), m_tileLength(tileLength),
      m_length(length)
{
}

void CScrollbarBehaviour::SetRange(int32_t minimum, int32_t maximum, int32_t page)
{
    m_minimum = minimum;
    // A maximum below the minimum is raised to it, which gives an empty range and keeps the bounds
    // valid for std::clamp.
    m_maximum = std::max(maximum, minimum);
    m_page = page;
    m_position = std::clamp(m_position, m_minimum, m_maximum);
    m_backShown = ArrowLook::Normal;
    m_forwardShown = ArrowLook::Normal;
    m_host.RedrawAll();
}

void CScrollbarBehaviour::SetPos(int32_t position)
{
    m_position = position;
    m_backShown = ArrowLook::Normal;
    m_forwardShown = ArrowLook::Normal;
    m_host.RedrawAll();
}

int32_t CScrollbarBehaviour::ThumbLength() const noexcept
{
    const int32_t track = TrackLength();
    const int64_t span = static_cast<int64_t>(m_maximum) + m_page - m_minimum;
    if (m_minimum == m_maximum || span <= 0)
    {
        return track;
    }
    // The thumb takes the page's share of the range plus one page. With a track of 100, a range of
    // 0 to 10 and a page of 3 that is 100 * 3 / 13 = 23 pixels, raised to two tile lengths if
    // those are longer.
    const int64_t length = static_cast<int64_t>(track) * m_page / span;
    return static_cast<int32_t>(std::max<int64_t>(length, 2 * m_tileLength));
}

int32_t CScrollbarBehaviour::ThumbOffset() const noexcept
{
    if (m_minimum == m_maximum)
    {
        return 0;
    }
    const int64_t free = TrackLength() - ThumbLength();
    // The pixels the thumb leaves free are shared out over the range: with 77 free and position 4
    // in 0 to 10, the offset is 77 * 4 / 10 = 30.
    const int64_t offset =
        free * (static_cast<int64_t>(m_position) - m_minimum) / (static_cast<int64_t>(m_maximum) - m_minimum);
    // A position set far outside the range puts the thumb far off the bar; bounding the offset keeps
    // the pixel arithmetic that adds to it within 32 bits.
    constexpr int64_t kFarOff = int64_t{1} << 28;
    return static_cast<int32_t>(std::clamp(offset, -kFarOff, kFarOff));
}

void CScrollbarBehaviour::ShowArrow(Arrow arrow, ArrowLook look)
{
    (arrow == Arrow::Back ? m_backShown : m_forwardShown) = look;
    m_host.RedrawArrow(arrow);
}

void CScrollbarBehaviour::TrackArrow(Arrow arrow, ArrowState& state, int32_t start, int32_t along,
                                     int32_t across)
{
    const int32_t a = along - start;
    const bool entered = across >= 0 && across < m_thickness && a >= 0 && a < m_arrowLength;
    // Leaving is tested with the far edges included, as the pointer has to pass them to be off.
    const bool left = across < 0 || across > m_thickness || a < 0 || a > m_arrowLength;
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
    else if (state.hovered && left)
    {
        state.hovered = false;
        ShowArrow(arrow, ArrowLook::Normal);
        // While the button is down the capture stays, so its release is still noticed off the
        // arrow.
        if (!state.pressed)
        {
            m_captured = false;
            m_host.ReleaseCapture();
        }
    }
}

void CScrollbarBehaviour::MouseMove(int32_t along, int32_t across)
{
    if (m_minimum == m_maximum)
    {
        // A bar whose range became empty under the pointer must not keep the mouse.
        if (m_captured)
        {
            CancelMode();
        }
        return;
    }
    // During a drag the arrows are not tracked, so passing over one neither lights it up nor gives
    // up the capture.
    if (m_dragging)
    {
        Drag(along);
        return;
    }
    TrackArrow(Arrow::Back, m_back, 0, along, across);
    TrackArrow(Arrow::Forward, m_forward, m_length - m_arrowLength, along, across);
}

void CScrollbarBehaviour::LButtonDown(int32_t along, int32_t across)
{
    if (m_minimum == m_maximum)
    {
        return;
    }
    if (m_back.hovered)
    {
        m_back.pressed = true;
        // Clearing the mark lets TrackArrow see a fresh entry with pressed set, which shows the
        // Pressed look.
        m_back.hovered = false;
        TrackArrow(Arrow::Back, m_back, 0, along, across);
    }
    else if (m_forward.hovered)
    {
        m_forward.pressed = true;
        m_forward.hovered = false;
        TrackArrow(Arrow::Forward, m_forward, m_length - m_arrowLength, along, across);
    }
    else
    {
        // In bar coordinates: with arrows of 16, an offset of 30 and a thumb of 23, the thumb
        // covers 46 to 68. A press before that pages back, one after it pages forward.
        const int32_t thumbStart = m_arrowLength + ThumbOffset();
        if (along < thumbStart)
        {
            m_pagingBack = true;
        }
        else if (along < thumbStart + ThumbLength())
        {
            if (!m_captured)
            {
                m_captured = true;
                m_host.TakeCapture();
            }
            // Drag measures from this fixed start and not from the last movement, so rounding
            // errors do not add up.
            m_dragStartAlong = along;
            m_dragStartPosition = m_position;
            m_dragging = true;
            return;
        }
        else
        {
            m_pagingForward = true;
        }
        if (!m_captured)
        {
            m_captured = true;
            m_host.TakeCapture();
        }
    }
    m_ticks = 0;
    // The timer is started before the step because Step ends in Scrolled, which has to be the last
    // call of the event.
    StartRepeat();
    Step();
}

void CScrollbarBehaviour::StartRepeat()
{
    m_timerRunning = true;
    m_host.StartTimer(kRepeatPeriod);
}

void CScrollbarBehaviour::StopRepeat()
{
    if (m_timerRunning)
    {
        m_timerRunning = false;
        m_host.StopTimer();
    }
}

void CScrollbarBehaviour::Timer()
{
    if (!m_timerRunning)
    {
        return;
    }
    ++m_ticks;
    // Ticks 1 to 4 pass without a step, so at 100 ms each the first repeat comes half a second
    // after the press.
    if (m_ticks > kRepeatDelayTicks)
    {
        Step();
    }
}

void CScrollbarBehaviour::LButtonUp()
{
    if (m_back.pressed)
    {
        m_back.pressed = false;
        m_back.hovered = false;
        StopRepeat();
    }
    if (m_forward.pressed)
    {
        m_forward.pressed = false;
        m_forward.hovered = false;
        StopRepeat();
    }
    m_dragging = false;
    if (m_pagingBack || m_pagingForward)
    {
        m_pagingBack = false;
        m_pagingForward = false;
        StopRepeat();
    }
    // The arrow keeps its pressed look until the pointer next moves over it and enters it afresh.
    if (m_captured && !m_back.hovered && !m_forward.hovered)
    {
        m_captured = false;
        m_host.ReleaseCapture();
    }
}

void CScrollbarBehaviour::CancelMode()
{
    // Ends any press, paging or drag first. If the capture is still held after that, it belongs to
    // an arrow that is hovered but not pressed, and the block below drops it.
    LButtonUp();
    StopRepeat();
    if (m_captured)
    {
        m_captured = false;
        m_host.ReleaseCapture();
        m_back = {};
        m_forward = {};
        m_pagingBack = false;
        m_pagingForward = false;
        m_dragging = false;
        if (m_backShown != ArrowLook::Normal)
        {
            ShowArrow(Arrow::Back, ArrowLook::Normal);
        }
        if (m_forwardShown != ArrowLook::Normal)
        {
            ShowArrow(Arrow::Forward, ArrowLook::Normal);
        }
    }
}

int32_t CScrollbarBehaviour::SnapAndClamp(int64_t position) const noexcept
{
    if (position % m_snap != 0)
    {
        // Adding half a snap before the division rounds to the nearest multiple. For a snap of 5,
        // 12 becomes 14 / 5 = 2 and so 10, while 13 becomes 15 / 5 = 3 and so 15.
        position = m_snap * ((position + m_snap / 2) / m_snap);
    }
    // Clamped after the rounding, so the ends stay reachable even if they are no multiples: with a
    // maximum of 12, a rounded 15 ends at 12.
    return static_cast<int32_t>(std::clamp<int64_t>(position, m_minimum, m_maximum));
}

void CScrollbarBehaviour::Step()
{
    int64_t delta = 0;
    if (m_back.pressed)
    {
        delta -= m_lineStep;
    }
    if (m_forward.pressed)
    {
        delta += m_lineStep;
    }
    if (m_pagingBack)
    {
        delta -= m_page;
    }
    if (m_pagingForward)
    {
        delta += m_page;
    }
    MoveBy(delta, m_back.pressed || m_pagingBack);
}

void CScrollbarBehaviour::Wheel(int32_t steps)
{
    if (m_minimum == m_maximum || m_dragging || m_back.pressed || m_forward.pressed || m_pagingBack ||
        m_pagingForward)
    {
        return;
    }
    const bool backward = steps < 0;
    // One notch covers all its lines in a single move: a line step of 2 and 3 wheel lines give a
    // delta of 6 and one notification.
    const int64_t delta = static_cast<int64_t>(m_lineStep) * m_wheelLines * (backward ? -1 : 1);
    for (int64_t i = 0; i < std::abs(static_cast<int64_t>(steps)); ++i)
    {
        MoveBy(delta, backward);
        // Further notches against the end would only repeat the same notification.
        if (m_position == (backward ? m_minimum : m_maximum))
        {
            break;
        }
    }
}

void CScrollbarBehaviour::MoveBy(int64_t delta, bool backward)
{
    const int32_t old = m_position;
    int64_t position = old + delta;
    if (position % m_snap != 0)
    {
        position = SnapAndClamp(position);
        // A step smaller than the snap would round back to where it started and never move.
        if (position == old)
        {
            // With a snap of 5, a step of 1 from 10 gives 11, which rounds back to 10, so a whole
            // snap is taken to 15. This may overshoot the range, which is why the clamp follows.
            position = backward ? static_cast<int64_t>(old) - m_snap : static_cast<int64_t>(old) + m_snap;
        }
    }
    m_position = static_cast<int32_t>(std::clamp<int64_t>(position, m_minimum, m_maximum));
    m_host.RedrawTrack();
    m_host.Scrolled(m_position);
}

void CScrollbarBehaviour::Drag(int32_t along)
{
    const int32_t free = TrackLength() - ThumbLength();
    // A thumb that fills its track has nowhere to go.
    if (free <= 0)
    {
        return;
    }
    // Scales pixels to positions, the reverse of ThumbOffset: 20 pixels in a range of 0 to 10 with
    // 77 free give 10 * 20 / 77 = 2, so a drag begun at 4 reaches 6. The product needs 64 bits for
    // wide ranges.
    const int64_t moved = (static_cast<int64_t>(m_maximum) - m_minimum) * (along - m_dragStartAlong) / free;
    m_position = SnapAndClamp(moved + m_dragStartPosition);
    m_host.RedrawTrack();
    m_host.Scrolled(m_position);
}
