#pragma once

#include <cstdint>

// One entry of the play order: a visit of a bar with the tempo and time signature it plays
// at. The empty position (step -1, bar -1) stands for "no such entry", such as past the end.
struct SongPosition
{
    int32_t step = -1;
    int32_t bar = -1;
    int32_t pass = 0;
    int32_t tempo = 0;
    int32_t beatsPerBar = 0;

    bool IsEmpty() const noexcept { return step == -1 && bar == -1; }
    // Two positions denote the same visit when step, bar and pass agree.
    bool IsSameVisit(const SongPosition& other) const noexcept
    {
        return step == other.step && bar == other.bar && pass == other.pass;
    }
    bool operator==(const SongPosition& other) const noexcept = default;
};
