#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A level envelope tied to bar indices: points (bar, position in 1/256 of a bar, value) kept
// sorted by bar and position, linear between points and flat outside them. Being tied to bars
// rather than play-order steps, every pass of a repeated bar gets the same envelope.
class CVariableParameter
{
public:
    explicit CVariableParameter(int32_t defaultValue = 256) noexcept : m_defaultValue(defaultValue) {}

    // Index of the point exactly at (bar, position), else of the last point before it; -1 if none.
    int32_t FindPoint(int32_t bar, int32_t position) const;
    // Index of the first point after (bar, position); -1 if none.
    int32_t FindNextPoint(int32_t bar, int32_t position) const;
    int32_t GetValue(int32_t bar, int32_t position) const;
    void SetPoint(int32_t bar, int32_t position, int32_t value);
    void RemovePoint(int32_t bar, int32_t position);

    int32_t GetPointCount() const { return static_cast<int32_t>(m_bars.size()); }
    int32_t GetPointBar(int32_t index) const { return m_bars.at(static_cast<size_t>(index)); }
    int32_t GetPointPosition(int32_t index) const { return m_positions.at(static_cast<size_t>(index)); }
    int32_t GetPointValue(int32_t index) const { return m_values.at(static_cast<size_t>(index)); }
    const std::vector<int32_t>& GetBars() const { return m_bars; }
    const std::vector<int32_t>& GetPositions() const { return m_positions; }
    const std::vector<int32_t>& GetValues() const { return m_values; }
    // Replaces every point at once, as stored; the three lists must be equally long.
    void SetPoints(std::vector<int32_t> bars, std::vector<int32_t> positions, std::vector<int32_t> values);

    int32_t GetDefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(int32_t value) { m_defaultValue = value; }

private:
    int32_t Compare(int32_t index, int32_t bar, int32_t position) const;

    std::vector<int32_t> m_bars;
    std::vector<int32_t> m_positions;
    std::vector<int32_t> m_values;
    int32_t m_defaultValue;
};
