#pragma once

#include <cstdint>

class CPattern;
class CSong;

// Where the play cursor stands on the pattern grid. It runs across the grid only while the shown
// pattern is what is being heard: in a loop, the round being heard plays it; in the song, the
// bar being heard holds it on some track.
class CPatternPlayCursor
{
public:
    // The cursor's distance from the start of a bar barPixels wide, at the heard sixteenth; -1
    // while nothing plays or what is heard is not the shown pattern. Takes the song lock.
    static int32_t HeardOffset(const CSong& song, const CPattern* shown, int32_t barPixels);
};
