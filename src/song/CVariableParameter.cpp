/*
 * Keeps a piecewise linear curve in three parallel lists, where one index names the same point in
 * each. Compare defines the order, the two searches scan by it, and GetValue blends the points
 * they return. SetPoint and RemovePoint edit all three lists together to keep them in step.
 */
#include "song/CVariableParameter.h"

#include <cassert>

int32_t CVariableParameter::Compare(int32_t index, int32_t bar, int32_t position) const
{
    const auto i = static_cast<size_t>(index);
    if (m_bars[i] != bar)
        return m_bars[i] < bar ? -1 : 1;
    if (m_positions[i] != position)
        return m_positions[i] < position ? -1 : 1;
    return 0;
}

int32_t CVariableParameter::FindPoint(int32_t bar, int32_t position) const
{
    int32_t found = -1;
    for (int32_t i = 0; i < GetPointCount(); ++i)
    {
        const int32_t order = Compare(i, bar, position);
        // Sorted points let the scan stop at the first one past the place.
        if (order > 0)
            break;
        found = i;
        if (order == 0)
            break;
    }
    return found;
}

int32_t CVariableParameter::FindNextPoint(int32_t bar, int32_t position) const
{
    for (int32_t i = 0; i < GetPointCount(); ++i)
    {
        if (Compare(i, bar, position) > 0)
            return i;
    }
    return -1;
}

int32_t CVariableParameter::GetValue(int32_t bar, int32_t position) const
{
    const int32_t c = FindPoint(bar, position);
    const int32_t d = FindNextPoint(bar, position);
    if (c < 0 && d < 0)
        return m_defaultValue;
    if (c < 0)
        return GetPointValue(d);
    if (d < 0)
        return GetPointValue(c);

    const int32_t cBar = GetPointBar(c);
    const int32_t cPosition = GetPointPosition(c);
    // With sorted points d lies strictly after c, so the span is above zero. Points (0, 128) worth
    // 0 and (1, 128) worth 256 give the place (1, 0) a span of 256, f of 128 and value 128.
    const int32_t span = (GetPointBar(d) - cBar) * 256 + GetPointPosition(d) - cPosition;
    const int32_t f = (((bar - cBar) * 256 + position - cPosition) << 8) / span;
    return (GetPointValue(c) * (256 - f) + f * GetPointValue(d)) / 256;
}

void CVariableParameter::SetPoint(int32_t bar, int32_t position, int32_t value)
{
    // Removing first makes this a replacement, and must precede the search because it shifts later
    // indices.
    RemovePoint(bar, position);
    const int32_t next = FindNextPoint(bar, position);
    const auto at = static_cast<std::ptrdiff_t>(next < 0 ? GetPointCount() : next);
    m_bars.insert(m_bars.begin() + at, bar);
    m_positions.insert(m_positions.begin() + at, position);
    m_values.insert(m_values.begin() + at, value);
}

void CVariableParameter::RemovePoint(int32_t bar, int32_t position)
{
    const int32_t i = FindPoint(bar, position);
    // FindPoint may return an earlier point, which must stay.
    if (i < 0 || Compare(i, bar, position) != 0)
        return;
    const auto at = static_cast<std::ptrdiff_t>(i);
    m_bars.erase(m_bars.begin() + at);
    m_positions.erase(m_positions.begin() + at);
    m_values.erase(m_values.begin() + at);
}

void CVariableParameter::SetPoints(std::vector<int32_t> bars, std::vector<int32_t> positions,
                                   std::vector<int32_t> values)
{
    // The points must come already sorted, since the searches rely on it.
    assert(bars.size() == positions.size() && bars.size() == values.size());
    m_bars = std::move(bars);
    m_positions = std::move(positions);
    m_values = std::move(values);
}
