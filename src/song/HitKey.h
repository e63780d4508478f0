#pragma once

#include <compare>
#include <cstdint>

// One undivided beat of a pattern: its drum's line and its index among the line's undivided beats
// in tree order, as the song file keys a hit's own data. Unlike a pointer to the beat, it still
// names the same place after an undo has rebuilt the pattern's trees.
struct HitKey
{
    int32_t drum = 0;
    int32_t leaf = 0;

    auto operator<=>(const HitKey&) const = default;
};
