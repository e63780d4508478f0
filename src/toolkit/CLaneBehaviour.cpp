/*
 * Turns a mouse stroke over a row of bars into new bar values. Press copies the values into
 * m_before, and each Draw computes the whole result afresh from that copy, so nothing builds up
 * from one movement to the next. Release and DoubleClick report what differs from the copy, while
 * Cancel writes it back. m_before and m_crossed are indexed like m_bars, so the bars may not be
 * replaced while a stroke goes on.
 */
#include "toolkit/CLaneBehaviour.h"

#include <algorithm>
#include <cmath>

void CLaneBehaviour::SetRange(int32_t minimum, int32_t maximum, int32_t standard)
{
    m_minimum = minimum;
    // Keeps the range at least 1 wide, since RowOf divides by it: SetRange(5, 5, 9) gives 5 to 6
    // with a standard of 6. SetRows guards the height in the same way for ExactValueAt.
    m_maximum = std::max(maximum, minimum + 1);
    m_standard = std::clamp(standard, m_minimum, m_maximum);
}

void CLaneBehaviour::SetRows(int32_t top, int32_t bottom)
{
    m_top = top;
    m_bottom = std::max(bottom, top + 1);
}

void CLaneBehaviour::SetBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    // m_before and m_crossed still have the size of the old bars, so a further Move must not reach
    // Draw.
    m_stroking = false;
}

int32_t CLaneBehaviour::BarAt(int32_t x) const noexcept
{
    for (size_t k = 0; k < m_bars.size(); ++k)
    {
        if (x >= m_bars[k].left && x < m_bars[k].right)
            return static_cast<int32_t>(k);
    }
    return -1;
}

double CLaneBehaviour::ExactValueAt(double y) const noexcept
{
    // With values 0 to 100 on rows 10 to 210, y = 60 gives 150 * 100 / 200 = 75. A y outside the
    // rows runs past the range, and Hold brings it back.
    return m_minimum + (m_bottom - y) * (m_maximum - m_minimum) / (m_bottom - m_top);
}

int32_t CLaneBehaviour::Hold(double value) const
{
    // The inner clamp keeps the number within int32_t before the cast. The snap comes last and its
    // result is not clamped again, so m_snap itself has to stay in range.
    const auto held =
        std::clamp(static_cast<int32_t>(std::lround(std::clamp(value, -1e9, 1e9))), m_minimum, m_maximum);
    return m_snap ? m_snap(held) : held;
}

int32_t CLaneBehaviour::ValueAt(int32_t y) const
{
    return Hold(ExactValueAt(y));
}

int32_t CLaneBehaviour::RowOf(int32_t value) const noexcept
{
    const double share =
        static_cast<double>(std::clamp(value, m_minimum, m_maximum) - m_minimum) / (m_maximum - m_minimum);
    return m_bottom - static_cast<int32_t>(std::lround(share * (m_bottom - m_top)));
}

bool CLaneBehaviour::Takes(size_t bar) const noexcept
{
    return !m_modifiers.selectionOnly || (bar < m_selected.size() && m_selected[bar]);
}

