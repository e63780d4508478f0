#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The mouse handling of a lane of value bars (one bar per item, such as the hits of a row), apart
// from its drawing and from any window. Each bar covers a range of x and holds one whole value;
// y maps to values linearly, the maximum on the top row given and the minimum on the bottom one.
//
// - A press sets the bar under the pointer from its y.
// - Dragging draws a straight line from the press to the pointer: every bar the line spans takes
//   the line's value at its centre (a centre outside the line takes the value of the line's end
//   nearest to it), so one stroke draws a ramp. Bars the line no longer spans return to what
//   they held before the stroke.
// - A relative stroke (Ctrl) moves every bar the pointer has passed over by the same amount: the
//   value of the pointer's y less the value of the press's y, each bar held in range on its own.
// - A stroke limited to the selection (Shift) leaves every other bar as it was.
// - A double-click sets the bar under the pointer (or, limited, every selected bar) to the default.
//
// Press, Move and Release report whether the values shown changed (for live updates); the stroke's
// net change comes once, from Release, for the host to make one undo step of it.
class CLaneBehaviour
{
public:
    struct Bar
    {
        int32_t left = 0;  // first x of the bar
        int32_t right = 0; // one past its last x
        int32_t value = 0;
    };

    struct Modifiers
    {
        bool relative = false;
        bool selectionOnly = false;
    };

    // The bars whose values differ from before the stroke, in bar order, with their new values.
    struct Stroke
    {
        std::vector<int32_t> bars;
        std::vector<int32_t> values;
        bool operator==(const Stroke&) const = default;
    };

    // Turns a value within the range into the nearest one the bars can hold.
    using Snap = std::function<int32_t(int32_t)>;

    void SetRange(int32_t minimum, int32_t maximum, int32_t standard);
    void SetSnap(Snap snap) { m_snap = std::move(snap); }
    // The rows of the maximum (top) and the minimum (bottom); bottom > top.
    void SetRows(int32_t top, int32_t bottom);
    // Ends any stroke without reporting it.
    void SetBars(std::vector<Bar> bars);
    // One flag per bar; missing flags count as not selected.
    void SetSelection(std::vector<bool> selected) { m_selected = std::move(selected); }

    const std::vector<Bar>& GetBars() const noexcept { return m_bars; }
    int32_t GetMinimum() const noexcept { return m_minimum; }
    int32_t GetMaximum() const noexcept { return m_maximum; }
    int32_t GetDefault() const noexcept { return m_standard; }
    // The bar whose x range holds x, -1 for none.
    int32_t BarAt(int32_t x) const noexcept;
    // The value that y stands for, rounded to nearest, held in range and snapped.
    int32_t ValueAt(int32_t y) const;
    // The row a value is drawn up to.
    int32_t RowOf(int32_t value) const noexcept;
    bool IsStroking() const noexcept { return m_stroking; }

    bool Press(int32_t x, int32_t y, Modifiers modifiers);
    bool Move(int32_t x, int32_t y);
    std::optional<Stroke> Release(int32_t x, int32_t y);
    // Puts back what the stroke changed (the capture was lost); true when that changed the bars.
    bool Cancel();
    std::optional<Stroke> DoubleClick(int32_t x, Modifiers modifiers);

private:
    double ExactValueAt(double y) const noexcept;
    int32_t Hold(double value) const;
    bool Takes(size_t bar) const noexcept;
    // Lays the stroke's values over the values from before it; true when any bar changed.
    bool Draw(int32_t x, int32_t y);
    std::optional<Stroke> Difference() const;

    std::vector<Bar> m_bars;
    std::vector<bool> m_selected;
    int32_t m_minimum = 0;
    int32_t m_maximum = 1;
    int32_t m_standard = 0;
    int32_t m_top = 0;
    int32_t m_bottom = 1;
    Snap m_snap;

    bool m_stroking = false;
    Modifiers m_modifiers;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int32_t m_lastX = 0;
    std::vector<int32_t> m_before;
    // Bars the pointer has passed over in a relative stroke.
    std::vector<bool> m_crossed;
};
