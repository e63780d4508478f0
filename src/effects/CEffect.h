#pragma once

#include "effects/CAudioBlock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The base of every effect a drum slot can hold. An effect describes itself through a table of
// integer parameters (the audio screen builds its controls from it, the song file stores it) and
// processes a whole sound at once whenever the drum rebuilds its processed version.
class CEffect
{
public:
    // One row of the table. A parameter with choices runs from 0 to its choice count - 1 and its
    // value is the index of the selected choice.
    struct Parameter
    {
        std::string name;
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t value = 0;
        std::vector<std::string> choices;

        bool operator==(const Parameter&) const = default;
    };

    // The whole persistent state of an effect, in the order the parameters were added.
    using ParameterTable = std::vector<Parameter>;

    CEffect() = default;
    virtual ~CEffect() = default;

    // Processes the block in place. The block is passed by reference so that an effect may
    // free it and put a longer or shorter one in its place; callers go on with whatever the
    // reference holds afterwards.
    virtual void Process(std::unique_ptr<CAudioBlock>& block);
    // Clears running state (delay lines, filter memories, phases) so that the next Process
    // starts from silence.
    virtual void Reset();
    virtual std::string GetName() const;
    // The frame count the processed sound needs: the input length plus the effect's tail.
    virtual int32_t GetOutputLength(int32_t inputFrames) const;

    // Appends a parameter whose value starts at its minimum; returns its index.
    int AddParameter(std::string name, int32_t minimum, int32_t maximum);
    void AddChoice(int index, std::string text);

    int GetParameterCount() const noexcept { return static_cast<int>(m_table.size()); }
    std::string GetParameterName(int index) const;
    void GetParameterRange(int index, int32_t& minimum, int32_t& maximum) const;
    int32_t GetValue(int index) const;
    // Stores the value unchecked; the user interface keeps it in range, and the drum sound
    // rebuilds its processed audio afterwards.
    void SetValue(int index, int32_t value);
    int GetChoiceCount(int index) const;
    std::string GetChoiceName(int index, int choice) const;
    // Copies the values only, index by index over this effect's own table, so that a preset's
    // settings land in a freshly created effect without touching its names or ranges.
    void CopyValues(const CEffect& source);

    const ParameterTable& GetTable() const noexcept { return m_table; }
    // A table read from a song file wins over the one the constructor built, whatever its shape.
    void ReplaceTable(ParameterTable table) noexcept { m_table = std::move(table); }

protected:
    CEffect(const CEffect&) = default;
    CEffect& operator=(const CEffect&) = default;

    // Process reads its settings through this: a table loaded from an older or foreign file may
    // hold fewer rows than the class defines, and the missing ones then take the given value.
    int32_t ReadValue(int index, int32_t missing = 0) const noexcept;

private:
    ParameterTable m_table;
};
