#pragma once

#include <cstdint>

// The range, thumb geometry and mouse handling of a skinned scrollbar, apart from any window and
// along one axis: `along` is the coordinate along the bar (0 at the back arrow), `across` the one
// across it. Arrows and the track repeat while held (a step at the press, again after five timer
// ticks, then at every tick), the thumb can be dragged, and every step or drag movement tells the
// host the position, changed or not. Positions are rounded to multiples of the snap.
class CScrollbarBehaviour
{
public:
    enum class Arrow
    {
        Back,
        Forward
    };

    enum class ArrowLook
    {
        Normal,
        Over,
        Pressed
    };

    // Milliseconds between repeat ticks.
    static constexpr int32_t kRepeatPeriod = 100;
    // Ticks held before the first repeat.
    static constexpr int32_t kRepeatDelayTicks = 4;

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void TakeCapture() = 0;
        virtual void ReleaseCapture() = 0;
        virtual void StartTimer(int32_t periodMs) = 0;
        virtual void StopTimer() = 0;
        // The whole bar, arrows in their normal look.
        virtual void RedrawAll() = 0;
        // The bar without its two arrows.
        virtual void RedrawTrack() = 0;
        // One arrow's square, in the look ArrowShown now gives.
        virtual void RedrawArrow(Arrow arrow) = 0;
        // Called last in any event, so the host may act on the new position at once.
        virtual void Scrolled(int32_t position) = 0;
    };

    CScrollbarBehaviour(Host& host, int32_t thickness, int32_t arrowLength, int32_t tileLength,
                        int32_t length) noexcept;

    void SetRange(int32_t minimum, int32_t maximum, int32_t page);
    // Stored as given: a position outside the range shows until the next step clamps it.
    void SetPos(int32_t position);
    void SetLineStep(int32_t step) noexcept { m_lineStep = step; }
    // A snap below 1 means no rounding; it is a divisor.
    void SetSnap(int32_t snap) noexcept { m_snap = snap < 1 ? 1 : snap; }
    void SetLength(int32_t length) noexcept { m_length = length; }
    // How many line steps one notch of the wheel makes (at least 1).
    void SetWheelLines(int32_t lines) noexcept { m_wheelLines = lines < 1 ? 1 : lines; }

    int32_t Minimum() const noexcept { return m_minimum; }
    int32_t Maximum() const noexcept { return m_maximum; }
    int32_t Page() const noexcept { return m_page; }
    int32_t Position() const noexcept { return m_position; }
    int32_t LineStep() const noexcept { return m_lineStep; }
    int32_t Snap() const noexcept { return m_snap; }
    int32_t Length() const noexcept { return m_length; }

    // Geometry along the bar: the track runs from ArrowLength() for TrackLength() pixels; the thumb
    // starts ThumbOffset() pixels into it.
    int32_t TrackLength() const noexcept { return m_length - 2 * m_arrowLength; }
    int32_t ThumbLength() const noexcept;
    int32_t ThumbOffset() const noexcept;

    void MouseMove(int32_t along, int32_t across);
    void LButtonDown(int32_t along, int32_t across);
    void LButtonUp();
    void Timer();
    void CancelMode();
    // The wheel: each step moves as far as a click on the forward arrow (positive) or the back
    // arrow (negative) times the wheel lines, with the same snapping, limits and notification.
    // Nothing happens while a press or a drag is in progress.
    void Wheel(int32_t steps);

    ArrowLook ArrowShown(Arrow arrow) const noexcept
    {
        return arrow == Arrow::Back ? m_backShown : m_forwardShown;
    }
    bool IsCaptured() const noexcept { return m_captured; }
    bool IsDragging() const noexcept { return m_dragging; }
    bool IsRepeating() const noexcept { return m_timerRunning; }

private:
    struct ArrowState
    {
        bool hovered = false;
        bool pressed = false;
    };

    void TrackArrow(Arrow arrow, ArrowState& state, int32_t start, int32_t along, int32_t across);
    void ShowArrow(Arrow arrow, ArrowLook look);
    void Step();
    void MoveBy(int64_t delta, bool backward);
    void Drag(int32_t along);
    int32_t SnapAndClamp(int64_t position) const noexcept;
    void StartRepeat();
    void StopRepeat();

    Host& m_host;
    int32_t m_thickness;
    int32_t m_arrowLength;
    int32_t m_tileLength;
    int32_t m_length;

    int32_t m_minimum = 0;
    int32_t m_maximum = 10;
    int32_t m_page = 3;
    int32_t m_position = 4;
    int32_t m_lineStep = 1;
    int32_t m_snap = 1;
    int32_t m_wheelLines = 1;

    bool m_captured = false;
    ArrowState m_back;
    ArrowState m_forward;
    bool m_pagingBack = false;
    bool m_pagingForward = false;
    bool m_dragging = false;
    int32_t m_dragStartAlong = 0;
    int32_t m_dragStartPosition = 0;
    int32_t m_ticks = 0;
    bool m_timerRunning = false;
    ArrowLook m_backShown = ArrowLook::Normal;
    ArrowLook m_forwardShown = ArrowLook::Normal;
};
