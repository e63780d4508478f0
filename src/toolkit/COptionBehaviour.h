#pragma once

#include <cstdint>

// The value and mouse handling of a skinned value control, apart from any window: a value between
// a left and a right arrow, stepped by one per press with wrap-around at both ends, and repeated
// while an arrow is held, faster the longer it is held. Every step tells the host, which posts it.
class COptionBehaviour
{
public:
    enum class Arrow
    {
        Left,
        Right
    };

    enum class ArrowLook
    {
        Normal,
        Over,
        Pressed
    };

    // Milliseconds between repeat ticks.
    static constexpr int32_t kRepeatPeriod = 20;

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual int32_t MinValue() const = 0;
        virtual int32_t MaxValue() const = 0;
        virtual void TakeCapture() = 0;
        virtual void ReleaseCapture() = 0;
        virtual void StartTimer(int32_t periodMs) = 0;
        virtual void StopTimer() = 0;
        // The control without its two arrows.
        virtual void RedrawText() = 0;
        virtual void RedrawArrow(Arrow arrow) = 0;
        // Called last in any event.
        virtual void ValueStepped() = 0;
    };

    // width and height of the control; the arrows are arrowLength wide and thickness high.
    COptionBehaviour(Host& host, int32_t width, int32_t height, int32_t thickness,
                     int32_t arrowLength) noexcept;

    int32_t GetValue() const noexcept { return m_value; }
    // Stored as given; painting moves it into range.
    void SetValue(int32_t value) noexcept { m_value = value; }
    // Moves the value into [MinValue, MaxValue]; with an empty range it ends below MinValue.
    void ClampValue();

    // Vertical offset of the arrows inside the control.
    int32_t ArrowTop() const noexcept { return (m_height - m_thickness) / 2; }

    void MouseMove(int32_t x, int32_t y);
    void LButtonDown(int32_t x, int32_t y);
    void LButtonUp(int32_t x, int32_t y);
    void Timer();
    void CancelMode();
    // The wheel: each step does what one click on the right arrow (positive) or the left arrow
    // (negative) does, wrap-around and notification included; nothing while an arrow is held.
    void Wheel(int32_t steps);

    ArrowLook ArrowShown(Arrow arrow) const noexcept
    {
        return arrow == Arrow::Left ? m_leftShown : m_rightShown;
    }
    bool IsCaptured() const noexcept { return m_captured; }
    bool IsRepeating() const noexcept { return m_timerRunning; }

private:
    struct ArrowState
    {
        bool hovered = false;
        bool pressed = false;
    };

    void TrackArrow(Arrow arrow, ArrowState& state, int32_t left, int32_t x, int32_t y);
    void TrackBoth(int32_t x, int32_t y);
    void ShowArrow(Arrow arrow, ArrowLook look);
    void StepValue();
    void StopRepeat();

    Host& m_host;
    int32_t m_width;
    int32_t m_height;
    int32_t m_thickness;
    int32_t m_arrowLength;

    int32_t m_value = 0;
    bool m_captured = false;
    ArrowState m_left;
    ArrowState m_right;
    int32_t m_ticks = 0;
    int32_t m_direction = 1;
    bool m_timerRunning = false;
    ArrowLook m_leftShown = ArrowLook::Normal;
    ArrowLook m_rightShown = ArrowLook::Normal;
};
