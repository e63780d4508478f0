#pragma once

// The state of a skinned checkbox and what the mouse does to it, apart from any window. A release
// toggles the box when the pointer was on it at the press or the last movement of the press; that
// mark survives the release, so the release that ends a double-click toggles the box a second time.
class CCheckboxBehaviour
{
public:
    enum class Look
    {
        Unchecked,
        UncheckedPressed,
        CheckedPressed,
        Checked
    };

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void TakeCapture() = 0;
        virtual void ReleaseCapture() = 0;
        virtual void Redraw() = 0;
        // Called last in any event; the new value is already set.
        virtual void Toggled() = 0;
    };

    explicit CCheckboxBehaviour(Host& host) noexcept : m_host(host) {}

    void LButtonDown();
    void MouseMove(bool inside);
    void LButtonUp();
    void CancelMode();

    // Ends any press in progress and sets the value, without telling anyone.
    void SetCheck(bool checked);
    bool GetCheck() const noexcept { return m_checked; }

    Look CurrentLook() const noexcept;
    bool IsPressing() const noexcept { return m_pressing; }
    bool IsCaptured() const noexcept { return m_captured; }

private:
    Host& m_host;
    bool m_checked = false;
    bool m_pressing = false;
    bool m_inside = false;
    bool m_captured = false;
};
