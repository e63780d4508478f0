/*
 * Keeps an effect's settings as rows of a table and supplies neutral defaults for processing: the
 * block stays untouched and the output is as long as the input. Rows are appended first, then
 * reached by the index AddParameter returned. The accessors assert that index, so callers must
 * keep it inside the table, while ReadValue tests it and falls back.
 */
#include "effects/CEffect.h"

#include <algorithm>
#include <cassert>

void CEffect::Process(std::unique_ptr<CAudioBlock>& block) {}

void CEffect::Reset() {}

std::string CEffect::GetName() const
{
    return "Effect Base Class";
}

int32_t CEffect::GetOutputLength(int32_t inputFrames) const
{
    return inputFrames;
}

int CEffect::AddParameter(std::string name, int32_t minimum, int32_t maximum)
{
    Parameter parameter;
    parameter.name = std::move(name);
    parameter.minimum = minimum;
    parameter.maximum = maximum;
    parameter.value = minimum;
    m_table.push_back(std::move(parameter));
    // The new row is the last one, so the first call returns 0 and the third returns 2.
    return GetParameterCount() - 1;
}

// Leaves the row's range alone: a row given three choices needs a range of 0 to 2 from
// AddParameter.
void CEffect::AddChoice(int index, std::string text)
{
    assert(index >= 0 && index < GetParameterCount());
    m_table[static_cast<size_t>(index)].choices.push_back(std::move(text));
}

std::string CEffect::GetParameterName(int index) const
{
    assert(index >= 0 && index < GetParameterCount());
    return m_table[static_cast<size_t>(index)].name;
}

void CEffect::GetParameterRange(int index, int32_t& minimum, int32_t& maximum) const
{
    assert(index >= 0 && index < GetParameterCount());
    const Parameter& parameter = m_table[static_cast<size_t>(index)];
    minimum = parameter.minimum;
    maximum = parameter.maximum;
}

int32_t CEffect::GetValue(int index) const
{
    assert(index >= 0 && index < GetParameterCount());
    return m_table[static_cast<size_t>(index)].value;
}

void CEffect::SetValue(int index, int32_t value)
{
    assert(index >= 0 && index < GetParameterCount());
    m_table[static_cast<size_t>(index)].value = value;
}

int CEffect::GetChoiceCount(int index) const
{
    assert(index >= 0 && index < GetParameterCount());
    return static_cast<int>(m_table[static_cast<size_t>(index)].choices.size());
}

std::string CEffect::GetChoiceName(int index, int choice) const
{
    assert(index >= 0 && index < GetParameterCount());
    const Parameter& parameter = m_table[static_cast<size_t>(index)];
    assert(choice >= 0 && choice < static_cast<int>(parameter.choices.size()));
    return parameter.choices[static_cast<size_t>(choice)];
}

void CEffect::CopyValues(const CEffect& source)
{
    // A source with a shorter table (one loaded from an old file) leaves the remaining values
    // as they are rather than reading past its end.
    const int count = std::min(GetParameterCount(), source.GetParameterCount());
    // Rows are matched by index, not name, and values are not fitted to this table's ranges. With
    // three rows here and two in the source, row 2 keeps its value.
    for (int index = 0; index < count; ++index)
        SetValue(index, source.GetValue(index));
}

// With two rows, index 2 and a fallback of 50 give 50; a stored value comes back without a range
// check.
int32_t CEffect::ReadValue(int index, int32_t missing) const noexcept
{
    if (index < 0 || index >= GetParameterCount())
        return missing;
    return m_table[static_cast<size_t>(index)].value;
}
