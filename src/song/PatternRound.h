#pragma once

#include <cstdint>

class CPattern;

// One time round a looped pattern as the renderer sees it: the pattern that played (null for a
// round that played nothing) and the step and copy its hits left to chance play as.
struct PatternRound
{
    // A round is heard for the rest of its bar and at most this many bars in all, as a bar
    // visit is by the look-back of the song's renderer.
    static constexpr int32_t kRoundsHeard = 10;

    CPattern* pattern = nullptr;
    int32_t step = 0;
    int32_t copy = 0;
};
