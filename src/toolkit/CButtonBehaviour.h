#pragma once

// The state of a skinned push button and what the mouse does to it, apart from any window: the
// button's window passes in each event, with whether the point is on the visible button, and acts on
// what the behaviour asks of its host. A click counts only when the press and the release are both
// on the button; the second press of a double-click does nothing. A disabled button shows its
// disabled look and ignores the mouse until it is enabled again.
class CButtonBehaviour
{
public:
    enum class Look
    {
        Normal,
        Over,
        Pressed,
        Disabled
    };

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void TakeCapture() = 0;
        virtual void ReleaseCapture() = 0;
        virtual void Redraw() = 0;
        // Called last in any event, so the host may hide the button while it is told.
        virtual void Clicked() = 0;
    };

    explicit CButtonBehaviour(Host& host) noexcept : m_host(host) {}

    void LButtonDown();
    void MouseMove(bool inside);
    void LButtonUp(bool inside);
    void CancelMode();
    // The window was shown; inside when the resting cursor is over it.
    void Shown(bool inside);
    void Hidden();
    // Ends a press or hover in progress without a click and lets the mouse go.
    void Disable();
    // Inside when the resting cursor is over the button, which then lights at once, as when shown.
    void Enable(bool inside);

    Look CurrentLook() const noexcept;
    bool IsEnabled() const noexcept { return m_enabled; }
    bool IsPressed() const noexcept { return m_pressed; }
    bool IsHovered() const noexcept { return m_hover; }
    bool IsCaptured() const noexcept { return m_captured; }

private:
    void ClearPress();

    Host& m_host;
    bool m_pressed = false;
    bool m_hover = false;
    bool m_captured = false;
    bool m_enabled = true;
};