bool CLaneBehaviour::Draw(int32_t x, int32_t y)
{
    std::vector<int32_t> values = m_before;
    if (m_modifiers.relative)
    {
        const int32_t from = std::min(m_lastX, x);
        const int32_t to = std::max(m_lastX, x);
        for (size_t k = 0; k < m_bars.size(); ++k)
        {
            // The sweep runs from the last x, not just the current one, so a fast move marks the
            // bars it jumped over.
            if (m_bars[k].left <= to && m_bars[k].right - 1 >= from)
                m_crossed[k] = true;
        }
        m_lastX = x;
        // Moving up is positive: 20 rows up, with a range of 100 over 200 rows, adds 10. A bar at
        // 95 then stops at 100, and returns to 95 when the pointer does, because the sum starts
        // from m_before.
        const auto delta = static_cast<int32_t>(
            std::lround(static_cast<double>(m_pressY - y) * (m_maximum - m_minimum) / (m_bottom - m_top)));
        for (size_t k = 0; k < m_bars.size(); ++k)
        {
            if (m_crossed[k] && Takes(k))
                values[k] = Hold(static_cast<double>(m_before[k]) + delta);
        }
    }
    else
    {
        const int32_t from = std::min(m_pressX, x);
        const int32_t to = std::max(m_pressX, x);
        for (size_t k = 0; k < m_bars.size(); ++k)
        {
            if (m_bars[k].left > to || m_bars[k].right - 1 < from || !Takes(k))
                continue;
            const double centre = std::clamp((m_bars[k].left + m_bars[k].right - 1) / 2.0,
                                             static_cast<double>(from), static_cast<double>(to));
            // A vertical drag has no slope and would divide by zero, so it takes the pointer's
            // row. Otherwise the row is interpolated: from (0, 100) to (20, 60), a centre at 5
            // gives 100 - 40 * 5 / 20 = 90.
            const double row = x == m_pressX ? y
                                             : m_pressY + static_cast<double>(y - m_pressY) *
                                                              (centre - m_pressX) / (x - m_pressX);
            values[k] = Hold(ExactValueAt(row));
        }
    }
    bool changed = false;
    for (size_t k = 0; k < m_bars.size(); ++k)
    {
        // Compares with the values shown now, not with m_before, so returning to the old values
        // also counts as a change.
        if (m_bars[k].value != values[k])
        {
            m_bars[k].value = values[k];
            changed = true;
        }
    }
    return changed;
}

bool CLaneBehaviour::Press(int32_t x, int32_t y, Modifiers modifiers)
{
    m_stroking = true;
    m_modifiers = modifiers;
    m_pressX = x;
    m_pressY = y;
    m_lastX = x;
    m_before.clear();
    for (const Bar& bar : m_bars)
        m_before.push_back(bar.value);
    m_crossed.assign(m_bars.size(), false);
    return Draw(x, y);
}

bool CLaneBehaviour::Move(int32_t x, int32_t y)
{
    return m_stroking && Draw(x, y);
}

std::optional<CLaneBehaviour::Stroke> CLaneBehaviour::Release(int32_t x, int32_t y)
{
    if (!m_stroking)
        return std::nullopt;
    // The release point may differ from the last Move, so it is drawn before the stroke closes. A
    // stroke that ends on its starting values returns nullopt.
    Draw(x, y);
    m_stroking = false;
    return Difference();
}

bool CLaneBehaviour::Cancel()
{
    if (!m_stroking)
        return false;
    m_stroking = false;
    bool changed = false;
    for (size_t k = 0; k < m_bars.size(); ++k)
    {
        changed = changed || m_bars[k].value != m_before[k];
        m_bars[k].value = m_before[k];
    }
    return changed;
}

std::optional<CLaneBehaviour::Stroke> CLaneBehaviour::Difference() const
{
    Stroke stroke;
    for (size_t k = 0; k < m_bars.size(); ++k)
    {
        if (m_bars[k].value != m_before[k])
        {
            stroke.bars.push_back(static_cast<int32_t>(k));
            stroke.values.push_back(m_bars[k].value);
        }
    }
    if (stroke.bars.empty())
        return std::nullopt;
    return stroke;
}

std::optional<CLaneBehaviour::Stroke> CLaneBehaviour::DoubleClick(int32_t x, Modifiers modifiers)
{
    // An open stroke is undone first, so its half-drawn values do not enter the new m_before.
    Cancel();
    m_modifiers = modifiers;
    m_before.clear();
    for (const Bar& bar : m_bars)
        m_before.push_back(bar.value);
    const int32_t under = BarAt(x);
    for (size_t k = 0; k < m_bars.size(); ++k)
    {
        // Over a gap, under is -1 and matches no bar, so nothing changes. With selectionOnly, x
        // plays no part.
        const bool chosen = modifiers.selectionOnly ? Takes(k) : static_cast<int32_t>(k) == under;
        if (chosen)
            m_bars[k].value = m_standard;
    }
    return Difference();
}
